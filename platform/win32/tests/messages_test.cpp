// Message queues and window handles, as Win32 programs expect them, on the virtual clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"
#include "win32/window.h"

namespace {

using VirtualMachine = pc::testing::BareMachine;

TEST(MessageQueue, MessagesComeOutInOrderAndPeekWithoutRemovalLeavesThem) {
  VirtualMachine vm;
  const DWORD self = GetCurrentThreadId();
  for (UINT i = 1; i <= 3; ++i)
    ASSERT_TRUE(PostThreadMessageA(self, WM_USER + i, i * 10, -static_cast<LPARAM>(i)));

  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  // A range filter takes the first message inside it and leaves the others in order.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_EQ(msg.wParam, 20u);
  EXPECT_EQ(msg.lParam, -2);
  EXPECT_EQ(msg.hwnd, nullptr);
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 1u);
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 3u);

  // An empty queue: nothing, and the poll costs one small step of time.
  const int64_t before = pc::Now();
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(pc::Now(), before + pc::kPollStepMicros);

  // WM_QUIT passes any filter and makes GetMessageA return 0.
  PostQuitMessage(7);
  EXPECT_EQ(GetMessageA(&msg, nullptr, WM_USER, WM_USER), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

// A thread waiting in GetMessageA sleeps on the emulated clock until something is posted;
// the message carries the tick count of its posting.
TEST(MessageQueue, GetMessageWaitsInVirtualTimeForPostsFromOtherThreads) {
  VirtualMachine vm;
  const DWORD main_id = GetCurrentThreadId();
  std::vector<std::string> trace;
  pc::Thread worker("worker", [&] {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
      trace.push_back(std::to_string(GetTickCount()) + " worker got " + std::to_string(msg.wParam));
      PostThreadMessageA(main_id, WM_USER, msg.wParam + 1, 0);
    }
    trace.push_back(std::to_string(GetTickCount()) + " worker quits");
  });
  MSG msg;
  for (WPARAM i = 0; i < 6; i += 2) {
    Sleep(250);
    ASSERT_TRUE(PostThreadMessageA(worker.Id(), WM_USER, i, 0));
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, i + 1);
    EXPECT_EQ(msg.time, 250 * (i / 2 + 1));
  }
  PostThreadMessageA(worker.Id(), WM_QUIT, 0, 0);
  worker.Join();
  EXPECT_EQ(trace, (std::vector<std::string>{"250 worker got 0", "500 worker got 2",
                                             "750 worker got 4", "750 worker quits"}));

  // Posting to a thread that has ended, or to one that never was, fails.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(worker.Id(), WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(9999, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(Windows, PostsGoToTheOwningThreadAndDispatchToTheHandler) {
  VirtualMachine vm;
  HWND window = nullptr;
  std::vector<std::string> handled;
  pc::Thread ui("ui", [&] {
    window = win32::CreateWindowHandle([&](HWND hwnd, UINT message, WPARAM w, LPARAM) -> LRESULT {
      handled.push_back(std::to_string(message - WM_USER) + ":" + std::to_string(w) +
                        (hwnd == window ? " to the window" : " elsewhere"));
      return 0;
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  });
  pc::Sleep(1000);  // the ui thread made its window and waits for messages
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), ui.Id());
  ASSERT_TRUE(PostMessageA(window, WM_USER + 5, 1, 0));
  ASSERT_TRUE(PostMessageA(window, WM_USER + 6, 2, 0));
  ASSERT_TRUE(PostThreadMessageA(ui.Id(), WM_QUIT, 0, 0));
  ui.Join();
  EXPECT_EQ(handled, (std::vector<std::string>{"5:1 to the window", "6:2 to the window"}));

  // The window went with its thread.
  EXPECT_FALSE(IsWindow(window));
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  MSG msg;
  EXPECT_EQ(GetMessageA(&msg, window, 0, 0), -1);
}

// A message loop with timers waits for a message or its next timer, whichever comes first.
TEST(MessageQueue, MessageWaitEndsAtAMessageOrAtTheTimeout) {
  VirtualMachine vm;
  const DWORD main_id = GetCurrentThreadId();
  pc::Thread poster("poster", [main_id] {
    Sleep(300);
    PostThreadMessageA(main_id, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount(), 100u);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount(), 300u);
  EXPECT_TRUE(WaitMessage());  // the message is still there
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // Handles are not waited on here: the call fails and says so on stderr, once.
  HANDLE none = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &none, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &none, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kernel32: MsgWaitForMultipleObjects: waiting on handles is not supported (use "
            "WaitForMultipleObjects)\n");
}

// Real mode: the same queues between truly concurrent threads (run under ThreadSanitizer).
TEST(MessageQueue, RealModeThreadsExchangeMessagesInOrder) {
  pc::testing::TestMachine machine("[Machine]\nClock=real\n", {}, pc::Machine::Parts::None);
  const DWORD main_id = GetCurrentThreadId();
  pc::Thread echo("echo", [main_id] {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) PostThreadMessageA(main_id, WM_USER, msg.wParam, 0);
  });
  // Posted in bursts, so that several wait in each queue at once.
  std::vector<WPARAM> sent, received;
  MSG msg;
  for (WPARAM burst = 0; burst < 50; ++burst) {
    for (WPARAM i = 0; i < 20; ++i) {
      sent.push_back(burst * 20 + i);
      EXPECT_TRUE(PostThreadMessageA(echo.Id(), WM_USER, sent.back(), 0));
    }
    for (WPARAM i = 0; i < 20 && GetMessageA(&msg, nullptr, 0, 0) == TRUE; ++i)
      received.push_back(msg.wParam);
  }
  PostThreadMessageA(echo.Id(), WM_QUIT, 0, 0);
  echo.Join();
  EXPECT_EQ(received, sent);
}

TEST(Beep, IsCountedWithItsType) {
  VirtualMachine vm;
  EXPECT_EQ(win32::BeepCount(), 0);
  EXPECT_TRUE(MessageBeep(MB_OK));
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  EXPECT_EQ(win32::BeepCount(), 2);
  EXPECT_EQ(win32::LastBeepType(), MB_ICONEXCLAMATION);
}

// Tests lose chosen posts: the poster is told they went, the queue never sees them.
TEST(MessageQueue, LostPostsSucceedButNeverArrive) {
  VirtualMachine vm;
  const DWORD self = GetCurrentThreadId();
  win32::LosePostedMessages(WM_USER + 1, 2);
  for (LPARAM i = 1; i <= 3; ++i) {
    EXPECT_TRUE(PostThreadMessageA(self, WM_USER + 1, 0, i));
    EXPECT_TRUE(PostThreadMessageA(self, WM_USER + 2, 0, i));
  }
  std::vector<std::pair<UINT, LPARAM>> arrived;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) arrived.push_back({msg.message, msg.lParam});
  EXPECT_EQ(arrived, (std::vector<std::pair<UINT, LPARAM>>{
                         {WM_USER + 2, 1}, {WM_USER + 2, 2}, {WM_USER + 1, 3}, {WM_USER + 2, 3}}));
  EXPECT_EQ(win32::LostMessageCount(), 2);

  win32::LosePostedMessages(WM_USER + 1, -1);
  for (int i = 0; i < 5; ++i) PostThreadMessageA(self, WM_USER + 1, 0, 0);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  win32::LosePostedMessages(WM_USER + 1, 0);
  PostThreadMessageA(self, WM_USER + 1, 0, 0);
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(win32::LostMessageCount(), 7);
}

}  // namespace
