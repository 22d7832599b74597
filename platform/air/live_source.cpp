/*
 * Reads a live teletext signal on a reader thread and hands it to the broadcast side one field at
 * a time. The reader waits in poll on the input and an eventfd. Raw input is cut into 42-byte
 * packets; a transport stream goes through the demultiplexer, whose callback delivers each
 * teletext line. Both paths end in Arrived, which queues the packet in waiting_ under mu_.
 * NextField drains that queue and signals changed_, which lets a reader held back by a full queue
 * go on; the destructor stops the reader through stop_ and the eventfd before it closes either
 * descriptor.
 */
#include "air/live_source.h"

#include "air/air_trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace air {
namespace {

// One read takes at most this many bytes; a 42-byte packet split across two reads is joined in
// partial_.
constexpr size_t kReadSize = 16 * 1024;

}  // namespace

// Standard input is duplicated and any other path is opened non-blocking; a path that fstat fails
// on, or a directory, is closed and refused before a source is built.
Result<std::unique_ptr<LiveSource>> LiveSource::Open(const std::string& path, Format format,
                                                     std::optional<uint16_t> pid) {
  using R = Result<std::unique_ptr<LiveSource>>;
  int fd = -1;
  if (path == "-") {
    // A copy of standard input, so that closing it leaves the program's own alone.
    fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return R::Fail("standard input is not open");
  } else {
    // Without O_NONBLOCK, opening a pipe would wait here for its writer.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return R::Fail(path + ": cannot open (" + std::strerror(errno) + ")");
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      return R::Fail(path + ": is a folder, not a signal");
    }
  }
  return std::make_unique<LiveSource>(fd, path == "-" ? "standard input" : path, format, pid);
}

// The eventfd exists and demux_ is set before the reader thread starts, because Read uses both at
// once. The demultiplexer's callbacks run on the reader thread, inside Feed.
LiveSource::LiveSource(int fd, std::string name, Format format, std::optional<uint16_t> pid)
    : name_(std::move(name)), format_(format), fd_(fd), wake_(eventfd(0, EFD_CLOEXEC)) {
  if (wake_ < 0) {  // without it the reader could not be stopped
    std::perror("Air: live source");
    std::abort();
  }
  if (format_ == Format::kTs) {
    TsDemux::Output output;
    output.pes = [this](TeletextPes&& pes) {
      for (const TeletextLine& line : pes.lines) Arrived(line.bytes);
    };
    output.chosen = [this](uint16_t chosen, const std::string& why) {
      std::fprintf(stderr, "Air: %s: teletext PID 0x%X, %s\n", name_.c_str(), unsigned(chosen),
                   why.c_str());
    };
    demux_ = std::make_unique<TsDemux>(name_, pid, std::move(output));
  }
  reader_ = std::thread([this] { Read(); });
}

// The notify wakes a reader waiting for queue space and the eventfd wakes one blocked in poll. The
// join comes before either descriptor is closed, so the reader never touches a closed descriptor.
LiveSource::~LiveSource() {
  {
    std::lock_guard<std::mutex> guard(mu_);
    stop_ = true;
  }
  changed_.notify_all();
  const uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) std::perror("Air: live source");
  reader_.join();
  const Counts c = counts();
  Trace("%s: %" PRIu64 " packets arrived, %" PRIu64 " sent; %" PRIu64
        " fields with teletext, %" PRIu64 " without%s",
        name_.c_str(), c.packets, c.sent, c.fieldsWithData, c.fieldsWithout,
        c.ended ? "; the input ended" : "");
  if (format_ == Format::kTs) Trace("%s: %s", name_.c_str(), Describe(tsCounts()).c_str());
  close(wake_);
  close(fd_);
}

