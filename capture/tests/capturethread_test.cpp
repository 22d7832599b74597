#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture_rig.h"
#include "packets.h"

namespace {

using testcapture::Rig;
using testpackets::PageHeader;
using testpackets::Row;

// Stands for a packet whose address does not decode (sent with address bytes 0x14 0x15).
DecodedPacket BadAddress() {
  DecodedPacket p = Row(1, "noise");
  p.Row = VORNAK_ROW_BAD_ADDRESS;
  return p;
}

// A header and `rows` text rows of its magazine numbered 1, 2, ... (24 wraps to 1).
std::vector<DecodedPacket> Page(int page, int rows, int subcode = 0) {
  std::vector<DecodedPacket> packets = {PageHeader(page, subcode)};
  for (int i = 0; i < rows; ++i)
    packets.push_back(Row(i % 24 + 1, "page " + std::to_string(page) + " row " + std::to_string(i),
                          (page >> 8) & 7));
  return packets;
}

DecodedPacket WithBadParity(DecodedPacket p) {
  p.Data[10] = 0x41;  // "A" with even parity
  return p;
}

void Feed(Rig& rig, const std::vector<DecodedPacket>& packets) {
  for (const DecodedPacket& p : packets) {
    if (p.Row == VORNAK_ROW_BAD_ADDRESS)
      rig.tele->QueueRaw(0x14, 0x15, p.Data);
    else
      rig.tele->Queue(p);
  }
}

std::vector<DecodedPacket> Join(std::initializer_list<std::vector<DecodedPacket>> parts) {
  std::vector<DecodedPacket> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct AssemblyCase {
  const char* rule;
  std::vector<DecodedPacket> packets;  // a header of page 7FE follows, to close the last page
  std::vector<std::string> stored;     // the snapshots queued, described
};

// Which pages the row assembler files, from packets as they arrive. Every case begins
// after start-up, so its first page is never stored.
TEST(CaptureThread, AssemblesAndFilesPages) {
  DecodedPacket undecodablePage = PageHeader(0x199);
  undecodablePage.Data[0] = 0x14;  // one bit away from a codeword
  DecodedPacket undecodableSubcode = PageHeader(0x103);
  undecodableSubcode.Data[4] = 0x14;

  const AssemblyCase cases[] = {
      {"the first page after start-up is never stored",
       Join({Page(0x100, 2), Page(0x101, 3)}),
       {"101 0/4"}},
      {"header and 58 rows are stored; a 59th abandons the page, and the rows behind the "
       "next header, whose page does not follow from CurPage, are dropped too",
       Join({Page(0x100, 0), Page(0x101, 58), Page(0x102, 59), Page(0x103, 1), Page(0x104, 1)}),
       {"101 0/59", "104 0/2"}},
      {"a bad character in rows 1 to 24 holds the page back; in rows 26 and 27 it does not",
       Join({Page(0x100, 0),
             Page(0x101, 0),
             {WithBadParity(Row(5, "x"))},
             Page(0x102, 0),
             {WithBadParity(Row(26, "x"))},
             Page(0x103, 1),
             {WithBadParity(Row(27, "x"))}}),
       {"102 0/2", "103 0/3"}},
      {"rows 25 and 28 to 31 and packets with a bad address are not stored",
       Join({Page(0x100, 0),
             Page(0x101, 1),
             {Row(25, "x"), Row(28, "x"), Row(29, "x"), Row(31, "x"), BadAddress()}}),
       {"101 0/2"}},
      {"pages 89A and up are not stored; time-filling and hexadecimal pages are",
       Join({Page(0x100, 0), Page(0x89A, 1), Page(0x1FF, 1), Page(0x3A0, 1), Page(0x8FF, 1),
             Page(0x899, 1)}),
       {"1FF 0/2", "3A0 0/2", "899 0/2"}},
      {"the magazine is not looked at: a row belongs to the latest header",
       Join({Page(0x100, 0), Page(0x101, 1), {Row(2, "other magazine", 5)}}),
       {"101 0/3"}},
      {"the same page again starts over, under its own subpage",
       Join({Page(0x100, 0), Page(0x101, 2, 0x0001), Page(0x101, 1, 0x0002)}),
       {"101 2/2"}},
      {"a header whose page number does not decode ends the page before it, which is "
       "stored; the rows behind it are dropped",
       Join({Page(0x100, 0),
             Page(0x101, 1),
             {undecodablePage, Row(1, "a"), Row(2, "b")},
             Page(0x102, 1)}),
       {"101 0/2", "102 0/2"}},
      {"so does one whose subcode does not decode (page 102 used to be lost to it); "
       "subcode 0314 is subpage 254",
       Join({Page(0x100, 0),
             Page(0x101, 1, 0x0314),
             Page(0x102, 1),
             {undecodableSubcode, Row(1, "a")},
             Page(0x104, 1)}),
       {"101 254/2", "102 0/2", "104 0/2"}},
  };
  for (const AssemblyCase& c : cases) {
    Rig rig;
    Feed(rig, c.packets);
    Feed(rig, Page(0x7FE, 0));
    rig.Run();
    EXPECT_EQ(rig.Snapshots(), c.stored) << c.rule;
  }
}

// Packets of two streams taken in turn, one from each, the rest of the longer at the end.
std::vector<DecodedPacket> Interleave(const std::vector<DecodedPacket>& a,
                                      const std::vector<DecodedPacket>& b) {
  std::vector<DecodedPacket> all;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size()) all.push_back(a[i]);
    if (i < b.size()) all.push_back(b[i]);
  }
  return all;
}

