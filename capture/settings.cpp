/*
 * Reads the page life and the tuning frequency from a TIniFile, falling back on a default when a
 * value is missing or unusable, and maps a card open result code to its message.
 */
#include "settings.h"

#include <SysUtils.hpp>
#include <vornak.h>

#include "frequency.h"

TDateTime ReadPageLife(TIniFile* ini) {
  const TDateTime tenMinutes = EncodeTime(0, 10, 0, 0);
  if (!ini->ValueExists("GENERAL", "PAGELIFE")) return tenMinutes;
  try {
    return StrToTime(ini->ReadString("GENERAL", "PAGELIFE", ""));
  } catch (const EConvertError&) {
    return tenMinutes;
  }
}

double ReadFrequency(TIniFile* ini) {
  const double mhz = ini->ReadFloat("VARS", "FREQUENCE", 0);
  try {
    // Called only to see whether it raises; the kHz value it returns is discarded.
    FreqToKHz(mhz);
  } catch (const EMathError&) {
    return 0;  // the card could never be tuned to it
  }
  return mhz;
}

const char* OpenResultMessage(int code) {
  switch (code) {
    case VORNAK_OPEN_NO_DEVICE:
      return "VXD Not Found";
    case VORNAK_OPEN_CHANNEL_IN_USE:
      return "Channel Is Allready Opened";
    case VORNAK_OPEN_NO_CARD:
      return "Vornak Card not Found";
    case VORNAK_OPEN_IMAGE_ERROR:
      return "Bin File Error";
    case VORNAK_OPEN_DOWNLOAD_ERROR:
      return "Download Error";
    default:
      return "";
  }
}
