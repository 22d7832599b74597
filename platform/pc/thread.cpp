#include "pc/thread.h"

#include <atomic>

#include "pc/machine.h"
#include "pc/scheduler.h"
#include "pc/thread_local_value.h"

namespace pc {
namespace {

// The scheduler of the machine `rec` belongs to, or nullptr when that machine is gone.
detail::Scheduler* OwnerOf(const detail::ThreadRec& rec) {
  Machine* machine = Machine::Running();
  if (!machine || machine->scheduler().generation() != rec.generation) return nullptr;
  return &machine->scheduler();
}

}  // namespace

Thread::Thread(std::string name, std::function<void()> body, Start start)
    : rec_(Machine::Get().scheduler().Spawn(std::move(name), std::move(body),
                                            start == Start::Suspended)) {}

Thread::~Thread() {
  std::thread os;
  if (detail::Scheduler* scheduler = OwnerOf(*rec_)) {
    if (scheduler->Current() == rec_.get()) {
      // Destroyed by its own body (a thread that frees itself as it ends): it cannot wait
      // for its own end, so it is left to end on its own; the machine frees it.
      MachineLock lock(scheduler->mutex());
      if (rec_->os.joinable()) rec_->os.detach();
      return;
    }
    scheduler->Discard(*rec_);
    scheduler->Join(*rec_, kForever);
    scheduler->ReleaseFiber(*rec_);
    MachineLock lock(scheduler->mutex());
    os = std::move(rec_->os);
  }
  if (os.joinable()) os.join();
}

void Thread::Resume() {
  if (detail::Scheduler* scheduler = OwnerOf(*rec_)) scheduler->Resume(*rec_);
}

bool Thread::Join(int64_t deadline) {
  detail::Scheduler* scheduler = OwnerOf(*rec_);
  return scheduler ? scheduler->Join(*rec_, deadline) : true;
}

bool Thread::Ended() const {
  detail::Scheduler* scheduler = OwnerOf(*rec_);
  if (!scheduler) return true;
  MachineLock lock(scheduler->mutex());
  return rec_->state == detail::ThreadRec::State::Ended;
}

uint32_t Thread::Id() const { return rec_->id; }

const std::string& Thread::Name() const { return rec_->name; }

uint32_t CurrentThreadId() { return Machine::Get().scheduler().Current()->id; }

std::string CurrentThreadName() { return Machine::Get().scheduler().Current()->name; }

bool ThreadAlive(uint32_t id) { return Machine::Get().scheduler().Alive(id); }

bool ThreadAliveLocked(uint32_t id) { return Machine::Get().scheduler().AliveLocked(id); }

}  // namespace pc

namespace pc::detail {

size_t NewThreadLocalKey() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

std::shared_ptr<void>& CurrentThreadLocalSlot(size_t key) {
  // Only the thread itself touches its slots.
  ThreadRec* rec = Machine::Get().scheduler().Current();
  if (rec->locals.size() <= key) rec->locals.resize(key + 1);
  return rec->locals[key];
}

}  // namespace pc::detail
