// Persistent objects, string lists and the stream errors.
#ifndef VCL_CLASSES_HPP
#define VCL_CLASSES_HPP

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SysUtils.hpp"
#include "System.hpp"

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
// "Cannot open file <full path>"
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// "Cannot create file <full path>"
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// "Stream read error"
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// "Stream write error"
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EThread : public Exception {
 public:
  using Exception::Exception;
};
// "List index out of bounds (<index>)"
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

class TPersistent : public TObject {};

// ---- Streams -------------------------------------------------------------------------

// Open modes of TFileStream: one access mode, optionally OR-ed with one share mode
// (kept as kernel32 keeps them), or fmCreate alone.
enum : unsigned short {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,  // create, or empty an existing file; read and write
};

enum : unsigned short { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
 public:
  // Position and Size read and write like the original's properties.
  class PositionProperty {
   public:
    explicit PositionProperty(TStream* owner) : owner_(owner) {}
    operator int() const { return owner_->Seek(0, soFromCurrent); }
    PositionProperty& operator=(int position) {
      owner_->Seek(position, soFromBeginning);
      return *this;
    }

   private:
    TStream* owner_;
  };
  class SizeProperty {
   public:
    explicit SizeProperty(TStream* owner) : owner_(owner) {}
    operator int() const { return owner_->GetSize(); }
    SizeProperty& operator=(int size) {
      owner_->SetSize(size);
      return *this;
    }

   private:
    TStream* owner_;
  };

  PositionProperty Position{this};
  SizeProperty Size{this};

  // Read and Write move what they can and return how much that was.
  virtual int Read(void* buffer, int count) = 0;
  virtual int Write(const void* buffer, int count) = 0;
  // Returns the new position.
  virtual int Seek(int offset, unsigned short origin) = 0;
  virtual int GetSize();
  virtual void SetSize(int size) = 0;

  // All or an error: EReadError "Stream read error", EWriteError "Stream write error".
  void ReadBuffer(void* buffer, int count);
  void WriteBuffer(const void* buffer, int count);
};

// A file on disk, opened through kernel32. Failing to open raises EFOpenError "Cannot
// open file <full path>", failing to create EFCreateError "Cannot create file <full path>".
class TFileStream : public TStream {
 public:
  TFileStream(const AnsiString& fileName, unsigned short mode);
  ~TFileStream() override;

  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  int Seek(int offset, unsigned short origin) override;
  void SetSize(int size) override;

 private:
  void* handle_;  // the kernel32 file handle
};

// An ordered list of strings. Count and Strings read like the original's properties:
// list->Count, list->Strings[i].
class TStrings : public TPersistent {
 public:
  class CountProperty {
   public:
    explicit CountProperty(const TStrings* owner) : owner_(owner) {}
    operator int() const { return owner_->GetCount(); }

   private:
    const TStrings* owner_;
  };
  class StringsProperty {
   public:
    explicit StringsProperty(TStrings* owner) : owner_(owner) {}
    AnsiString& operator[](int index) const { return owner_->Get(index); }

   private:
    TStrings* owner_;
  };

  CountProperty Count{this};
  StringsProperty Strings{this};

  AnsiString& operator[](int index) { return Get(index); }

  virtual int GetCount() const = 0;
  virtual AnsiString& Get(int index) = 0;
  virtual int Add(const AnsiString& s) = 0;
  virtual void Insert(int index, const AnsiString& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // First index of a string equal to s ignoring the case of ASCII letters; -1 if none.
  virtual int IndexOf(const AnsiString& s);
  // Replaces the content by the lines of a file. Lines end with CR LF, CR or LF; a NUL
  // byte ends the text.
  virtual void LoadFromFile(const AnsiString& fileName);
  // Lines split as LoadFromFile splits a file.
  void SetText(const AnsiString& text);
  // Every line followed by CR LF.
  AnsiString GetText();
  // Writes GetText() to a new file (an existing one is replaced).
  virtual void SaveToFile(const AnsiString& fileName);
};

class TStringList : public TStrings {
 public:
  int GetCount() const override { return static_cast<int>(items_.size()); }
  AnsiString& Get(int index) override;
  int Add(const AnsiString& s) override;
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override { items_.clear(); }

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<AnsiString> items_;
};

// ---- Threads -------------------------------------------------------------------------

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A thread of the emulated PC whose body is Execute. Created suspended, it starts with
// Resume; created running, it starts at once, so a class with fields of its own that
// Execute uses should create it suspended and resume it when they are set.
//
// A derived class whose Execute uses its own members must stop the thread in its own
// destructor (Terminate, then WaitFor when it was started): by the time ~TThread runs,
// the derived part is gone.
class TThread : public TObject {
 public:
  explicit TThread(bool createSuspended);
  // Stops a started thread that is still running (Terminate, WaitFor); a thread that
  // never started is discarded without running.
  ~TThread() override;

  // Starts a suspended thread. Suspending a running one again is not supported.
  void Resume();
  // Asks Execute to end: sets Terminated, which Execute is expected to watch.
  void Terminate();
  // Waits until Execute has returned and gives ReturnValue. Raises EThread for a thread
  // that was never started, which would wait for ever.
  int WaitFor();

  // The scheduler of the emulated PC does not weigh priorities: the value is kept, and
  // read back, so that callers behave as on the original platform.
  TThreadPriority Priority = tpNormal;

  // True until Resume starts the thread.
  class SuspendedProperty {
   public:
    explicit SuspendedProperty(const TThread* owner) : owner_(owner) {}
    operator bool() const { return !owner_->started_; }

   private:
    const TThread* owner_;
  };
  SuspendedProperty Suspended{this};

  // The Win32 thread identifier, for PostThreadMessage.
  class ThreadIDProperty {
   public:
    explicit ThreadIDProperty(const TThread* owner) : owner_(owner) {}
    operator uint32_t() const;

   private:
    const TThread* owner_;
  };
  ThreadIDProperty ThreadID{this};

  // What escaped Execute, if anything (its message); empty when Execute ended normally.
  const AnsiString& FatalMessage() const { return fatal_; }

 protected:
  virtual void Execute() = 0;

  class TerminatedProperty {
   public:
    operator bool() const { return value_.load(std::memory_order_acquire); }

   private:
    friend class TThread;
    std::atomic<bool> value_{false};
  };
  TerminatedProperty Terminated;
  int ReturnValue = 0;

 private:
  struct Body;
  void Run();

  std::unique_ptr<Body> body_;
  bool started_ = false;
  AnsiString fatal_;
};

#endif
