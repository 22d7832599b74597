// A small table read on every register access and changed a few times in a machine's
// life (when a window is mapped or unmapped). Readers take the current version without
// a lock; a writer, under a lock of its own, publishes a new version. Old versions stay
// until the table goes, so a reader never holds a version that was freed.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace pc {

template <class Entry>
class PublishedTable {
 public:
  PublishedTable() : current_(versions_.emplace_back(std::make_unique<Table>()).get()) {}
  PublishedTable(const PublishedTable&) = delete;
  PublishedTable& operator=(const PublishedTable&) = delete;

  using Table = std::vector<Entry>;

  // The version in force; it stays valid as long as the table does.
  const Table& Read() const { return *current_.load(std::memory_order_acquire); }

  // Publishes a changed copy of the current version. The caller serializes writers.
  template <class Change>
  void Update(Change change) {
    auto next = std::make_unique<Table>(Read());
    change(*next);
    current_.store(next.get(), std::memory_order_release);
    versions_.push_back(std::move(next));
  }

 private:
  std::vector<std::unique_ptr<Table>> versions_;  // writers only
  std::atomic<const Table*> current_;
};

}  // namespace pc
