// The request interface through CreateFileA, ReadFile and DeviceIoControl: lengths,
// statuses as Win32 errors, the window requests' range test, and the reset request.
#include <optional>

#include "pc/clock.h"
#include "pc/thread.h"
#include "tele_fixture.h"

namespace {

using namespace teletest;

class Requests : public LoadedTele {
 protected:
  void SetUp() override {
    LoadedTele::SetUp();
    nt::ClearDebugOutput();
  }
  void Fill(int good) {
    m_.card.ClearSlots();
    for (int i = 0; i < good; ++i) m_.card.SetSlot(i, kLine6, kFrameOk, uint8_t(i + 1));
    m_.Interrupt();
  }
  // A SET_DATA input: the header and then `data` bytes of `value`.
  static std::vector<uint8_t> SetInput(uint32_t address, uint32_t size, size_t data,
                                       uint8_t value = 0x5A) {
    std::vector<uint8_t> in(8 + data, value);
    std::memcpy(in.data(), &address, 4);
    std::memcpy(in.data() + 4, &size, 4);
    return in;
  }
};

TEST_F(Requests, OpenAndCloseArePrintedAndAnyNumberOfHandlesMayBeOpen) {
  {
    Tele second;
    ASSERT_TRUE(second.ok());
  }
  EXPECT_EQ(nt::DebugOutput(), "Tele: Opened!!\nTele: Closed!!\n");
}

TEST_F(Requests, ReadTakesOneWholeRecordOrNothing) {
  uint8_t buffer[64];
  DWORD error = 0;
  EXPECT_EQ(tele_->Read(buffer, 52), 0) << "an empty ring reads as success with 0 bytes";
  Fill(1);
  for (DWORD length : {51u, 53u}) {
    EXPECT_EQ(tele_->Read(buffer, length, &error), -1);
    EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(tele_->Info().InSize, 1u) << "a refused read leaves the ring alone";
  EXPECT_EQ(tele_->Read(buffer, 52), 52);
  EXPECT_EQ(buffer[2], 1);
}

TEST_F(Requests, GetInfoNeedsRoomForTheWholeRecord) {
  Fill(3);
  uint8_t out[100];
  DWORD error = 0;
  EXPECT_EQ(tele_->Control(tele::IOCTL_TELE_GET_INFO, nullptr, 0, out, 27, &error), -1);
  EXPECT_EQ(error, DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_EQ(tele_->Control(tele::IOCTL_TELE_GET_INFO, nullptr, 0, out, sizeof out), 28);
  tele::InfoStruct info;
  std::memcpy(&info, out, sizeof info);
  EXPECT_EQ(info.InSize, 3u);
  EXPECT_EQ(info.InPos, 3u);
  EXPECT_EQ(info.OutPos, 0u);
  EXPECT_EQ(info.Overflow, 0u);
  EXPECT_EQ(info.IRQ_Num, 10u);
  EXPECT_EQ(info.INT_Count, 1u);
  EXPECT_EQ(nt::DebugOutput(), "Tele: Entering IOCTL GetInfo\nTele: Entering IOCTL GetInfo\n");
}

struct WindowCase {
  uint32_t address, size;
  size_t data;  // data bytes that follow the header
  DWORD error;  // 0: written
};

TEST_F(Requests, SetDataWritesInsideTheWindowOnly) {
  const WindowCase cases[] = {
      {4095, 1, 1, 0},
      {0, 4096, 4096, 0},
      {4096, 1, 1, ERROR_INVALID_PARAMETER},
      {4000, 97, 97, ERROR_INVALID_PARAMETER},
      {0x100, 0, 0, ERROR_INVALID_PARAMETER},
      {0x100, 4, 3, ERROR_INSUFFICIENT_BUFFER},  // one data byte fewer than nSize
      {0x100, 0xFFFFFFFFu, 8, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.address << "+" << c.size);
    m_.card.Poke(4095, 0);
    m_.card.Poke(0x100, 0);
    std::vector<uint8_t> in = SetInput(c.address, c.size, c.data);
    DWORD error = 0;
    const int n =
        tele_->Control(tele::IOCTL_TELE_SET_DATA, in.data(), DWORD(in.size()), nullptr, 0, &error);
    if (c.error) {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(m_.card.Peek(0x100), 0) << "a refused request writes nothing";
    } else {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(m_.card.Peek(4095), 0x5A);
    }
  }
  DWORD error = 0;
  EXPECT_EQ(tele_->Control(tele::IOCTL_TELE_SET_DATA, "1234567", 7, nullptr, 0, &error), -1);
  EXPECT_EQ(error, DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(Requests, GetDataReadsTheWindowAsTheLibraryAsksForIt) {
  m_.card.Poke(0xC3B, 0x50);
  tele::InStruct in{0xC3B, 1};
  uint8_t out[4] = {};
  ASSERT_EQ(tele_->Control(tele::IOCTL_TELE_GET_DATA, &in, 8, out, 4), 1);
  EXPECT_EQ(out[0], 0x50);

  struct Case {
    tele::InStruct in;
    DWORD in_size, out_size, error;
  };
  const Case cases[] = {
      {{0xC00, 1}, 12, 4, ERROR_INSUFFICIENT_BUFFER},  // 8 bytes would have been enough
      {{0xC00, 1}, 4, 4, ERROR_INSUFFICIENT_BUFFER},  {{0xC00, 8}, 8, 4, ERROR_INSUFFICIENT_BUFFER},
      {{4096, 1}, 8, 4, ERROR_INVALID_PARAMETER},     {{4000, 97}, 8, 100, ERROR_INVALID_PARAMETER},
      {{0xC00, 0}, 8, 4, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    uint8_t input[12] = {};
    std::memcpy(input, &c.in, 8);
    uint8_t output[100];
    DWORD error = 0;
    EXPECT_EQ(
        tele_->Control(tele::IOCTL_TELE_GET_DATA, input, c.in_size, output, c.out_size, &error),
        -1);
    EXPECT_EQ(error, c.error) << c.in.nAddress << "+" << c.in.nSize << " in " << c.in_size;
  }
  // The whole window, the packet slots included.
  tele::InStruct all{0, 4096};
  std::vector<uint8_t> window(4096);
  EXPECT_EQ(tele_->Control(tele::IOCTL_TELE_GET_DATA, &all, 8, window.data(), 4096), 4096);
  EXPECT_EQ(window[0xC3B], 0x50);
}

TEST_F(Requests, OtherControlCodesSucceedWithNothingAndWritesAreRefused) {
  for (DWORD code : {0x80FF0010u, 0x80FF0024u, 0x00220000u, 0x80FF0017u}) {
    uint8_t out[8] = {};
    EXPECT_EQ(tele_->Control(code, nullptr, 0, out, sizeof out), 0) << std::hex << code;
  }
  EXPECT_EQ(nt::DebugOutput(), "");
  DWORD written = 1;
  EXPECT_FALSE(WriteFile(tele_->get(), "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
}

// A buffer given with a length but without an address fails in the I/O manager, as on NT:
// the driver never sees the request.
TEST_F(Requests, ABufferWithALengthButNoAddressNeverReachesTheDriver) {
  Fill(1);
  DWORD error = 0;
  EXPECT_EQ(tele_->Control(tele::IOCTL_TELE_GET_INFO, nullptr, 0, nullptr, 28, &error), -1);
  EXPECT_EQ(error, DWORD(ERROR_NOACCESS));
  EXPECT_EQ(tele_->Control(tele::IOCTL_TELE_SET_DATA, nullptr, 9, nullptr, 0, &error), -1);
  EXPECT_EQ(error, DWORD(ERROR_NOACCESS));
  EXPECT_EQ(tele_->Read(nullptr, 52, &error), -1);
  EXPECT_EQ(error, DWORD(ERROR_NOACCESS));
  EXPECT_EQ(nt::DebugOutput(), "");
  EXPECT_EQ(tele_->Info().InSize, 1u) << "the record is still there";
}

// The reset request holds the card until the next second's timer tick, releases it, and
// completes at the tick after, with the ring emptied and the interrupt count kept.
TEST_F(Requests, ResetHoldsTheCardForATickAndEmptiesTheRing) {
  Fill(5);
  uint8_t record[52];
  tele_->Read(record, 52);
  pc::Sleep(300000);  // between two ticks
  const size_t resets_before = m_.card.Resets().size();
  const int64_t start = pc::Now();
  EXPECT_EQ(tele_->Control(tele::IOCTL_TELE_RESET, nullptr, 0, nullptr, 0), 0);
  const int64_t took = pc::Now() - start;
  EXPECT_GE(took, 1000000);
  EXPECT_LE(took, 2000000);
  EXPECT_EQ(nt::DebugOutput(), "Tele: Now in StartIo \nTele: Reset faze 1\nTele: Reset faze 2\n");
  const std::vector<uint8_t> resets = m_.card.Resets();
  ASSERT_EQ(resets.size(), resets_before + 2);
  EXPECT_EQ(resets[resets_before], cardwin::kResetHold);
  EXPECT_EQ(resets[resets_before + 1], cardwin::kResetRelease);
  const tele::InfoStruct info = tele_->Info();
  EXPECT_EQ(info.InSize, 0u);
  EXPECT_EQ(info.InPos, 0u);
  EXPECT_EQ(info.OutPos, 0u);
  EXPECT_EQ(info.Overflow, 0u);
  EXPECT_EQ(info.INT_Count, 1u);
  // The timer stopped itself: nothing more is printed.
  nt::ClearDebugOutput();
  pc::Sleep(3000000);
  EXPECT_EQ(nt::DebugOutput(), "");
}

// A reset request that comes while another is in progress holds the card again; both
// complete together once the card has been released after the later hold.
TEST_F(Requests, ResetDuringAResetHoldsAgainAndCompletesBoth) {
  int64_t first_done = 0, second_done = 0;
  pc::Thread first("first reset", [&] {
    Tele t;
    EXPECT_EQ(t.Control(tele::IOCTL_TELE_RESET, nullptr, 0, nullptr, 0), 0);
    first_done = pc::Now();
  });
  pc::Sleep(1500000);  // the first is released (phase 1) and waits for its last tick
  const int64_t second_start = pc::Now();
  {
    Tele t;
    EXPECT_EQ(t.Control(tele::IOCTL_TELE_RESET, nullptr, 0, nullptr, 0), 0);
    second_done = pc::Now();
  }
  first.Join();
  EXPECT_EQ(first_done, second_done);
  EXPECT_GE(second_done - second_start, 1000000);
  const std::vector<uint8_t> resets = m_.card.Resets();
  ASSERT_GE(resets.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(resets.end() - 4, resets.end()),
            (std::vector<uint8_t>{cardwin::kResetHold, cardwin::kResetRelease, cardwin::kResetHold,
                                  cardwin::kResetRelease}));
  const std::string out = nt::DebugOutput();
  EXPECT_EQ(out.find("In timer ???"), std::string::npos);
  EXPECT_NE(out.find("Tele: Reset faze 2\nTele: Now in StartIo \n"), std::string::npos);
}

}  // namespace
