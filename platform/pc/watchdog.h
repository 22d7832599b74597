// Catches an emulated thread that blocks outside the platform's waits in virtual mode: the
// rest of the emulated world would hang silently. A plain OS thread watches the activity
// counter and aborts, naming the thread, when the running thread has made no platform call
// for too long (VORNAK_WATCHDOG_SECONDS, default 30, 0 turns it off).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pc::detail {

class Scheduler;

class Watchdog {
 public:
  Watchdog(Scheduler& scheduler, double seconds);
  ~Watchdog();

  // The limit from the environment; 0 when switched off.
  static double SecondsFromEnvironment();

 private:
  void Run();

  Scheduler& scheduler_;
  const double seconds_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pc::detail
