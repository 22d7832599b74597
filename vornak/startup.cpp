// The card start-up: reset pulse, tuner probe, card test and firmware download. The card's
// loader takes the image in blocks of up to 200 groups of three bytes through its mailbox
// and clears the mailbox once it has a block.
#include <windows.h>

#include <string>

#include "card_window.h"
#include "codetables.h"
#include "firmware_file.h"
#include "link.h"
#include "state.h"

namespace vornak {
namespace {

constexpr DWORD kResetWaitMs = 1000;
constexpr DWORD kPollWaitMs = 200;
constexpr int kPolls = 10;
constexpr UINT kSystemDirBuffer = 200;  // what the start-up allows for the system directory
constexpr const char* kImageName = "KELDRIN.BIN";

void ResetCard() {
  WriteCardByte(cardwin::kReset, cardwin::kResetHold);
  Sleep(kResetWaitMs);
  WriteCardByte(cardwin::kReset, cardwin::kResetRelease);
  Sleep(kResetWaitMs);
}

// The image path in the system directory; empty when the directory cannot be had or does
// not fit the buffer the start-up allows for it.
std::string ImagePath() {
  char dir[kSystemDirBuffer];
  const UINT length = GetSystemDirectoryA(dir, kSystemDirBuffer);
  if (length == 0 || length >= kSystemDirBuffer) return {};
  return std::string(dir, length) + "\\" + kImageName;
}

// Hands one block of `groups` groups to the loader and waits for it to be taken.
bool HandOver(int groups) {
  WriteCardByte(cardwin::kLoaderMailbox, kReversal[groups]);
  for (int poll = 0; poll < kPolls; ++poll) {
    Sleep(kPollWaitMs);
    if (ReadCardByte(cardwin::kLoaderMailbox) == cardwin::kBlockTaken) return true;
  }
  return false;
}

enum class Download { Done, ImageError, NotTaken };

// Writes the image into the loader block by block, three bytes per group.
Download SendImage(FirmwareFile& image) {
  while (!image.AtEnd()) {
    int groups = 0;
    uint16_t address = cardwin::kFirmwareBlock;
    do {
      for (int i = 0; i < cardwin::kGroupBytes; ++i) {
        uint8_t byte;
        if (!image.ReadByte(&byte)) return Download::ImageError;
        WriteCardByte(address++, byte);
      }
      ++groups;
    } while (groups < cardwin::kMaxGroupsPerBlock && !image.AtEnd());
    if (!HandOver(groups)) return Download::NotTaken;
  }
  return Download::Done;
}

}  // namespace

int32_t CardStartup() {
  ResetCard();
  State().tunerPresent = kReversal[ReadCardByte(cardwin::kTunerId)] == cardwin::kTunerFittedId;
  if (ReadCardByte(cardwin::kLoaderMailbox) != cardwin::kLoaderReady) return VORNAK_OPEN_NO_CARD;

  const std::string path = ImagePath();
  if (path.empty()) return VORNAK_OPEN_IMAGE_ERROR;
  FirmwareFile image;
  if (!image.Open(path)) return VORNAK_OPEN_IMAGE_ERROR;
  const Download download = SendImage(image);
  // A broken image stops at once, without the end mark; a block the card did not take
  // still ends the download.
  if (download == Download::ImageError) return VORNAK_OPEN_IMAGE_ERROR;
  WriteCardByte(cardwin::kLoaderMailbox, cardwin::kEndOfDownload);
  if (!image.Close()) return VORNAK_OPEN_IMAGE_ERROR;
  return download == Download::NotTaken ? VORNAK_OPEN_DOWNLOAD_ERROR : VORNAK_OPEN_OK;
}

}  // namespace vornak