// A header whose control bit C11 says that the magazines are sent one after the other.
DecodedPacket SerialHeader(int page) {
  DecodedPacket p = PageHeader(page);
  p.Data[7] = testpackets::Ham(1);
  return p;
}

struct MagazineCase {
  const char* rule;
  std::vector<DecodedPacket> packets;  // a header of page 7FE follows
  std::vector<std::string> serial, parallel, automatic;
};

// Which pages are filed from magazines 1 and 2 sent interleaved, in each mode. Every
// case begins with a header of each magazine, whose pages are never stored in parallel.
TEST(CaptureThread, AssemblesMagazinesByMode) {
  DecodedPacket undecodable = PageHeader(0x199);
  undecodable.Data[0] = 0x14;
  const std::vector<DecodedPacket> start = Join({Page(0x100, 0), Page(0x200, 0)});

  const MagazineCase cases[] = {
      {"rows interleaved one by one make two whole pages, each ended by its magazine's "
       "next header; serially they mix",
       Join({start, Interleave(Page(0x101, 3), Page(0x201, 3)), Page(0x102, 0), Page(0x202, 0)}),
       {"200 0/1", "101 0/1", "201 0/7", "102 0/1", "202 0/1"},
       {"101 0/4", "201 0/4"},
       {"101 0/4", "201 0/4"}},
      {"auto: a header with C11 set ends every magazine's page, and the late row of 101 "
       "is dropped; one without C11 ends only its own",
       Join({start,
             Page(0x101, 1),
             Page(0x201, 1),
             {Row(2, "101", 1), SerialHeader(0x202)},
             {Row(1, "202", 2), Row(3, "late 101", 1)},
             Page(0x102, 0),
             Page(0x203, 0)}),
       {"200 0/1", "101 0/2", "201 0/3", "202 0/3", "102 0/1", "203 0/1"},
       {"201 0/2", "101 0/4", "202 0/2"},
       {"101 0/3", "201 0/2", "202 0/2"}},
      {"a header that does not decode ends its magazine's page (every page serially) and "
       "drops the rows of that magazine behind it",
       Join({start,
             Page(0x101, 1),
             Page(0x201, 1),
             {undecodable, Row(2, "a", 1), Row(2, "b", 2)},
             Page(0x202, 0),
             Page(0x102, 0)}),
       {"200 0/1", "101 0/2", "201 0/2", "202 0/1", "102 0/1"},
       {"101 0/2", "201 0/3"},
       {"101 0/2", "201 0/3"}},
      {"the same page again starts over within its magazine, even with another "
       "magazine's header between",
       Join({start, Page(0x101, 1, 0x0001), Page(0x201, 1), Page(0x101, 1, 0x0002), Page(0x102, 0),
             Page(0x202, 0)}),
       {"200 0/1", "101 1/2 2/2", "201 0/2", "102 0/1", "202 0/1"},
       {"101 2/2", "201 0/2"},
       {"101 2/2", "201 0/2"}},
  };
  for (const MagazineCase& c : cases) {
    for (const auto& [mode, stored] : {std::pair{TMagazineMode::Serial, c.serial},
                                       std::pair{TMagazineMode::Parallel, c.parallel},
                                       std::pair{TMagazineMode::Auto, c.automatic}}) {
      Rig rig(mode);
      Feed(rig, c.packets);
      Feed(rig, Page(0x7FE, 0));
      rig.Run();
      EXPECT_EQ(rig.Snapshots(), stored) << c.rule << " (mode " << static_cast<int>(mode) << ")";
    }
  }
}

