// The kernel proper: IRQL, spin locks, DPCs on the DPC thread, the one-second I/O timer on
// the timer thread, and delays on the emulated clock.
#include <algorithm>
#include <thread>

#include "pc/clock.h"
#include "pc/stand_in_guard.h"
#include "state.h"

namespace nt::detail {
namespace {

constexpr int64_t kTimerPeriod = 1000000;  // the I/O timer ticks every emulated second

// Loops on the DPC thread. It waits under the machine lock until stopping is set or the queue is
// non-empty, then drains the queue after leaving that lock. Once stopping is seen, it drains one
// last time before returning, so DPCs queued before the stop still run.
void RunDpcs(Kernel& k) {
  for (;;) {
    {
      pc::MachineLock lock = pc::LockMachine();
      k.dpc_wake.WaitUntil(lock, pc::kForever, [&] {
        // The predicate reads the queue under dpc_mu because KeInsertQueueDpc pushes under that
        // mutex, not under the machine lock.
        const pc::StandInGuard guard(k.dpc_mu);
        return k.stopping.load() || !k.dpcs.empty();
      });
    }
    RunQueuedDpcs(k);
    if (k.stopping.load()) return;
  }
}

// Takes timer_mu itself, so a caller must not already hold it.
bool AnyTimerStarted(Kernel& k) {
  std::lock_guard<std::mutex> guard(k.timer_mu);
  for (IoTimerRec* t : k.timers)
    if (t->started) return true;
  return false;
}

// Loops on the timer thread. While no timer is started it sleeps on timer_wake. Otherwise it waits
// for the next whole period of the emulated clock and then calls each started timer's routine.
void RunTimers(Kernel& k) {
  for (;;) {
    {
      pc::MachineLock lock = pc::LockMachine();
      if (k.stopping.load()) return;
      if (!AnyTimerStarted(k)) {
        k.timer_wake.Wait(lock);
        continue;
      }
      // Rounds up to the next boundary strictly after now. With now at 2500000 the tick is
      // (2+1)*1000000 = 3000000. With now at exactly 3000000 it is 4000000, so a boundary never
      // fires twice.
      const int64_t tick = (pc::Now() / kTimerPeriod + 1) * kTimerPeriod;
      // A true result means the wait ended because stopping was set.
      if (k.timer_wake.WaitUntil(lock, tick, [&] { return k.stopping.load(); })) return;
      // An early wake, such as IoStartTimer's notify, goes back round and recomputes the tick
      // instead of firing.
      if (pc::Now() < tick) continue;
    }
    // The snapshot is taken under timer_mu so the routines run without it. Routines may start or
    // stop timers themselves.
    std::vector<IoTimerRec*> due;
    {
      std::lock_guard<std::mutex> guard(k.timer_mu);
      for (IoTimerRec* t : k.timers)
        if (t->started) due.push_back(t);
    }
    for (IoTimerRec* t : due) {
      // A timer stopped by an earlier routine of this tick is skipped.
      {
        std::lock_guard<std::mutex> guard(k.timer_mu);
        // Membership is rechecked as well, since IoDeleteDevice can remove the record from
        // k.timers during a tick.
        if (!t->started || std::find(k.timers.begin(), k.timers.end(), t) == k.timers.end())
          continue;
      }
      // Both guards are scoped to one iteration, so each routine runs at DISPATCH_LEVEL as its own
      // driver.
      AtIrql at(DISPATCH_LEVEL);
      CallingDriver calling(t->driver);
      t->routine(t->device, t->context);
      if (CurrentIrql() != DISPATCH_LEVEL) Finding("an I/O timer routine returned at another IRQL");
    }
  }
}

// Notifies under the machine lock, which RunTimers holds from its check until it waits, so the
// wake is not lost in between.
void WakeTimerThread(Kernel& k) {
  pc::MachineLock lock = pc::LockMachine();
  k.timer_wake.NotifyAll();
}

// IoInitializeTimer sets this field. It is null for a device that never had a timer, because
// IoCreateDevice zero-fills the object.
IoTimerRec* TimerOf(PDEVICE_OBJECT device) {
  return reinterpret_cast<IoTimerRec*>(device->Timer);
}

}  // namespace

// dpc_run_mu lets only one caller drain at a time. Each DPC is popped under dpc_mu but runs with
// it released, so a routine may queue DPCs, and those run in this same drain.
void RunQueuedDpcs(Kernel& k) {
  const pc::StandInGuard running(k.dpc_run_mu);
  for (;;) {
    PKDPC dpc;
    PVOID a1, a2;
    {
      const pc::StandInGuard guard(k.dpc_mu);
      if (k.dpcs.empty()) return;
      dpc = k.dpcs.front();
      k.dpcs.pop_front();
      a1 = dpc->SystemArgument1;
      a2 = dpc->SystemArgument2;
      // Clearing Lock after copying the arguments means a reinsertion during the routine gets its
      // own run with new arguments, while this run keeps the old ones.
      dpc->Lock = 0;  // from here on it can be queued again
    }
    AtIrql at(DISPATCH_LEVEL);
    dpc->DeferredRoutine(dpc, dpc->DeferredContext, a1, a2);
    if (CurrentIrql() != DISPATCH_LEVEL) Finding("a DPC routine returned at another IRQL");
  }
}

// Both threads capture k by reference, so StopKernelThreads must run before k goes away.
void StartKernelThreads(Kernel& k) {
  k.dpc_thread = std::make_unique<pc::Thread>("kernel DPC", [&k] { RunDpcs(k); });
  k.timer_thread = std::make_unique<pc::Thread>("kernel I/O timer", [&k] { RunTimers(k); });
}

// Both flags and wakes are set under the machine lock, and only afterwards are the threads'
// objects destroyed.
void StopKernelThreads(Kernel& k) {
  {
    pc::MachineLock lock = pc::LockMachine();
    k.stopping = true;
    k.dpc_wake.NotifyAll();
    k.timer_wake.NotifyAll();
  }
  k.dpc_thread.reset();
  k.timer_thread.reset();
}

}  // namespace nt::detail

