// Files, devices and the system calls, with the error codes Win32 gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <iterator>
#include <string>

#include "pc/testing/virtual_machine.h"
#include "pc/devices.h"

// Declared with C linkage so it links to a C function. The test expects it to give the system
// folder's length.
extern "C" DWORD SystemFolderLengthFromC(void);

namespace {

using VirtualMachine = pc::testing::BareMachine;

// Reads the last error only after a failure. A success gives ERROR_SUCCESS whatever code the last
// error still holds.
DWORD ErrorOf(BOOL ok) {
  return ok ? ERROR_SUCCESS : GetLastError();
}

// Joins with a backslash, as a Win32 program would. The calls under test must accept the machine
// folder followed by backslashed names.
std::string WinPath(const VirtualMachine& vm, const std::string& name) {
  std::string path = vm.dir() + "\\" + name;
  return path;
}

TEST(Files, WriteReadAndTheErrorsOfOpeningAndDeleting) {
  VirtualMachine vm;
  const std::string file = WinPath(vm, "page100.txt");
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "teletext", 8, &done, nullptr));
  EXPECT_EQ(done, 8u);
  char buffer[16] = {};
  // The handle was opened for writing only, so a read is refused with ERROR_ACCESS_DENIED.
  EXPECT_EQ(ErrorOf(ReadFile(h, buffer, sizeof buffer, &done, nullptr)),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(CloseHandle(h));
  // Once closed, the value is no longer a handle: a second close fails.
  EXPECT_EQ(ErrorOf(CloseHandle(h)), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "teletext");
  // A read at the end of the file succeeds with 0 bytes instead of failing.
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));  // end of file
  EXPECT_EQ(done, 0u);
  CloseHandle(h);

  struct Case {
    std::string name;
    DWORD disposition;
    DWORD error;
  };
  // In order: CREATE_NEW on an existing file, OPEN_EXISTING on a missing one, a path through a
  // missing folder, a folder opened as a file, and disposition 0, which is not a valid value.
  const Case cases[] = {
      {file, CREATE_NEW, ERROR_FILE_EXISTS},
      {WinPath(vm, "missing.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {WinPath(vm, "nofolder\\x.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {vm.dir(), OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {file, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared first, so a code left by an earlier case cannot make this one pass.
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                          0, nullptr),
              INVALID_HANDLE_VALUE)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }

  // Creating over an existing file works and says it existed.
  h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS succeeds here, but still sets ERROR_ALREADY_EXISTS, so the last error after this
  // success has meaning.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Opened sharing nothing, the file opens nowhere else so until its handle closes.
  EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  // Once the sharing-nothing handle is closed, OPEN_ALWAYS opens the file.
  h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  EXPECT_TRUE(DeleteFileA(file.c_str()));
  EXPECT_EQ(ErrorOf(DeleteFileA(file.c_str())), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ErrorOf(DeleteFileA(WinPath(vm, "nofolder\\x.txt").c_str())),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // 0x4444 was never handed out, so it reads as an invalid handle.
  EXPECT_EQ(ErrorOf(ReadFile(reinterpret_cast<HANDLE>(0x4444), buffer, 1, &done, nullptr)),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A program reads through the same handle again and again; a handle value that comes
// again (the next machine numbers its handles afresh) reads the file it now stands for.
TEST(Files, AHandleValueUsedAgainReadsItsOwnFile) {
  // Each pass boots a fresh machine. The first pass's handle value is kept, to show that the
  // second machine gives out the same value.
  HANDLE first = nullptr;
  for (const std::string text : {"first machine", "second machine"}) {
    VirtualMachine vm;
    const std::string file = WinPath(vm, "page.txt");
    // Written through the host file system, not through the calls under test.
    std::ofstream(vm.Path("page.txt")) << text;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    if (!first) first = h;
    EXPECT_EQ(h, first);
    char buffer[32] = {};
    DWORD done = 0;
    // A read of 5 bytes and then a read of the rest show that the position moves on between reads
    // on one handle.
    ASSERT_TRUE(ReadFile(h, buffer, 5, &done, nullptr));
    ASSERT_TRUE(ReadFile(h, buffer + 5, sizeof buffer - 5, &done, nullptr));
    EXPECT_EQ(std::string(buffer), text);
    ASSERT_TRUE(CloseHandle(h));
    // After the close the value no longer reads, even though the next machine will give it out
    // again.
    EXPECT_EQ(ErrorOf(ReadFile(h, buffer, 1, &done, nullptr)),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

// The place in a file moves from its start, the place or its end, and the end follows the
// place; a file's attributes tell a folder from a file.
TEST(Files, PlaceSizeAndAttributes) {
  VirtualMachine vm;
  const std::string file = WinPath(vm, "page100.txt");
  HANDLE h =
      CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "teletext", 8, &done, nullptr));
  // Set to 1 first, so the test sees GetFileSize write 0 into the high part.
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(h, &high), 8u);
  EXPECT_EQ(high, 0u);
  // From the end of 8 bytes, -3 gives 5. Then -1 from there gives 4, and SetEndOfFile cuts the
  // file to 4 bytes.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 5u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 4u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  // Moving to 6, past the end at 4, is allowed. SetEndOfFile then grows the file to 6 bytes.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  ASSERT_TRUE(SetEndOfFile(h));  // beyond the end: the file grows
  EXPECT_EQ(GetFileSize(h, nullptr), 6u);
  // 4 GB on: only the high part can say where.
  LONG far = 1;
  EXPECT_EQ(SetFilePointer(h, 2, &far, FILE_BEGIN), 2u);
  EXPECT_EQ(far, 1);
  // With no high part, -10 from the start would land before byte 0. The call refuses it with
  // ERROR_NEGATIVE_SEEK.
  EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  CloseHandle(h);
  // A copy of a value that is no longer in the handle table.
  const HANDLE closed = h;
  EXPECT_EQ(SetFilePointer(closed, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(closed, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(ErrorOf(SetEndOfFile(closed)), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Cutting needs the right to write.
  h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // This handle was opened for reading only.
  EXPECT_EQ(ErrorOf(SetEndOfFile(h)), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);

  EXPECT_EQ(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // A folder's attributes are exactly FILE_ATTRIBUTE_DIRECTORY, with no other bits set.
  EXPECT_EQ(GetFileAttributesA(vm.dir().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  struct Case {
    std::string name;
    DWORD error;
  };
  for (const Case& c : {Case{WinPath(vm, "missing.txt"), ERROR_FILE_NOT_FOUND},
                        Case{WinPath(vm, "nofolder\\x.txt"), ERROR_PATH_NOT_FOUND},
                        Case{"/dev/null", ERROR_ACCESS_DENIED}}) {
    // The host's /dev/null is expected to give ERROR_ACCESS_DENIED, not a not-found error.
    EXPECT_EQ(GetFileAttributesA(c.name.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

// A folder is made once, in a folder that exists.
TEST(Files, CreateDirectoryMakesOneFolderAndSaysWhenItIsThere) {
  VirtualMachine vm;
  const std::string folder = WinPath(vm, "pictures");
  EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  // Checked on the host file system, with a forward slash.
  EXPECT_TRUE(std::filesystem::is_directory(vm.dir() + "/pictures"));
  EXPECT_EQ(ErrorOf(CreateDirectoryA(folder.c_str(), nullptr)),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last folder is made: a missing parent gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(ErrorOf(CreateDirectoryA(WinPath(vm, "nofolder\\pictures").c_str(), nullptr)),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Reads a file straight from the host, turning backslashes into slashes. "(none)" marks a file
// that is missing, so an empty file can be told from an absent one.
std::string Contents(const std::string& winPath) {
  std::string path = winPath;
  for (char& c : path)
    if (c == '\\') c = '/';
  std::ifstream in(path, std::ios::binary);
  return in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())
            : "(none)";
}

// Renaming replaces a file only when asked to; a failed rename leaves both files as they
// were.
TEST(Files, MoveReplacesOnlyWhenAskedAndFailsWithTheWin32Errors) {
  VirtualMachine vm;
  const std::string page = WinPath(vm, "CT1.100"), fresh = WinPath(vm, "~CT1.100");
  pc::testing::WriteFile(vm.Path("CT1.100"), "old");
  pc::testing::WriteFile(vm.Path("~CT1.100"), "new");

  // With flags 0, an existing target is refused, and both files keep their text.
  EXPECT_EQ(ErrorOf(MoveFileExA(fresh.c_str(), page.c_str(), 0)),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Contents(page), "old");
  EXPECT_EQ(Contents(fresh), "new");

  EXPECT_TRUE(MoveFileExA(fresh.c_str(), page.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Contents(page), "new");
  EXPECT_EQ(Contents(fresh), "(none)");

  struct Case {
    std::string from, to;
    DWORD flags, error;
  };
  // In order: fresh is gone after the replace, the target folder is missing, the target is a
  // folder, and flag 0x2 is expected to be refused. Every case must leave page holding "new".
  const Case cases[] = {
      {fresh, page, MOVEFILE_REPLACE_EXISTING, ERROR_FILE_NOT_FOUND},
      {page, WinPath(vm, "nofolder\\CT1.100"), 0, ERROR_PATH_NOT_FOUND},
      {page, vm.dir(), MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {page, fresh, 0x2 /* MOVEFILE_COPY_ALLOWED */, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(MoveFileExA(c.from.c_str(), c.to.c_str(), c.flags)), c.error) << c.to;
    EXPECT_EQ(Contents(page), "new") << c.to;
  }
}

// MoveFile renames, and leaves a file already bearing the new name alone.
TEST(Files, MoveRenamesButReplacesNothing) {
  VirtualMachine vm;
  // put writes through the calls under test, using CREATE_ALWAYS. get reads back at most 16 bytes,
  // or "(none)" when the open fails.
  auto put = [&](const std::string& name, const char* text) {
    HANDLE h = CreateFileA(WinPath(vm, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    DWORD done = 0;
    WriteFile(h, text, DWORD(std::strlen(text)), &done, nullptr);
    CloseHandle(h);
  };
  auto get = [&](const std::string& name) {
    HANDLE h =
        CreateFileA(WinPath(vm, name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string("(none)");
    char buffer[16];
    DWORD done = 0;
    ReadFile(h, buffer, sizeof buffer, &done, nullptr);
    CloseHandle(h);
    return std::string(buffer, done);
  };
  put("new.tmp", "new");
  put("old.vxd", "old");
  // MoveFileA never replaces: the existing target keeps "old".
  EXPECT_EQ(ErrorOf(MoveFileA(WinPath(vm, "new.tmp").c_str(), WinPath(vm, "old.vxd").c_str())),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(get("old.vxd"), "old");
  EXPECT_EQ(ErrorOf(MoveFileA(WinPath(vm, "gone.tmp").c_str(), WinPath(vm, "x.vxd").c_str())),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(
      ErrorOf(MoveFileA(WinPath(vm, "new.tmp").c_str(), WinPath(vm, "nofolder\\x.vxd").c_str())),
      static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // Once the target is deleted, the rename goes through and the old name is freed.
  ASSERT_TRUE(DeleteFileA(WinPath(vm, "old.vxd").c_str()));
  EXPECT_TRUE(MoveFileA(WinPath(vm, "new.tmp").c_str(), WinPath(vm, "old.vxd").c_str()));
  EXPECT_EQ(get("old.vxd"), "new");
  EXPECT_EQ(get("new.tmp"), "(none)");
}

// A device that echoes control codes and counts closes, standing in for a driver.
struct EchoDevice : pc::Device {
  // Points at the test's counter, which must outlive the device.
  int* closes;
  explicit EchoDevice(int* closes) : closes(closes) {}
  DWORD Read(void* buffer, DWORD size, DWORD* done) override {
    // Always gives the same 4 bytes. A buffer smaller than 4 fails, and the test reads that back
    // as the last error.
    if (size < 4) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, "TELE", 4);
    *done = 4;
    return ERROR_SUCCESS;
  }
  DWORD Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                DWORD* done) override {
    // The output is the 4-byte code followed by the input bytes, so 1 input byte needs at least 5
    // bytes out.
    if (out_size < sizeof code + in_size) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(out, &code, sizeof code);
    std::memcpy(static_cast<char*>(out) + sizeof code, in, in_size);
    *done = sizeof code + in_size;
    return ERROR_SUCCESS;
  }
  void Close() override { ++*closes; }
};

TEST(Devices, NamesResolveThroughTheMachineAndCallsReachTheDevice) {
  VirtualMachine vm;
  SetLastError(0);
  // Before any resolver is set, a device name opens nothing and gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileA("\\\\.\\TELE", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  int closes = 0;
  pc::SetDeviceResolver([&](const std::string& name, DWORD, DWORD* error) {
    if (name != "TELE") {
      *error = ERROR_FILE_NOT_FOUND;
      return std::shared_ptr<pc::Device>();
    }
    return std::shared_ptr<pc::Device>(std::make_shared<EchoDevice>(&closes));
  });
  EXPECT_EQ(CreateFileA("\\\\.\\RADIO", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  HANDLE h = CreateFileA("\\\\.\\TELE", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  char buffer[16];
  DWORD done = 0;
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "TELE");
  EXPECT_EQ(ErrorOf(ReadFile(h, buffer, 2, &done, nullptr)),
            static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // EchoDevice defines no write, and the test expects ERROR_INVALID_FUNCTION for one.
  EXPECT_EQ(ErrorOf(WriteFile(h, buffer, 1, &done, nullptr)),
            static_cast<DWORD>(ERROR_INVALID_FUNCTION));

  // CTL_CODE packs the device type into the high 16 bits, the access at bit 14, the function at
  // bit 2 and the method in the low 2 bits. So 0x80FF0000 | 5 << 2 gives 0x80FF0014.
  const DWORD code = CTL_CODE(0x80FF, 5, METHOD_BUFFERED, FILE_ANY_ACCESS);
  EXPECT_EQ(code, 0x80FF0014u);
  char in = 'x';
  ASSERT_TRUE(DeviceIoControl(h, code, &in, 1, buffer, sizeof buffer, &done, nullptr));
  // 4 bytes of code plus the 1 input byte.
  EXPECT_EQ(done, 5u);
  DWORD echoed;
  std::memcpy(&echoed, buffer, 4);
  EXPECT_EQ(echoed, code);
  EXPECT_EQ(buffer[4], 'x');

  // Close runs exactly once, at CloseHandle.
  EXPECT_EQ(closes, 0);
  CloseHandle(h);
  EXPECT_EQ(closes, 1);
}

TEST(System, VersionSystemFolderAndTicksFollowTheProfile) {
  {
    VirtualMachine vm;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    // A size one byte short of the structure is refused.
    info.dwOSVersionInfoSize = sizeof info - 1;
    EXPECT_EQ(ErrorOf(GetVersionExA(&info)), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Too small a buffer gives the size needed, the NUL included; enough gives the length.
    const std::string expected = vm.dir() + "/system32";
    // The system folder's path is longer than 3 characters, so the buffer must come back
    // untouched.
    char small[4] = "abc";
    EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), expected.size() + 1);
    EXPECT_STREQ(small, "abc");
    char path[MAX_PATH];
    EXPECT_EQ(GetSystemDirectoryA(path, MAX_PATH), expected.size());
    EXPECT_EQ(std::string(path), expected);
    // A buffer exactly as long as the text leaves no room for the NUL, so the call still asks for
    // length + 1.
    EXPECT_EQ(GetSystemDirectoryA(path, static_cast<UINT>(expected.size())), expected.size() + 1);
    EXPECT_EQ(SystemFolderLengthFromC(), expected.size());

    // The test expects a fresh machine's tick count to read exactly the 1500 ms slept.
    Sleep(1500);
    EXPECT_EQ(GetTickCount(), 1500u);
  }
  // A 95-family profile with its own system folder. The file list makes windows/system exist
  // inside the machine folder.
  VirtualMachine vm95("Windows=95\nSystemDir=windows\\system\n", {{"windows/system/x", ""}});
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
  char path[MAX_PATH];
  GetSystemDirectoryA(path, MAX_PATH);
  EXPECT_EQ(std::string(path), vm95.dir() + "/windows/system");
  // The Windows folder holds the system folder.
  EXPECT_EQ(GetWindowsDirectoryA(path, MAX_PATH), vm95.dir().size() + 8);
  EXPECT_EQ(std::string(path), vm95.dir() + "/windows");
}

// The calls the suite makes, on each family: what each answers and which error it gives.
// A row gives the error (ERROR_SUCCESS for success) on NT 4 and on 95.
struct FamilyRow {
  const char* call;
  std::function<DWORD(VirtualMachine&)> run;
  DWORD nt, win95;
};

// Turns a CreateFileA or FindFirstFileA result into an error code, closing the handle when the
// call succeeded.
DWORD Opened(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return ERROR_SUCCESS;
}

const FamilyRow kFamilyRows[] = {
    {"MoveFileExA over an existing file",
     [](VirtualMachine& vm) {
       DWORD error = ErrorOf(MoveFileExA(WinPath(vm, "~new").c_str(), WinPath(vm, "old").c_str(),
                                         MOVEFILE_REPLACE_EXISTING));
       // A failed replace must leave "old" in place, and a success must put "new" there. Anything
       // else reports ERROR_GEN_FAILURE, which no row expects.
       return Contents(WinPath(vm, "old")) == (error ? "old" : "new") ? error : ERROR_GEN_FAILURE;
     },
     ERROR_SUCCESS, ERROR_CALL_NOT_IMPLEMENTED},
    {"MoveFileExA to a free name",
     [](VirtualMachine& vm) {
       return ErrorOf(MoveFileExA(WinPath(vm, "~new").c_str(), WinPath(vm, "free").c_str(), 0));
     },
     ERROR_SUCCESS, ERROR_CALL_NOT_IMPLEMENTED},
    {"MoveFileA over an existing file",
     [](VirtualMachine& vm) {
       return ErrorOf(MoveFileA(WinPath(vm, "~new").c_str(), WinPath(vm, "old").c_str()));
     },
     ERROR_ALREADY_EXISTS, ERROR_ALREADY_EXISTS},
    {"MoveFileA to a free name",
     [](VirtualMachine& vm) {
       return ErrorOf(MoveFileA(WinPath(vm, "~new").c_str(), WinPath(vm, "free").c_str()));
     },
     ERROR_SUCCESS, ERROR_SUCCESS},
    {"DeleteFileA of a missing file",
     [](VirtualMachine& vm) { return ErrorOf(DeleteFileA(WinPath(vm, "missing").c_str())); },
     ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
    {"CreateFileA sharing delete",
     [](VirtualMachine& vm) {
       // The rows expect NT to accept FILE_SHARE_DELETE and the 95 family to refuse it.
       return Opened(CreateFileA(WinPath(vm, "old").c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
     },
     ERROR_SUCCESS, ERROR_INVALID_PARAMETER},
    {"CreateFileA of a file, CREATE_ALWAYS",
     [](VirtualMachine& vm) {
       return Opened(CreateFileA(WinPath(vm, "made").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, CREATE_ALWAYS, 0, nullptr));
     },
     ERROR_SUCCESS, ERROR_SUCCESS},
    {"CreateFileA of a device, disposition 0",
     [](VirtualMachine&) {
       // With disposition 0 on a missing device, the rows expect NT to complain of the parameter
       // and the 95 family of the missing device.
       return Opened(CreateFileA("\\\\.\\NOSUCH", GENERIC_READ, 0, nullptr, 0, 0, nullptr));
     },
     ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND},
    {"FindFirstFileA matching nothing",
     [](VirtualMachine& vm) {
       WIN32_FIND_DATAA found;
       return Opened(FindFirstFileA(WinPath(vm, "*.xyz").c_str(), &found));
     },
     ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
    {"PostThreadMessageA to no thread",
     [](VirtualMachine&) { return ErrorOf(PostThreadMessageA(0x7777, WM_USER, 0, 0)); },
     ERROR_INVALID_THREAD_ID, ERROR_INVALID_THREAD_ID},
    {"WaitForSingleObject on no handle",
     [](VirtualMachine&) {
       // Reads the last error only when the wait reports WAIT_FAILED.
       return WaitForSingleObject(reinterpret_cast<HANDLE>(0x4444), 0) == WAIT_FAILED
                  ? GetLastError()
                  : ERROR_SUCCESS;
     },
     ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
};

class Family : public ::testing::TestWithParam<bool> {};  // true: the 95 family

// Runs every row on the family picked by the parameter.
TEST_P(Family, CallsAnswerAsTheFamilyDoes) {
  const bool win95 = GetParam();
  for (const FamilyRow& row : kFamilyRows) {
    // Each row gets a fresh machine holding "old" and "~new", so a row that moves or deletes files
    // cannot change the next one.
    VirtualMachine vm(win95 ? "Windows=95\n" : "Windows=NT\n");
    pc::testing::WriteFile(vm.Path("old"), "old");
    pc::testing::WriteFile(vm.Path("~new"), "new");
    // Cleared so that a success leaves no stale code behind.
    SetLastError(0);
    EXPECT_EQ(row.run(vm), win95 ? row.win95 : row.nt) << row.call;
  }
}

// Names the two runs NT4 and Win95.
INSTANTIATE_TEST_SUITE_P(Files, Family, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Win95" : "NT4"; });

// A folder listed by pattern, in any case, one name after another; and the system's text
// of an error code.
TEST(Files, FindListsMatchingNamesAndErrorsHaveTheirTexts) {
  VirtualMachine vm;
  // Names in mixed case show that matching ignores case. "~CT1.100.tmp" does not start with "CT1"
  // and stays out, and so does "CT2.100".
  for (const char* name : {"CT1.100", "ct1.1ff", "CT2.100", "~CT1.100.tmp"})
    pc::testing::WriteFile(vm.Path(name), "x");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(WinPath(vm, "Ct1.*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::string> names = {found.cFileName};
  while (FindNextFileA(search, &found)) names.push_back(found.cFileName);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  EXPECT_EQ(ErrorOf(FindClose(search)), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Sorted, because the test does not fix the listing order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CT1.100", "ct1.1ff"}));
  EXPECT_EQ(Opened(FindFirstFileA(WinPath(vm, "nofolder\\*").c_str(), &found)),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  char text[64];
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The sentence is 38 characters plus CR LF, making 40. The NUL is not counted.
  ASSERT_EQ(FormatMessageA(flags, nullptr, ERROR_DISK_FULL, 0, text, sizeof text, nullptr), 40u);
  EXPECT_STREQ(text, "There is not enough space on the disk.\r\n");
  // A 10-byte buffer cannot hold the text: the call gives 0 and sets ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_DISK_FULL, 0, text, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A code with no text gives 0 and sets ERROR_MR_MID_NOT_FOUND.
  EXPECT_EQ(FormatMessageA(flags, nullptr, 99999, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

}  // namespace
