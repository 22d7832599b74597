// The message loop of a program that polls from its idle handler (never done), headless:
// every turn polls the queue, checks the timers, runs the idle handler and compares what
// the main window shows. Each turn moves emulated time by one poll (10 us), so a program
// run for one emulated second takes 100,000 turns.
#include <sstream>

#include <benchmark/benchmark.h>
#include <vcl.h>

#include "pc/testing/virtual_machine.h"
#include "vcl/forms/display.h"

namespace {

// A main window of the size the programs have: a dozen panels, labels and buttons.
class TBenchForm : public TForm {
 public:
  explicit TBenchForm(TComponent* Owner) : TForm(Owner) {
    Caption = "Bench";
    for (int i = 0; i < 12; ++i) {
      TControl* c = i % 3 == 0   ? static_cast<TControl*>(new TPanel(this))
                    : i % 3 == 1 ? static_cast<TControl*>(new TLabel(this))
                                 : static_cast<TControl*>(new TButton(this));
      c->Name = std::string("c").append(std::to_string(i));
      c->Caption = std::string("caption ").append(std::to_string(i));
      c->Parent = this;
    }
    tmUpdate = new TTimer(this);
    tmUpdate->Interval = 500;
    tmUpdate->OnTimer = [this](TObject*) {
      Caption = std::string("Bench ").append(std::to_string(++ticks));
    };
  }
  TTimer* tmUpdate;
  int ticks = 0;
};

void BM_IdleLoopTurn(benchmark::State& state) {
  pc::testing::BareMachine vm;
  std::ostringstream out;
  vcl::UseHeadless(out);
  delete Application;
  Application = new TApplication;
  TBenchForm* form = nullptr;
  Application->CreateForm(__classid(TBenchForm), &form);
  form->Show();
  Application->OnIdle = [](TObject*, bool& Done) { Done = false; };
  for (auto _ : state) Application->HandleMessage();
  state.counters["turns_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  delete Application;
  Application = new TApplication;
}
BENCHMARK(BM_IdleLoopTurn)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