using namespace nt::detail;

extern "C" {

NTKERNELAPI KIRQL NTAPI KeGetCurrentIrql(void) {
  return CurrentIrql();
}

// OldIrql is captured before the change. A lower target is reported but still applied.
NTKERNELAPI VOID NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql) {
  *OldIrql = CurrentIrql();
  if (NewIrql < *OldIrql) Finding("KeRaiseIrql to a lower IRQL");
  SetIrql(NewIrql);
}

NTKERNELAPI VOID NTAPI KeLowerIrql(KIRQL NewIrql) {
  if (NewIrql > CurrentIrql()) Finding("KeLowerIrql to a higher IRQL");
  SetIrql(NewIrql);
}

NTKERNELAPI VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock) {
  *SpinLock = 0;
}

// Raises to DISPATCH_LEVEL before spinning. It then retries a compare-exchange from 0 to 1,
// yielding between tries. OldIrql receives the caller's level for KeReleaseSpinLock.
NTKERNELAPI VOID NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql) {
  *OldIrql = CurrentIrql();
  if (*OldIrql > DISPATCH_LEVEL) Finding("KeAcquireSpinLock above DISPATCH_LEVEL");
  SetIrql(DISPATCH_LEVEL);
  for (;;) {
    ULONG_PTR expected = 0;
    if (__atomic_compare_exchange_n(SpinLock, &expected, 1, false, __ATOMIC_ACQUIRE,
                                    __ATOMIC_RELAXED))
      return;
    std::this_thread::yield();
  }
}

NTKERNELAPI VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
  // The lock is released before the IRQL is restored.
  __atomic_store_n(SpinLock, 0, __ATOMIC_RELEASE);
  SetIrql(NewIrql);
}

// Zeroing also clears Lock, so a new DPC counts as not queued.
NTKERNELAPI VOID NTAPI KeInitializeDpc(PKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine,
                                       PVOID DeferredContext) {
  *Dpc = KDPC{};
  Dpc->Type = 19;
  Dpc->DeferredRoutine = DeferredRoutine;
  Dpc->DeferredContext = DeferredContext;
}

