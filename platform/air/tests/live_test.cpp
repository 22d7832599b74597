// Live signals through pipes, written by a thread of the test. Nothing here waits on the
// clock: the reader's progress is awaited as a condition (packets arrived, input ended),
// with a generous limit only so that a fault cannot hang the run.
#include "air/live_source.h"
#include "ts_recording.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Packets = std::vector<air::PacketBytes>;
constexpr std::chrono::milliseconds kSafety{60000};

// Packet n carries n in two data bytes, so that order shows.
Packets Numbered(int from, int count) {
  Packets packets;
  for (int n = from; n < from + count; ++n) {
    air::PacketBytes p = air::AddressOnly(1, 1);
    p[2] = uint8_t(n);
    p[3] = uint8_t(n >> 8);
    packets.push_back(p);
  }
  return packets;
}

// False when the reader has gone.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// A pipe with a live source on its read end and a thread of the test writing into it,
// which may wait at a gate. However the test ends, the writer is let go and joined.
class Piped {
 public:
  explicit Piped(air::LiveSource::Format format) {
    signal(SIGPIPE, SIG_IGN);  // a writer whose reader is gone gets an error instead
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    write_ = fds[1];
    source = std::make_unique<air::LiveSource>(fds[0], "test pipe", format, std::nullopt);
  }
  ~Piped() {
    OpenGate();
    source.reset();
    if (writer_.joinable()) writer_.join();
  }

  // Runs `body(fd)` in the writer thread, which then closes the pipe.
  void Write(std::function<void(int fd)> body) {
    writer_ = std::thread([this, body] {
      body(write_);
      close(write_);
    });
  }
  void WaitAtGate() {
    std::unique_lock<std::mutex> lock(mu_);
    gate_.wait(lock, [&] { return open_; });
  }
  void OpenGate() {
    {
      std::lock_guard<std::mutex> guard(mu_);
      open_ = true;
    }
    gate_.notify_all();
  }

  std::unique_ptr<air::LiveSource> source;

 private:
  int write_ = -1;
  std::thread writer_;
  std::mutex mu_;
  std::condition_variable gate_;
  bool open_ = false;
};

// Takes fields, each once something waits, until `count` packets have come or (count 0)
// the station has gone off the air.
void Receive(air::LiveSource& source, Packets& got, size_t count = 0) {
  std::vector<air::PacketBytes> field;
  while (count == 0 || got.size() < count) {
    if (!source.WaitForArrival(got.size() + 1, kSafety) && !source.counts().ended)
      FAIL() << "nothing more came after " << got.size() << " packets";
    field.clear();
    if (!source.NextField({}, field)) {
      EXPECT_EQ(count, 0u) << "off the air after " << got.size() << " packets";
      return;
    }
    ASSERT_FALSE(field.empty()) << "an empty field while packets waited";
    ASSERT_LE(field.size(), size_t(air::kPacketsPerField));
    got.insert(got.end(), field.begin(), field.end());
  }
}

// Two seconds of packets, a pause, and more: the packets come in the order written, 16 a
// field at most, the pause goes out as fields without teletext, the end takes the station
// off the air, and a torn last packet is dropped with a warning.
TEST(LiveSource, PipeOfPacketsWithAPause) {
  Piped pipe(air::LiveSource::Format::kT42);
  const Packets first = Numbered(0, 100 * air::kPacketsPerField), second = Numbered(5000, 300);
  pipe.Write([&](int fd) {
    if (!WriteAll(fd, first.data(), first.size() * sizeof(air::PacketBytes))) return;
    pipe.WaitAtGate();
    if (WriteAll(fd, second.data(), second.size() * sizeof(air::PacketBytes)))
      WriteAll(fd, "torn", 4);
  });
  air::LiveSource& source = *pipe.source;

  Packets got;
  Receive(source, got, first.size());
  std::vector<air::PacketBytes> field;
  EXPECT_TRUE(source.NextField({}, field));
  EXPECT_TRUE(field.empty());
  EXPECT_EQ(source.counts().fieldsWithout, 1u);
  testing::internal::CaptureStderr();
  pipe.OpenGate();
  Receive(source, got);
  const std::string said = testing::internal::GetCapturedStderr();

  Packets sent = first;
  sent.insert(sent.end(), second.begin(), second.end());
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(source.counts().fieldsWithout, 1u);
  EXPECT_NE(said.find("test pipe: last 4 bytes are not a whole packet, dropped"), std::string::npos)
      << said;
}

// The recorded stream written through a pipe in pieces: its teletext arrives in order.
TEST(LiveSource, TransportStreamThroughAPipe) {
  testing::internal::CaptureStderr();
  Piped pipe(air::LiveSource::Format::kTs);
  const std::vector<uint8_t> ts = airtest::ReadBytes(airtest::kArteTs);
  pipe.Write([&](int fd) {
    for (size_t at = 0; at < ts.size(); at += 1000)
      if (!WriteAll(fd, ts.data() + at, std::min<size_t>(1000, ts.size() - at))) return;
  });
  Packets got;
  Receive(*pipe.source, got);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(got == airtest::ArtePackets());
  EXPECT_EQ(pipe.source->tsCounts().damage(), 0u) << air::Describe(pipe.source->tsCounts());
  EXPECT_NE(said.find("Air: test pipe: teletext PID 0x42C, the first teletext stream in the PMT"),
            std::string::npos)
      << said;
}

// A named pipe opens at once, before any writer comes: the station is on the air without
// teletext until one does, and a source waiting for its writer can be closed.
TEST(LiveSource, NamedPipeOpensBeforeItsWriter) {
  const std::string dir = (std::filesystem::temp_directory_path() / "vornak-live-XXXXXX").string();
  std::string made = dir;
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  const std::string fifo = made + "/signal";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  {
    auto idle = air::LiveSource::Open(fifo, air::LiveSource::Format::kT42, {});
    ASSERT_TRUE(idle) << idle.error();
    std::vector<air::PacketBytes> field;
    EXPECT_TRUE((*idle)->NextField({}, field));
    EXPECT_TRUE(field.empty());
  }  // closed while its reader waits

  auto source = air::LiveSource::Open(fifo, air::LiveSource::Format::kT42, {});
  ASSERT_TRUE(source) << source.error();
  const Packets sent = Numbered(0, 3);
  const int w = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(w, 0);
  WriteAll(w, sent.data(), sent.size() * sizeof(air::PacketBytes));
  close(w);
  Packets got;
  Receive(**source, got);
  EXPECT_TRUE(got == sent);

  auto missing = air::LiveSource::Open(made + "/none", air::LiveSource::Format::kTs, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), made + "/none: cannot open (No such file or directory)");
  auto folder = air::LiveSource::Open(made, air::LiveSource::Format::kT42, {});
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), made + ": is a folder, not a signal");
  std::filesystem::remove_all(made);
}

}  // namespace
