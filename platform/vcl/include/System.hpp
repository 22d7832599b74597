// Root types of the class library: the object base, strings, the date-time value.
#ifndef VCL_SYSTEM_HPP
#define VCL_SYSTEM_HPP

#include <cstdint>
#include <string>

// Strings are 8-bit byte strings, indexed from 0 as std::string is.
typedef std::string AnsiString;
typedef AnsiString String;

// 80-bit extended precision on the original platform; long double here.
typedef long double Extended;

// Base of every class-library object. Objects live on the heap, are destroyed through
// a base pointer and are never copied.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();
};

// The status the program ends with: main returns it; 0 unless something sets it.
extern int ExitCode;

// Days since 1899-12-30 00:00; the fraction is the time of day.
class TDateTime {
 public:
  constexpr TDateTime() = default;
  constexpr TDateTime(double value) : Val(value) {}
  constexpr operator double() const { return Val; }

  double Val = 0.0;
};

#endif