TEST(CaptureThread, StoresTheRowsAsReceived) {
  Rig rig;
  const DecodedPacket header = PageHeader(0x1A5, 0x0003, "CT1  1A5 Po 16.12.  08:00:00");
  const DecodedPacket row = Row(7, "Zpravy", 1);
  Feed(rig, Join({Page(0x100, 0), {header, row}, Page(0x200, 0)}));
  rig.Run();
  rig.Ask(WM_GETPAGE);
  rig.Run();
  std::unique_ptr<TPage> page(rig.thread->Handover.exchange(nullptr));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->Count, 1);
  const TSubPage* sub = page->SubPage(0);
  EXPECT_EQ(sub->PageNumber, 0x1A5);
  EXPECT_EQ(sub->SubPageNumber, 3);
  ASSERT_EQ(sub->RowCount, 2);
  EXPECT_EQ(std::memcmp(sub->Row(0) + kRowRunIn, &header, sizeof header), 0);
  EXPECT_EQ(std::memcmp(sub->Row(1) + kRowRunIn, &row, sizeof row), 0);
}

// The header text is prepared at each page start, but only while the window has taken
// the previous one.
TEST(CaptureThread, HeaderTextWaitsInItsMailbox) {
  Rig rig;
  DecodedPacket first = PageHeader(0x101, 0,
                                   "CT1 101\x07"
                                   "Zpravy");
  first.Data[8 + 10] = 0x41;  // parity error: stays as 255
  Feed(rig, Join({Page(0x100, 0), {first}, Page(0x102, 0)}));
  rig.Run();
  EXPECT_EQ(rig.Take(WM_HEADERREADY).size(), 1u);  // 101 only; 102 found the slot full
  AnsiString text;
  rig.thread->TakeHeader(text);
  EXPECT_EQ(text, std::string("CT1 101 Zp\xFF"
                              "avy") +
                      std::string(18, ' '));
  rig.thread->TakeHeader(text);
  EXPECT_EQ(text, "");

  // A page that is never stored still shows its header.
  Feed(rig, {PageHeader(0x89A, 0, "P89A")});
  rig.Run();
  EXPECT_EQ(rig.Take(WM_HEADERREADY).size(), 1u);
  rig.thread->TakeHeader(text);
  EXPECT_EQ(text, "P89A" + std::string(28, ' '));
}