// A DPC that is queued already stays queued once: it runs once for all its insertions.
NTKERNELAPI BOOLEAN NTAPI KeInsertQueueDpc(PKDPC Dpc, PVOID SystemArgument1,
                                           PVOID SystemArgument2) {
  Kernel& k = K();
  {
    const pc::StandInGuard guard(k.dpc_mu);
    // A second insertion returns FALSE, and its arguments are dropped.
    if (Dpc->Lock) return FALSE;
    Dpc->Lock = 1;
    Dpc->SystemArgument1 = SystemArgument1;
    Dpc->SystemArgument2 = SystemArgument2;
    k.dpcs.push_back(Dpc);
  }
  // An interrupt being serviced runs it when done.
  if (k.interrupts_in_service.load() > 0) return TRUE;
  // RunDpcs waits on dpc_wake under the machine lock, so notifying under it keeps the wake from
  // being lost.
  pc::MachineLock lock = pc::LockMachine();
  k.dpc_wake.NotifyAll();
  return TRUE;
}

NTKERNELAPI NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                                  PLARGE_INTEGER Interval) {
  (void)WaitMode;
  CheckIrql("KeDelayExecutionThread", PASSIVE_LEVEL);
  if (Alertable) {
    Unsupported("KeDelayExecutionThread", "alertable waits are not supported");
    return STATUS_NOT_SUPPORTED;
  }
  if (Interval->QuadPart > 0) {
    Unsupported("KeDelayExecutionThread", "absolute times are not supported");
    return STATUS_NOT_SUPPORTED;
  }
  // The interval is in 100 ns units and negative for a relative delay. For example, -10000000 (one
  // second) becomes a sleep of 1000000 on the emulated clock.
  pc::Sleep(-Interval->QuadPart / 10);
  return STATUS_SUCCESS;
}

// Initializing again reuses the device's record and keeps its started state, so k.timers holds one
// entry per device.
NTKERNELAPI NTSTATUS NTAPI IoInitializeTimer(PDEVICE_OBJECT DeviceObject,
                                             PIO_TIMER_ROUTINE TimerRoutine, PVOID Context) {
  CheckIrql("IoInitializeTimer", PASSIVE_LEVEL);
  if (ShouldFail("IoInitializeTimer")) return STATUS_INSUFFICIENT_RESOURCES;
  Kernel& k = K();
  std::shared_ptr<DeviceRec> rec;
  {
    std::lock_guard<std::mutex> guard(k.mu);
    for (auto& [key, o] : k.names)
      if (o.kind == NamedObject::Kind::Device && o.device->object == DeviceObject) rec = o.device;
  }
  if (!rec) return STATUS_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(k.timer_mu);
  if (!rec->timer) {
    rec->timer = std::make_unique<IoTimerRec>();
    k.timers.push_back(rec->timer.get());
  }
  rec->timer->device = DeviceObject;
  rec->timer->driver = CurrentDriver();
  rec->timer->routine = TimerRoutine;
  rec->timer->context = Context;
  DeviceObject->Timer = reinterpret_cast<PIO_TIMER>(rec->timer.get());
  return STATUS_SUCCESS;
}

// The first call to the routine comes at the next whole period, up to one second later.
NTKERNELAPI VOID NTAPI IoStartTimer(PDEVICE_OBJECT DeviceObject) {
  CheckIrql("IoStartTimer", DISPATCH_LEVEL);
  IoTimerRec* timer = TimerOf(DeviceObject);
  if (!timer) {
    Finding("IoStartTimer of a device without a timer");
    return;
  }
  Kernel& k = K();
  {
    std::lock_guard<std::mutex> guard(k.timer_mu);
    timer->started = true;
  }
  WakeTimerThread(k);
}

// Stopping only clears the flag. A routine already running finishes, and one snapshotted for the
// current tick is skipped by RunTimers' recheck.
NTKERNELAPI VOID NTAPI IoStopTimer(PDEVICE_OBJECT DeviceObject) {
  CheckIrql("IoStopTimer", DISPATCH_LEVEL);
  IoTimerRec* timer = TimerOf(DeviceObject);
  if (!timer) {
    Finding("IoStopTimer of a device without a timer");
    return;
  }
  std::lock_guard<std::mutex> guard(K().timer_mu);
  timer->started = false;
}

}  // extern "C"
