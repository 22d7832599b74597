#include "vcl/forms/interrupts.h"

#include <signal.h>

#include <atomic>

namespace vcl {
namespace {

std::atomic<int> g_interrupts{0};
std::atomic<bool> g_taken{false};
std::atomic<bool> g_caught{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Runs in the signal's context: only lock-free atomics and async-signal-safe calls.
void OnInterrupt(int signal_number) {
  if (g_interrupts.fetch_add(1) == 0) return;
  // The second one: as if no handler had been there.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// A closed output (the reader of a pipe gone): the program closes as on the first
// interrupt, and what it still writes there is lost, so the signal that every such write
// raises again neither counts as a second interrupt nor ends the program.
void OnOutputClosed(int) {
  int none = 0;
  g_interrupts.compare_exchange_strong(none, 1);
}

void Catch(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void CatchInterrupts() {
  if (g_caught.exchange(true)) return;
  Catch(SIGINT, OnInterrupt);
  Catch(SIGTERM, OnInterrupt);
  // The terminal closed: as SIGTERM.
  Catch(SIGHUP, OnInterrupt);
  Catch(SIGPIPE, OnOutputClosed);
}

bool InterruptsCaught() {
  return g_caught.load();
}

bool TakeInterrupt() {
  return g_interrupts.load() > 0 && !g_taken.exchange(true);
}

}  // namespace vcl
