// Persistent objects, string lists and the stream errors.
#ifndef VCL_CLASSES_HPP
#define VCL_CLASSES_HPP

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
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// "List index out of bounds (<index>)"
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

class TPersistent : public TObject {};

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

#endif
