#include "pc/folder_listings.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pc {
namespace {

// Set in a child the process forked: it must leave the notices to its parent.
std::atomic<bool> g_forked{false};

// At most this many folders are remembered; the one asked about least lately makes room.
constexpr size_t kMostFolders = 8;

constexpr uint32_t kEntryAdded = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kEntryGone = IN_DELETE | IN_MOVED_FROM;
// The folder itself went away, or its notices did: what it held is no longer known.
constexpr uint32_t kListingLost = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// The longest notice the kernel hands over.
constexpr size_t kLongestNotice = sizeof(inotify_event) + NAME_MAX + 1;

// Folders on these file systems hear of every change whoever makes it. A shared folder
// changed from another machine would say nothing: its listing is read each time.
bool HearsEveryChange(int dir) {
  struct statfs info;
  if (::fstatfs(dir, &info) != 0) return false;
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// The name as every case of it is kept: each byte folded as the C library folds it.
std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct Listing {
  std::string folder;
  struct stat identity;
  int watch = -1;
  uint64_t lastAsked = 0;
  // The entries by their folded names.
  std::unordered_map<std::string, std::vector<std::string>> names;
  // The name the folder's latest notice moved in, if it moved one in.
  std::string movedIn;

  void Add(const std::string& name) {
    std::vector<std::string>& same = names[Folded(name)];
    if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
  }
  void Remove(const std::string& name) {
    const auto it = names.find(Folded(name));
    if (it == names.end()) return;
    std::erase(it->second, name);
    if (it->second.empty()) names.erase(it);
  }
};

class Listings {
 public:
  static Listings& Get() {
    // Never destroyed: threads may still look up files while the program ends.
    static Listings* const listings = new Listings;
    return *listings;
  }

  // The exchange of `a` and `b` this process is about to make in `folder` (ExpectExchange).
  void Expect(const std::string& folder, const std::string& a, const std::string& b) {
    std::lock_guard<std::mutex> lock(mutex_);
    exchange_ = {folder, a, b};
  }

  // `known`: only from a listing already remembered, and the name itself when it is listed
  // as given (whatever other cases of it there are).
  std::optional<std::string> Find(const std::string& folder, const std::string& name, bool known) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Listening()) return std::nullopt;
    if (known && !Remembers(folder)) return std::nullopt;
    TakeNotices();
    const std::string path = folder.empty() ? "." : folder;
    struct stat identity;
    if (::stat(path.c_str(), &identity) != 0 || !S_ISDIR(identity.st_mode)) return std::nullopt;
    if (std::find(deaf_.begin(), deaf_.end(), identity.st_dev) != deaf_.end()) return std::nullopt;
    Listing* listing = Known(folder, identity);
    if (!listing && !known) listing = Read(folder, path, identity);
    if (!listing) return std::nullopt;
    listing->lastAsked = ++asked_;
    const auto it = listing->names.find(Folded(name));
    if (it == listing->names.end()) return "";
    if (known && std::find(it->second.begin(), it->second.end(), name) != it->second.end())
      return name;
    if (it->second.size() != 1) return std::nullopt;
    return it->second.front();
  }

 private:
  bool Listening() {
    if (!triedToListen_) {
      triedToListen_ = true;
      notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ::pthread_atfork(nullptr, nullptr, [] { g_forked.store(true, std::memory_order_relaxed); });
    }
    // A forked child shares the notices: taking any would keep them from the parent.
    return notices_ >= 0 && !g_forked.load(std::memory_order_relaxed);
  }

  // Brings every listing up to date with the changes made so far, by anybody.
  void TakeNotices() {
    ReadNotices();
    // An exchange said of and not heard was made where no listing listens, or is still to
    // be made: a look tells its notices from two renames.
    exchange_ = {};
  }

  void ReadNotices() {
    alignas(inotify_event) char buffer[16 * kLongestNotice];
    for (;;) {
      const ssize_t got = ::read(notices_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // Nothing more to hear; anything else and the listings may have missed a change.
        if (got < 0 && errno != EAGAIN) ForgetAll();
        return;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
        Apply(*notice);
        at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
      }
      // Room was left for another notice: there was none waiting.
      if (static_cast<size_t>(got) + kLongestNotice <= sizeof buffer) return;
    }
  }