// A packet sent with its two address bytes XORed with `flip`.
void FeedFlipped(Rig& rig, const DecodedPacket& p, uint8_t flip0, uint8_t flip1) {
  const uint8_t first = testpackets::Ham(p.Magazine | (p.Row & 1) << 3);
  const uint8_t second = testpackets::Ham(p.Row >> 1);
  rig.tele->QueueRaw(first ^ flip0, second ^ flip1, p.Data);
}

// With RECEPTION=mend, an address with one wrong bit is read and counted as good, and a
// page with a damaged character is filed: not at once, since its header had a wrong bit
// too and no such page was held, but when it comes again. An address that cannot be read
// but may have been a header drops the reception it may have ended. Strict reception
// files only that reception.
TEST(CaptureThread, MendsAddressesAndFilesDamagedPages) {
  for (TReceptionMode mode : {TReceptionMode::Strict, TReceptionMode::Mend}) {
    Rig rig(TMagazineMode::Serial, mode);
    rig.Ask(WM_GETQUALITY);
    rig.Run();
    Feed(rig, Page(0x100, 0));
    FeedFlipped(rig, PageHeader(0x1A5), 0x40, 0);
    FeedFlipped(rig, WithBadParity(Row(1, "one")), 0, 0x01);
    FeedFlipped(rig, Row(2, "two"), 0x80, 0x00);
    Feed(rig, Page(0x1B0, 1));
    FeedFlipped(rig, Row(1, "lost header?"), 0x03, 0);  // row 0 or 1 of any magazine
    Feed(rig, {PageHeader(0x1A5), WithBadParity(Row(1, "one"))});
    Feed(rig, Page(0x7FE, 0));
    rig.Ask(WM_GETQUALITY);
    rig.Run();
    const std::vector<MSG> quality = rig.Take(WM_QUALITY);
    ASSERT_EQ(quality.size(), 2u);
    const bool mend = mode == TReceptionMode::Mend;
    EXPECT_EQ(quality[1].wParam, mend ? 9u : 6u);
    EXPECT_EQ(quality[1].lParam, mend ? 1 : 4);
    EXPECT_EQ(rig.Snapshots(), std::vector<std::string>{mend ? "1A5 0/3" : "1B0 0/2"})
        << (mend ? "mend" : "strict");
  }
}

TEST(CaptureThread, AnswersCountersAndTunes) {
  Rig rig;
  // Packets come before requests: the request was posted first, yet it counts them all.
  rig.Ask(WM_GETQUALITY);
  Feed(rig, Join({Page(0x100, 3), {Row(25, "x"), BadAddress(), BadAddress()}}));
  rig.Run();
  rig.Ask(WM_GETQUALITY);
  rig.Run();
  const std::vector<MSG> quality = rig.Take(WM_QUALITY);
  ASSERT_EQ(quality.size(), 2u);
  EXPECT_EQ(quality[0].wParam, 5u);
  EXPECT_EQ(quality[0].lParam, 2);
  EXPECT_EQ(quality[1].wParam, 0u);  // counted since the previous answer
  EXPECT_EQ(quality[1].lParam, 0);

  rig.tele->SetIrqCount(123456);
  rig.Ask(WM_GETIRQCOUNT);
  rig.Ask(WM_TUNE, 48250);
  rig.Ask(WM_TUNE, 0);
  rig.Ask(WM_IRQCOUNT);    // not a request: dropped
  rig.Ask(WM_USER + 100);  // unknown: dropped
  rig.Run();
  const std::vector<MSG> irq = rig.Take(WM_IRQCOUNT);
  ASSERT_EQ(irq.size(), 1u);
  EXPECT_EQ(irq[0].lParam, 123456);
  EXPECT_EQ(rig.tele->Tunings(), (std::vector<int>{1743, 778}));
  EXPECT_TRUE(rig.answers.empty());
}

