// Message queues and window handles. A queue belongs to a thread and is made on first use;
// posting never blocks; messages come out in the order posted. Everything here is guarded
// by the machine lock, and GetMessageA waits on the emulated clock.
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/thread.h"
#include "pc/trace.h"
#include "pc/wait.h"
#include "win32/last_error.h"
#include "win32/process.h"
#include "win32/window.h"

namespace {

using win32::detail::Fail;
using win32::detail::MessageQueue;
using win32::detail::MessageState;

// The window filter -1. A reader that passes it takes only messages posted with no window, as
// Matches checks. FilterValid accepts it even though no window has that handle.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Every call reaches the queues and windows through the running machine's kernel32 process data,
// which is built fresh for each machine. Callers hold the machine lock before touching what this
// returns.
MessageState& State() {
  return win32::detail::TheProcess().messages;
}

// Called with the machine lock held. A loss entry of 3 drops the next three posts of that message,
// then sits at 0 and lets later posts through. An entry of -1 is never counted down, so every post
// of that message is dropped. A post that is kept goes on the back of the target thread's queue,
// which keeps the posting order.
BOOL Post(MessageState& state, DWORD thread, HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  // A post that is lost on the way succeeds all the same: the poster never knows.
  if (auto loss = state.losses.find(message); loss != state.losses.end() && loss->second != 0) {
    if (loss->second > 0) --loss->second;
    ++state.lost;
    return TRUE;
  }
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = w;
  msg.lParam = l;
  // pc::Now counts microseconds, as the deadlines built from milliseconds times 1000 show. Cast to
  // a DWORD, the stamp wraps the way a tick count does.
  msg.time = static_cast<DWORD>(pc::Now() / 1000);
  // The target queue is made here if its thread has not used one yet. So a post made before the
  // thread first reads is still waiting for it.
  MessageQueue& queue = state.QueueOf(thread);
  queue.messages.push_back(msg);
  // Wakes every waiter on this queue. Each one rechecks its own condition under the lock.
  queue.arrived.NotifyAll();
  return TRUE;
}

// A window filter must be empty, "thread messages only" or a live window.
bool FilterValid(MessageState& state, HWND hwnd) {
  // A null filter means any message of the caller. A window whose thread has ended counts as gone,
  // because Find checks that the thread still runs.
  return !hwnd || hwnd == kThreadMessagesOnly || state.Find(hwnd);
}

// A range of 0 to 0 takes any message. Otherwise both bounds are inclusive, so 0x400 to 0x400
// takes only WM_USER, and a low above the high matches nothing but WM_QUIT.
bool Matches(const MSG& msg, HWND hwnd, UINT low, UINT high) {
  // WM_QUIT comes out whatever the filter says.
  if (msg.message == WM_QUIT) return true;
  // Filter -1 rejects a message for window 0x10010. Filter 0x10010 rejects one for 0x10020. A null
  // filter lets every window through.
  if (hwnd == kThreadMessagesOnly ? msg.hwnd != nullptr : hwnd && msg.hwnd != hwnd) return false;
  return (low == 0 && high == 0) || (msg.message >= low && msg.message <= high);
}

// Takes (or with `remove` false, copies) the first matching message.
bool Take(MessageQueue& queue, MSG* out, HWND hwnd, UINT low, UINT high, bool remove) {
  // Scans from the front, so the oldest matching message comes out first. Messages that are
  // skipped keep their place for a later read.
  for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
    if (!Matches(*it, hwnd, low, high)) continue;
    *out = *it;
    // Nearly always the first: taken off the front, the rest need not move.
    if (remove && it == queue.messages.begin())
      queue.messages.pop_front();
    else if (remove)
      queue.messages.erase(it);
    return true;
  }
  return false;
}

}  // namespace

namespace win32 {

// Handles start at 0x10010 and step by 0x10, and are never reused on one machine: the first window
// is 0x10010, the second 0x10020. The window belongs to the creating thread, whose queue receives
// its posts.
HWND CreateWindowHandle(WindowHandler handler) {
  MessageState& state = State();
  const DWORD thread = pc::CurrentThreadId();
  pc::MachineLock lock = pc::LockMachine();
  uintptr_t value = state.next_window;
  state.next_window += 0x10;
  state.windows[value] = {thread, std::move(handler)};
  return reinterpret_cast<HWND>(value);
}

// Erasing an unknown handle does nothing. Messages already queued for the window stay queued, and
// DispatchMessageA then fails them because Find no longer sees the window.
void DestroyWindowHandle(HWND hwnd) {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  state.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

// Returns true once the caller's queue holds any message at all, whatever filter a later read will
// use. Returns false if the deadline passes first. The predicate is checked under the lock, so a
// post made before the wait is not missed.
bool WaitForMessage(int64_t deadline) {
  MessageState& state = State();
  const DWORD self = pc::CurrentThreadId();
  pc::MachineLock lock = pc::LockMachine();
  MessageQueue& queue = state.QueueOf(self);
  return queue.arrived.WaitUntil(lock, deadline, [&] { return !queue.messages.empty(); });
}

// Count is how many later posts of the message are dropped: -1 for all of them, 0 to stop. A new
// call replaces the earlier setting for that message instead of adding to it.
void LosePostedMessages(UINT message, int count) {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  state.losses[message] = count;
}

// The total of dropped posts across every message since the machine began.
int LostMessageCount() {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  return state.lost;
}

// Recorded by MessageBeep; read under the lock like the rest of the state.
int BeepCount() {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  return state.beeps;
}

UINT LastBeepType() {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  return state.last_beep;
}

}  // namespace win32

extern "C" {

// The liveness check and the post happen under one lock, so the thread cannot end between them.
// The message carries no window.
BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  if (!pc::ThreadAliveLocked(idThread)) return Fail(ERROR_INVALID_THREAD_ID);
  return Post(state, idThread, nullptr, Msg, wParam, lParam);
}

// A window's messages go to the queue of the thread that made the window, not to the caller's.
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  MessageState& state = State();
  const DWORD self = pc::CurrentThreadId();
  pc::MachineLock lock = pc::LockMachine();
  // No window: a thread message to the caller.
  if (!hWnd) return Post(state, self, nullptr, Msg, wParam, lParam);
  const win32::detail::Window* window = state.Find(hWnd);
  if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return Post(state, window->thread, hWnd, Msg, wParam, lParam);
}

