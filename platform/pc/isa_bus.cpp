/*
 * Routes the emulated ISA bus's byte reads and writes to the card windows mapped on it, and hands
 * each raised interrupt line to the connected controller. Changes to the window table are made
 * under mu_ and each one bumps layout_, so a caller that kept a Located result can tell when it is
 * stale. Lookups read the published table without taking the lock. A range that lies wholly in one
 * window goes to that window's block calls; any other range is looked up byte by byte.
 */
#include "pc/isa_bus.h"

#include <stdexcept>
#include <string>

namespace pc {

void IsaWindow::ReadBlock(uint32_t offset, uint8_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = Read(offset + i);
}

void IsaWindow::WriteBlock(uint32_t offset, const uint8_t* in, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Write(offset + i, in[i]);
}

// An empty owner keeps the window out of Cards().
void IsaBus::Map(uint32_t base, uint32_t size, IsaWindow* window) {
  MapCard("", {base, size, -1}, window);
}

void IsaBus::MapCard(const std::string& owner, const IsaCardPlace& place, IsaWindow* window) {
  std::lock_guard<std::mutex> guard(mu_);
  // Half-open ranges overlap when each starts before the other ends: [0x1000,0x1100) and
  // [0x10F0,0x1110) give 0x1000 < 0x1110 and 0x10F0 < 0x1100.
  for (const auto& m : mappings_.Read())
    if (place.base < m.base + m.size && m.base < place.base + place.size)
      throw std::invalid_argument("ISA memory window at " + std::to_string(place.base) +
                                  " overlaps the one at " + std::to_string(m.base));
  mappings_.Update([&](std::vector<Mapping>& table) {
    table.push_back({place.base, place.size, window, owner, place.irq});
  });
  // The release here pairs with the acquire in Layout(), so a reader that sees the new count also
  // sees the new table.
  layout_.fetch_add(1, std::memory_order_release);
}

std::vector<std::pair<std::string, IsaCardPlace>> IsaBus::Cards() {
  std::lock_guard<std::mutex> guard(mu_);
  std::vector<std::pair<std::string, IsaCardPlace>> cards;
  for (const auto& m : mappings_.Read())
    if (!m.owner.empty()) cards.push_back({m.owner, {m.base, m.size, m.irq}});
  return cards;
}

void IsaBus::Unmap(IsaWindow* window) {
  std::lock_guard<std::mutex> guard(mu_);
  mappings_.Update([&](std::vector<Mapping>& table) {
    // This removes every mapping of the window; an unmapped window leaves the table as it was, yet
    // the layout count still changes.
    std::erase_if(table, [&](const Mapping& m) { return m.window == window; });
  });
  layout_.fetch_add(1, std::memory_order_release);
}

const IsaBus::Mapping* IsaBus::Find(uint32_t address, uint32_t count) const {
  // The end is summed in 64 bits so that address+count near 4 GiB cannot wrap around.
  for (const auto& m : mappings_.Read())
    if (address >= m.base && uint64_t{address} + count <= uint64_t{m.base} + m.size) return &m;
  return nullptr;
}

std::optional<IsaBus::Located> IsaBus::Locate(uint32_t address, uint32_t count) const {
  const Mapping* m = Find(address, count);
  if (!m) return std::nullopt;
  return Located{m->window, address - m->base};
}

// A register at a time is how drivers mostly talk to a card: straight to its window.
uint8_t IsaBus::Read8(uint32_t address) {
  const Mapping* m = Find(address, 1);
  return m ? m->window->Read(address - m->base) : 0xFF;
}

void IsaBus::Write8(uint32_t address, uint8_t value) {
  if (const Mapping* m = Find(address, 1)) m->window->Write(address - m->base, value);
}

template <class Whole, class Single>
void IsaBus::Transfer(uint32_t address, uint32_t count, Whole whole, Single single) {
  if (const Mapping* m = Find(address, count)) {
    whole(m->window, address - m->base);
    return;
  }
  // Not wholly inside one window: byte by byte, some bytes perhaps where nothing answers.
  for (uint32_t i = 0; i < count; ++i) {
    const Mapping* m = Find(address + i, 1);
    // With no window, the offset is the bare address, and single ignores it.
    single(i, m ? m->window : nullptr, address + i - (m ? m->base : 0));
  }
}

void IsaBus::Read(uint32_t address, uint8_t* out, uint32_t count) {
  Transfer(
      address, count,
      [&](IsaWindow* window, uint32_t offset) { window->ReadBlock(offset, out, count); },
      [&](uint32_t i, IsaWindow* window, uint32_t offset) {
        out[i] = window ? window->Read(offset) : 0xFF;
      });
}

void IsaBus::Write(uint32_t address, const uint8_t* in, uint32_t count) {
  Transfer(
      address, count,
      [&](IsaWindow* window, uint32_t offset) { window->WriteBlock(offset, in, count); },
      [&](uint32_t i, IsaWindow* window, uint32_t offset) {
        if (window) window->Write(offset, in[i]);
      });
}

void IsaBus::SetInterruptController(Controller controller) {
  std::lock_guard<std::mutex> guard(mu_);
  controller_ = std::move(controller);
}

void IsaBus::RaiseIrq(int line) {
  if (line < 0 || line >= kIrqLines)
    throw std::invalid_argument("no ISA interrupt line " + std::to_string(line));
  // The controller is copied under the lock and called outside it, so a controller that raises
  // lines or reconnects itself does not block on mu_.
  Controller controller;
  {
    std::lock_guard<std::mutex> guard(mu_);
    controller = controller_;
  }
  if (controller) controller(line);
}

}  // namespace pc