TEST(CaptureThread, HandsSnapshotsOverOneAtATime) {
  Rig rig;
  rig.Ask(WM_GETPAGE);
  rig.Run();
  std::vector<MSG> page = rig.Take(WM_PAGE);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].lParam, 0);
  EXPECT_EQ(rig.thread->Handover.load(), nullptr);

  Feed(rig, Join({Page(0x100, 0), Page(0x101, 1), Page(0x102, 1), Page(0x103, 0)}));
  rig.Run();
  rig.Ask(WM_GETPAGE);
  rig.Run();
  page = rig.Take(WM_PAGE);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].lParam, 2);  // the queue length before the oldest was taken
  TPage* first = rig.thread->Handover.load();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->PageNumber, 0x101);

  // Still occupied: the request is dropped without an answer.
  rig.Ask(WM_GETPAGE);
  rig.Run();
  EXPECT_TRUE(rig.Take(WM_PAGE).empty());
  EXPECT_EQ(rig.thread->Handover.load(), first);

  delete rig.thread->Handover.exchange(nullptr);
  EXPECT_EQ(rig.Snapshots(), std::vector<std::string>{"102 0/2"});
}

TEST(CaptureThread, PurgeDropsExpiredSubpages) {
  const TDateTime life = PageLife;
  PageLife = 1.0 / 86400;  // one second
  {
    Rig rig;
    Feed(rig, Join({Page(0x100, 0), Page(0x101, 1), Page(0x102, 0)}));
    rig.Run();
    EXPECT_EQ(rig.Snapshots(), std::vector<std::string>{"101 0/2"});
    rig.Ask(WM_PURGE);
    rig.Run();
    EXPECT_TRUE(rig.Snapshots().empty());  // not a second old yet
    rig.Run(1000);
    rig.answers.clear();
    rig.Ask(WM_PURGE);
    rig.Run();
    EXPECT_TRUE(rig.answers.empty());  // no answer of its own
    EXPECT_EQ(rig.Snapshots(), std::vector<std::string>{"101 -"});
  }
  PageLife = life;
}

// The constructor opens the card by the platform and leaves the thread suspended at
// one step above normal priority.
TEST(CaptureThread, OpensTheCardOfThePlatform) {
  struct Case {
    const char* windows;
    int channel;
    const char* device;
  };
  for (const Case& c : {Case{"NT", -1, "TELE"}, Case{"NT", 4, "TELE"}, Case{"95", -1, "VORNAKM"},
                        Case{"95", 3, "VORNAK3"}}) {
    pc::testing::VirtualMachine vm(std::string("Windows=") + c.windows + "\n");
    std::vector<std::string> asked;
    pc::SetDeviceResolver([&asked](const std::string& name, DWORD, DWORD* error) {
      asked.push_back(name);
      *error = ERROR_FILE_NOT_FOUND;
      return std::shared_ptr<pc::Device>();
    });
    std::unique_ptr<tvornak> thread(new tvornak(c.channel));
    EXPECT_EQ(thread->OpenResult, VORNAK_OPEN_NO_DEVICE);
    EXPECT_EQ(asked, std::vector<std::string>{c.device});
    EXPECT_TRUE(thread->Suspended);
    EXPECT_EQ(thread->Priority, tpHigher);
    ASSERT_NE(ChangeQueue, nullptr);
    EXPECT_EQ(thread->Pages->Count, 0);
  }
  EXPECT_EQ(ChangeQueue, nullptr);  // gone with the thread object
}

// Destroying the object while the thread runs ends it and frees what it held,
// snapshots still queued or handed over included.
TEST(CaptureThread, DestructionStopsTheThreadAndFreesEverything) {
  Rig rig;
  Feed(rig, Join({Page(0x100, 0), Page(0x101, 1), Page(0x102, 1), Page(0x103, 0)}));
  rig.Run();
  rig.Ask(WM_GETPAGE);
  rig.Run();
  ASSERT_NE(rig.thread->Handover.load(), nullptr);
  delete rig.thread;
  rig.thread = nullptr;
  EXPECT_EQ(ChangeQueue, nullptr);
}

}  // namespace
