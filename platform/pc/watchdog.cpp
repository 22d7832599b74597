/*
 * A background thread samples the scheduler's running thread and activity counter every step and
 * aborts when both stay unchanged for seconds_. The destructor sets stop_ under mu_, wakes the
 * thread and joins it.
 */
#include "pc/watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "pc/fatal.h"
#include "pc/scheduler.h"

namespace pc::detail {

double Watchdog::SecondsFromEnvironment() {
  const char* text = std::getenv("VORNAK_WATCHDOG_SECONDS");
  // An unset or empty variable gives 30. Trailing text such as "30s", or a negative number, stops
  // the program with a message.
  if (!text || !*text) return 30;
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  if (*end != '\0' || seconds < 0)
    Stop("VORNAK_WATCHDOG_SECONDS must be a number of seconds, not \"" + std::string(text) + "\"");
  return seconds;
}

Watchdog::Watchdog(Scheduler& scheduler, double seconds)
    : scheduler_(scheduler), seconds_(seconds), thread_([this] { Run(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> guard(mu_);
    // stop_ is set under mu_, so Run cannot check it and then miss the notify.
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Watchdog::Run() {
  using Clock = std::chrono::steady_clock;
  const auto limit = std::chrono::duration<double>(seconds_);
  const auto step = std::chrono::duration_cast<Clock::duration>(
      std::min<std::chrono::duration<double>>(limit / 4, std::chrono::milliseconds(500)));
  const ThreadRec* last_thread = nullptr;
  uint64_t last_activity = scheduler_.Activity();
  auto since = Clock::now();
  std::unique_lock<std::mutex> lock(mu_);
  while (!cv_.wait_for(lock, step, [this] { return stop_; })) {
    const ThreadRec* running = scheduler_.Running();
    const uint64_t activity = scheduler_.Activity();
    // Any change restarts the count, and so does having no running thread, so only a thread that
    // holds the machine is timed.
    if (running != last_thread || activity != last_activity || !running) {
      last_thread = running;
      last_activity = activity;
      since = Clock::now();
      continue;
    }
    const double idle = std::chrono::duration<double>(Clock::now() - since).count();
    if (idle >= seconds_) {
      char text[64];
      std::snprintf(text, sizeof text, "%.0f", idle);
      Fatal("emulated thread '" + running->name + "' has run " + text +
            " s without a platform call: it may block only in the platform's own waits");
    }
  }
}

}  // namespace pc::detail
