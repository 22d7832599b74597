// The least the file system takes for the page files a run of the capture program
// replaced: a watch on the output folder counts the pending files the program makes, and
// the same number of page files is then replaced in a folder beside it with the fewest
// plain system calls that keep a reader from ever seeing a page half written (make the
// pending file, write it, close it, exchange it with the page file, delete the old one),
// over files of the sizes the program left. What the program cannot spend less on.
#ifndef BENCH_FILE_FLOOR_H
#define BENCH_FILE_FLOOR_H

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "parity_floor.h"

namespace benchfloor {

// Counts the pending files ("~..." names) made in a folder while it lives.
class PendingFileCount {
 public:
  explicit PendingFileCount(const std::string& folder)
      : notices_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (notices_ >= 0) inotify_add_watch(notices_, folder.c_str(), IN_CREATE);
  }
  ~PendingFileCount() {
    if (notices_ >= 0) close(notices_);
  }
  PendingFileCount(const PendingFileCount&) = delete;
  PendingFileCount& operator=(const PendingFileCount&) = delete;

  // The pending files made so far; -1 when the count is not known (the watch failed, or
  // more was made than the kernel queues).
  int Taken() {
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    if (notices_ < 0) return -1;
    for (ssize_t got; (got = read(notices_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
        if (notice->mask & IN_Q_OVERFLOW) lost_ = true;
        if (notice->len > 0 && notice->name[0] == '~') ++count_;
        at += ssize_t(sizeof(inotify_event) + notice->len);
      }
    }
    return lost_ ? -1 : count_;
  }

 private:
  int notices_;
  int count_ = 0;
  bool lost_ = false;
};

// Processor seconds of `replacements` page files replaced in plain system calls in
// `scratch` (made here, on the same file system as `pages`), over files of the sizes of
// the page files in `pages`, in turn. -1 when it could not be measured.
inline double FileSystemFloor(const std::string& pages, const std::string& scratch,
                              int replacements) {
  std::vector<std::pair<std::string, size_t>> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(pages, error))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '~')
      files.emplace_back(entry.path().filename().string(), size_t(entry.file_size()));
  if (files.empty() || replacements <= 0 || !std::filesystem::create_directory(scratch, error))
    return -1;
  const int dir = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  std::string text(4096, 'x');
  bool failed = false;
  auto write_file = [&](const std::string& name, size_t size, int flags) {
    if (text.size() < size) text.resize(size, 'x');
    const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    failed |= fd < 0 || write(fd, text.data(), size) != ssize_t(size);
    if (fd >= 0) close(fd);
  };
  for (const auto& [name, size] : files) write_file(name, size, O_TRUNC);
  const double from = ProcessSeconds();
  for (int i = 0; i < replacements && !failed; ++i) {
    const auto& [name, size] = files[size_t(i) % files.size()];
    const std::string pending = "~" + name + ".tmp";
    write_file(pending, size, O_EXCL);
    failed |= renameat2(dir, pending.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0 ||
              unlinkat(dir, pending.c_str(), 0) != 0;
  }
  const double seconds = ProcessSeconds() - from;
  close(dir);
  std::filesystem::remove_all(scratch, error);
  return failed ? -1 : seconds;
}

}  // namespace benchfloor

#endif