// Loops until stopped, at end of input or on a read error. Every exit except a stop goes through
// Ended.
void LiveSource::Read() {
  std::vector<uint8_t> buffer(kReadSize);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Backpressure: while kWaitingLimit packets wait, nothing is read until NextField takes some
      // and notifies.
      changed_.wait(lock, [this] { return stop_ || waiting_.size() < kWaitingLimit; });
      if (stop_) return;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The stop signal is checked before reading, so it wins even when input is ready too.
    if (fds[1].revents) return;  // stopping
    // A read of 0 bytes is end of input, for a pipe when its writer has closed. EAGAIN from the
    // non-blocking descriptor just goes back to poll.
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n > 0) {
      Take(buffer.data(), size_t(n));
    } else if (n == 0) {
      break;
    } else if (errno == EOVERFLOW) {  // a DVB device whose buffer overran: read on
      std::lock_guard<std::mutex> guard(mu_);
      ++counts_.overflows;
      Trace("%s: the device lost data before it was read", name_.c_str());
    } else if (errno != EAGAIN && errno != EINTR) {
      std::fprintf(stderr, "Air: %s: %s; taken as the end of the signal\n", name_.c_str(),
                   std::strerror(errno));
      break;
    }
  }
  Ended();
}

// Bytes are counted before any split. Raw input keeps its remainder: 100 bytes with an empty
// partial_ give two packets (84 bytes), and 16 bytes wait for the next read.
void LiveSource::Take(const uint8_t* data, size_t size) {
  {
    std::lock_guard<std::mutex> guard(mu_);
    counts_.bytes += size;
  }
  if (demux_) {
    demux_->Feed(data, size);
    std::lock_guard<std::mutex> guard(mu_);
    tsCounts_ = demux_->counts();
    return;
  }
  partial_.insert(partial_.end(), data, data + size);
  size_t at = 0;
  for (; partial_.size() - at >= sizeof(PacketBytes); at += sizeof(PacketBytes)) {
    PacketBytes packet;
    std::memcpy(packet.data(), partial_.data() + at, packet.size());
    Arrived(packet);
  }
  partial_.erase(partial_.begin(), partial_.begin() + ptrdiff_t(at));
}

// The notify also wakes WaitForArrival callers, which watch counts_.packets.
void LiveSource::Arrived(const PacketBytes& packet) {
  {
    std::lock_guard<std::mutex> guard(mu_);
    waiting_.push_back(packet);
    ++counts_.packets;
  }
  changed_.notify_all();
}

// Finish may still deliver packets through Arrived. Setting ended lets NextField return false once
// the queue is empty.
void LiveSource::Ended() {
  if (demux_) demux_->Finish();
  if (!partial_.empty())
    std::fprintf(stderr, "Air: %s: last %zu bytes are not a whole packet, dropped\n", name_.c_str(),
                 partial_.size());
  {
    std::lock_guard<std::mutex> guard(mu_);
    if (demux_) tsCounts_ = demux_->counts();
    counts_.ended = true;
  }
  Trace("%s: the input has ended", name_.c_str());
  changed_.notify_all();
}

// With nothing waiting and input still open, the field goes out empty and true is returned. False
// comes only after the end, once every packet has been sent.
bool LiveSource::NextField(const FieldTime&, std::vector<PacketBytes>& out) {
  std::lock_guard<std::mutex> guard(mu_);
  if (waiting_.empty()) {
    if (counts_.ended) return false;
    ++counts_.fieldsWithout;
    ++pause_;
    if (flowing_)
      Trace("%s: nothing waits after %" PRIu64 " packets; fields go out without teletext",
            name_.c_str(), counts_.sent);
    flowing_ = false;
    return true;
  }
  // Initially flowing_ is false and pause_ is 0, so the first packets after start are not traced
  // as a resumption.
  if (!flowing_ && pause_ > 0)
    Trace("%s: packets again after %" PRIu64 " fields without teletext", name_.c_str(), pause_);
  flowing_ = true;
  pause_ = 0;
  for (int i = 0; i < kPacketsPerField && !waiting_.empty(); ++i) {
    out.push_back(waiting_.front());
    waiting_.pop_front();
    ++counts_.sent;
  }
  ++counts_.fieldsWithData;
  // Taking packets may free queue space the reader is waiting for.
  changed_.notify_all();
  return true;
}

LiveSource::Counts LiveSource::counts() const {
  std::lock_guard<std::mutex> guard(mu_);
  return counts_;
}

TsCounts LiveSource::tsCounts() const {
  std::lock_guard<std::mutex> guard(mu_);
  return tsCounts_;
}

bool LiveSource::WaitForArrival(uint64_t packets, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Returns false both on timeout and when the input ended short of `packets`.
  changed_.wait_for(lock, limit, [&] { return counts_.packets >= packets || counts_.ended; });
  return counts_.packets >= packets;
}

}  // namespace air