// The exit code travels in wParam. Loss rules apply to WM_QUIT too. The result is dropped because
// Post returns TRUE on every path.
void WINAPI PostQuitMessage(int nExitCode) {
  MessageState& state = State();
  const DWORD self = pc::CurrentThreadId();
  pc::MachineLock lock = pc::LockMachine();
  Post(state, self, nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0);
}

// Only the PM_REMOVE bit of wRemoveMsg is looked at. The inner block releases the lock before
// pc::Poll runs.
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
  MessageState& state = State();
  const DWORD self = pc::CurrentThreadId();
  {
    pc::MachineLock lock = pc::LockMachine();
    if (!lpMsg) return Fail(ERROR_INVALID_PARAMETER);
    if (!FilterValid(state, hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (Take(state.QueueOf(self), lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax,
             wRemoveMsg & PM_REMOVE))
      return TRUE;
  }
  // Nothing there: a poll that did not wait.
  pc::Poll();
  // No message: the last error is left as it was.
  return FALSE;
}

// Waits with no deadline. Each wakeup rescans the whole queue, and a message that fails the filter
// only sends the call back to waiting. Returns 0 for WM_QUIT, which gets through any filter, and 1
// for any other message.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  MessageState& state = State();
  const DWORD self = pc::CurrentThreadId();
  pc::MachineLock lock = pc::LockMachine();
  // GetMessageA reports a bad call as -1.
  if (!lpMsg) {
    Fail(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!FilterValid(state, hWnd)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  MessageQueue& queue = state.QueueOf(self);
  while (!Take(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) queue.arrived.Wait(lock);
  return lpMsg->message != WM_QUIT;
}

// Only a wait on no handles is served: it waits for any message in the caller's queue and ignores
// the wait-all flag and the wake mask. When a message is there, the result is WAIT_OBJECT_0, the
// index equal to nCount, which is 0.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE*, BOOL, DWORD dwMilliseconds,
                                       DWORD) {
  if (nCount != 0) {
    pc::Unsupported("kernel32", "MsgWaitForMultipleObjects",
                    "waiting on handles is not supported (use WaitForMultipleObjects)");
    Fail(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  MessageState& state = State();
  const DWORD self = pc::CurrentThreadId();
  const int64_t deadline = dwMilliseconds == INFINITE
                               ? pc::kForever
                               : pc::TimeoutDeadline(int64_t{dwMilliseconds} * 1000);
  pc::MachineLock lock = pc::LockMachine();
  MessageQueue& queue = state.QueueOf(self);
  return queue.arrived.WaitUntil(lock, deadline, [&] { return !queue.messages.empty(); })
             ? WAIT_OBJECT_0
             : WAIT_TIMEOUT;
}

// TRUE once the queue holds a message. It returns at once if one is already there.
BOOL WINAPI WaitMessage(void) {
  return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0;
}

// Makes no character messages, so it always answers FALSE.
BOOL WINAPI TranslateMessage(const MSG*) {
  return FALSE;
}

// Thread messages, including WM_QUIT, answer 0 without a call. The handler is copied out under the
// lock and called after the lock is released, so it can post or make windows itself. A gone window
// answers 0 by way of Fail.
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg || !lpMsg->hwnd) return 0;
  MessageState& state = State();
  win32::WindowHandler handler;
  {
    pc::MachineLock lock = pc::LockMachine();
    const win32::detail::Window* window = state.Find(lpMsg->hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    handler = window->handler;
  }
  // A window made with an empty handler answers 0.
  return handler ? handler(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

// FALSE for unknown handles and for windows whose thread has ended.
BOOL WINAPI IsWindow(HWND hWnd) {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  return state.Find(hWnd) != nullptr;
}

// Answers 0 for a gone window. The process id given is the host process's id.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  const win32::detail::Window* window = state.Find(hWnd);
  if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(::getpid());
  return window->thread;
}

// No sound is made; the count and the type are kept only for BeepCount and LastBeepType.
BOOL WINAPI MessageBeep(UINT uType) {
  MessageState& state = State();
  pc::MachineLock lock = pc::LockMachine();
  ++state.beeps;
  state.last_beep = uType;
  return TRUE;
}

}  // extern "C"
