// Windows INI files, read and written as the system's profile calls do.
#ifndef VCL_INIFILES_HPP
#define VCL_INIFILES_HPP

#include "Classes.hpp"
#include "SysUtils.hpp"
#include "System.hpp"

// "Unable to write to <file name>"
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

// Every read looks at the file as it is on disk now, every write goes to disk at once.
// Sections and keys compare without regard to case; blanks around keys and values do
// not count, and one pair of quotes around a value is taken off. A missing file,
// section or key reads as the default; a write creates what is missing. A name
// without a folder lies in the Windows folder, as on Windows.
class TIniFile : public TObject {
 public:
  explicit TIniFile(const AnsiString& fileName);

  const AnsiString FileName;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& fallback);
  // Decimal, or hexadecimal written 0x... or $...; anything else gives the default.
  int ReadInteger(const AnsiString& section, const AnsiString& ident, int fallback);
  // With the locale's decimal separator; anything else gives the default.
  double ReadFloat(const AnsiString& section, const AnsiString& ident, double fallback);
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool fallback);

  // Each raises EIniFileException when the file cannot be written.
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
  void WriteFloat(const AnsiString& section, const AnsiString& ident, double value);
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);

  bool SectionExists(const AnsiString& section);
  bool ValueExists(const AnsiString& section, const AnsiString& ident);
  // The keys of a section, in file order.
  void ReadSection(const AnsiString& section, TStrings* keys);
  void EraseSection(const AnsiString& section);
  void DeleteKey(const AnsiString& section, const AnsiString& ident);
  // Writes are not buffered: nothing to do.
  void UpdateFile() {}

 private:
  std::string HostFile() const;
};

#endif