  void Apply(const inotify_event& notice) {
    if (notice.mask & IN_Q_OVERFLOW) {
      ForgetAll();
      return;
    }
    const std::string name = notice.len > 0 ? std::string(notice.name) : std::string();
    for (size_t i = 0; i < listings_.size();) {
      Listing& listing = listings_[i];
      if (listing.watch != notice.wd) {
        ++i;
      } else if (notice.mask & kListingLost) {
        Forget(i);
      } else {
        if (notice.mask & kEntryAdded) listing.Add(name);
        if ((notice.mask & kEntryGone) && !StillStands(listing, notice.mask, name))
          listing.Remove(name);
        listing.movedIn = notice.mask & IN_MOVED_TO ? name : std::string();
        ++i;
      }
    }
  }

  // Whether the entry a notice says went away is there all the same: two names exchanged
  // in one step are told as two moves, the second moving away the name the first moved in,
  // and only the folder can tell that from two renames, unless this process made the
  // exchange and said so. Other notices need no look.
  bool StillStands(const Listing& listing, uint32_t mask, const std::string& name) {
    if (!(mask & IN_MOVED_FROM) || name != listing.movedIn) return false;
    if (exchange_.folder == listing.folder && (exchange_.a == name || exchange_.b == name)) {
      exchange_ = {};
      return true;
    }
    const std::string path = (listing.folder.empty() ? "." : listing.folder) + "/" + name;
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
  }

  bool Remembers(const std::string& folder) const {
    return std::any_of(listings_.begin(), listings_.end(),
                       [&](const Listing& listing) { return listing.folder == folder; });
  }

  // The listing of `folder`, when it is remembered and the folder is still the one it lists.
  Listing* Known(const std::string& folder, const struct stat& identity) {
    for (size_t i = 0; i < listings_.size(); ++i) {
      if (listings_[i].folder != folder) continue;
      if (SameFolder(listings_[i].identity, identity)) return &listings_[i];
      Forget(i);
      return nullptr;
    }
    return nullptr;
  }

  // Reads the folder and listens to its changes; nothing when it cannot be.
  Listing* Read(const std::string& folder, const std::string& path, const struct stat& identity) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return nullptr;
    struct stat opened;
    if (::fstat(dir, &opened) != 0 || !SameFolder(opened, identity)) {
      ::close(dir);
      return nullptr;
    }
    if (!HearsEveryChange(dir)) {
      deaf_.push_back(identity.st_dev);
      ::close(dir);
      return nullptr;
    }
    // Listening through the open folder: the path may name another folder by now.
    const int watch =
        ::inotify_add_watch(notices_, ("/proc/self/fd/" + std::to_string(dir)).c_str(),
                            kEntryAdded | kEntryGone | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    DIR* entries = watch < 0 ? nullptr : ::fdopendir(dir);
    if (!entries) {
      ::close(dir);
      if (watch >= 0) Unwatch(watch);
      return nullptr;
    }
    if (listings_.size() == kMostFolders) {
      Forget(std::min_element(
                 listings_.begin(), listings_.end(),
                 [](const Listing& a, const Listing& b) { return a.lastAsked < b.lastAsked; }) -
             listings_.begin());
    }
    // Changes made from here on are heard as well: hearing one the listing already shows
    // changes nothing.
    Listing listing;
    listing.folder = folder;
    listing.identity = identity;
    listing.watch = watch;
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") listing.Add(name);
    }
    ::closedir(entries);
    listings_.push_back(std::move(listing));
    return &listings_.back();
  }

  // Stops listening to the watch unless another listing (the same folder by another path)
  // still uses it.
  void Unwatch(int watch) {
    for (const Listing& listing : listings_)
      if (listing.watch == watch) return;
    ::inotify_rm_watch(notices_, watch);
  }

  void Forget(size_t index) {
    const int watch = listings_[index].watch;
    listings_.erase(listings_.begin() + static_cast<std::ptrdiff_t>(index));
    Unwatch(watch);
  }

  void ForgetAll() {
    while (!listings_.empty()) Forget(listings_.size() - 1);
  }

  std::mutex mutex_;
  // The exchange this process is making, or made and has not heard of yet.
  struct {
    std::string folder, a, b;
  } exchange_;
  bool triedToListen_ = false;
  int notices_ = -1;
  uint64_t asked_ = 0;
  std::vector<Listing> listings_;
  std::vector<dev_t> deaf_;  // devices whose folders are read each time
};

}  // namespace

std::optional<std::string> ListedEntryInAnyCase(const std::string& folder,
                                                const std::string& name) {
  return Listings::Get().Find(folder, name, false);
}

std::optional<std::string> KnownEntryInAnyCase(const std::string& folder, const std::string& name) {
  return Listings::Get().Find(folder, name, true);
}

void ExpectExchange(const std::string& folder, const std::string& a, const std::string& b) {
  Listings::Get().Expect(folder, a, b);
}

}  // namespace pc
