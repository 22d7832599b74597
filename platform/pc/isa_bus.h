// The ISA bus of the emulated PC: memory windows of cards and sixteen interrupt lines.
// A card maps its window and raises its line; the operating system reads and writes the
// window and connects an interrupt controller. Reading where no card answers gives 0xFF,
// as on a real bus; writing there is lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/published_table.h"

namespace pc {

class IsaWindow {
 public:
  virtual ~IsaWindow() = default;
  virtual uint8_t Read(uint32_t offset) = 0;
  virtual void Write(uint32_t offset, uint8_t value) = 0;
  // Block copies; by default one byte at a time.
  virtual void ReadBlock(uint32_t offset, uint8_t* out, uint32_t count);
  virtual void WriteBlock(uint32_t offset, const uint8_t* in, uint32_t count);
};

// Where a card sits on the bus, as its installation set it.
struct IsaCardPlace {
  uint32_t base = 0;
  uint32_t size = 0;
  int irq = -1;
};

class IsaBus {
 public:
  static constexpr int kIrqLines = 16;

  // Maps `window` at [base, base+size). Throws std::invalid_argument when it overlaps
  // a window already mapped.
  void Map(uint32_t base, uint32_t size, IsaWindow* window);
  // The same for a card installed from the profile section `owner` ("Card2") with the
  // interrupt line `irq`, which the operating system can then look up by its section.
  void MapCard(const std::string& owner, const IsaCardPlace& place, IsaWindow* window);
  void Unmap(IsaWindow* window);
  // The cards installed with MapCard, by their sections, in the order they were mapped.
  std::vector<std::pair<std::string, IsaCardPlace>> Cards();

  // The window that holds [address, address+count) and where `address` lies in it, for a
  // caller that keeps it to reach the window without looking again: it stays good while
  // Layout() says what it said when it was found.
  struct Located {
    IsaWindow* window = nullptr;
    uint32_t offset = 0;
  };
  std::optional<Located> Locate(uint32_t address, uint32_t count) const;
  // Changes whenever a window is mapped or unmapped.
  uint64_t Layout() const { return layout_.load(std::memory_order_acquire); }

  uint8_t Read8(uint32_t address);
  void Write8(uint32_t address, uint8_t value);
  void Read(uint32_t address, uint8_t* out, uint32_t count);
  void Write(uint32_t address, const uint8_t* in, uint32_t count);

  // The interrupt controller gets every raised line (the operating system connects it).
  using Controller = std::function<void(int line)>;
  void SetInterruptController(Controller controller);
  // Raises a line; without a controller the interrupt is lost. Throws for a bad line.
  void RaiseIrq(int line);

 private:
  struct Mapping {
    uint32_t base;
    uint32_t size;
    IsaWindow* window;
    std::string owner;
    int irq;
  };
  // The mapping that holds [address, address+count), if one does (valid while the bus is).
  const Mapping* Find(uint32_t address, uint32_t count) const;
  // Calls whole(window, offset) when one window holds the range, else single(i, window or
  // nullptr, offset) for each byte.
  template <class Whole, class Single>
  void Transfer(uint32_t address, uint32_t count, Whole whole, Single single);

  std::mutex mu_;  // serializes changes; reads of the mappings take no lock
  PublishedTable<Mapping> mappings_;
  std::atomic<uint64_t> layout_{0};
  Controller controller_;
};

}  // namespace pc
