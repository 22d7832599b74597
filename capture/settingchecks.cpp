/*
 * Checks three settings and returns a message for a doubtful value, empty when there is nothing to
 * say. FrequencyWarning reads the INI file itself and looks further only when ReadFrequency gave
 * 0, telling a missing key, a written zero, a value the tuner refuses and a foreign decimal mark
 * apart. The other two look only at the strings they are given.
 */
#include "settingchecks.h"

#include <SysUtils.hpp>

#include "frequency.h"
#include "settings.h"

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

AnsiString Quoted(const AnsiString& text) {
  return "\"" + text + "\"";
}

}  // namespace

AnsiString FrequencyWarning(TIniFile* ini) {
  const AnsiString tuned = ": the card is tuned to " + FormatFreq(0) + " MHz";
  const AnsiString where = " in [VARS] of " + ini->FileName;
  if (!ini->ValueExists("VARS", "FREQUENCE")) return "FREQUENCE is missing" + where + tuned;
  if (ReadFrequency(ini) != 0) return "";
  const AnsiString text = ini->ReadString("VARS", "FREQUENCE", "");
  Extended mhz = 0;
  // A value that parses yet gave 0 is either a written zero, which is fine, or one ReadFrequency
  // refused.
  if (TryStrToFloat(text, mhz))
    return mhz == 0 ? "" : "FREQUENCE=" + text + where + " is beyond the tuner" + tuned;
  // A decimal mark of another locale: the number it would be with this locale's mark.
  const char mark = DecimalSeparator;
  for (char other : {',', '.'}) {
    // With ',' as this locale's mark, "522.5" fails; swapping the point gives "522,5", which
    // parses, so the message names the separator.
    if (other == mark || text.find(other) == AnsiString::npos) continue;
    AnsiString mended = text;
    for (char& c : mended)
      if (c == other) c = mark;
    if (TryStrToFloat(mended, mhz))
      return "FREQUENCE=" + text + where + " is no number: the decimal separator here is '" +
             AnsiString(1, mark) + "'" + tuned;
  }
  return "FREQUENCE=" + text + where + " is no number" + tuned;
}

AnsiString OutputDirWarning(const AnsiString& outputDir, const AnsiString& prefix) {
  // An empty OUTPUTDIR gets no warning: the names are then the prefix alone.
  if (outputDir.empty() || IsSeparator(outputDir.back())) return "";
  return "OUTPUTDIR=" + outputDir + " does not end in a path separator: page files are named " +
         Quoted(outputDir + prefix + ".100") + " and so on, beside the folder";
}

AnsiString PrefixRefusal(const AnsiString& prefix) {
  if (prefix.empty())
    return "PREFIX is empty: page files would be hidden files named \".100\"; give the page "
           "files a name such as CT1";
  for (char c : prefix)
    if (IsSeparator(c))
      return "PREFIX=" + prefix +
             " holds a path separator: page files are named PREFIX.XYZ inside OUTPUTDIR, "
             "and OUTPUTDIR says the folder";
  if (prefix.find("..") != AnsiString::npos)
    return "PREFIX=" + prefix + " holds \"..\": page files are named PREFIX.XYZ inside OUTPUTDIR";
  return "";
}
