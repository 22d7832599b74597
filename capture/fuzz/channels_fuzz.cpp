// Fuzz target for the channel table: any file, read into both plans and moved through as
// the tuner dialog does. Every channel a plan holds must be usable: names given, limits
// and frequency finite and positive; every selection must leave a channel of the plan
// current, or none in an empty plan.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "channelscol.h"
#include "pc/testing/virtual_machine.h"

namespace {

void CheckCurrent(TChannels& channels) {
  const int count = channels.Count();
  if (count == 0) {
    if (channels.FIndex != -1 && channels.FIndex != 0) std::abort();
    if (!channels.GetBand().empty() || channels.Frequency() != 0) std::abort();
    return;
  }
  if (channels.FIndex < 0 || channels.FIndex >= count) std::abort();
  if (channels.GetBand().empty() || channels.GetChannel().empty()) std::abort();
  for (Extended value : {channels.Frequency(), channels.LowLimit(), channels.HighLimit()})
    if (!std::isfinite(value) || value <= 0) std::abort();
}

void CheckPlan(TChannels& channels) {
  const int count = channels.Count();
  for (int i = 0; i < count; ++i) {
    channels.SetIndex(i);
    CheckCurrent(channels);
  }
  const std::unique_ptr<TMyStringList> bands(channels.BandList());
  if (bands->Count > count) std::abort();
  for (int i = 0; i < bands->Count; ++i) {
    channels.SelectBand(bands->Strings[i]);
    if (channels.GetBand() != bands->Strings[i]) std::abort();
  }
  const std::unique_ptr<TMyStringList> names(channels.ChannelList());
  if (names->Count > count) std::abort();
  for (Extended mhz : {-1.0, 0.0, 49.75, 615.25, 1e6}) {
    channels.SelectNearest(mhz);
    CheckCurrent(channels);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::testing::VirtualMachine vm;
  const std::string path = vm.Path("channels.dta");
  pc::testing::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  TChannels channels(path);
  CheckPlan(channels);
  channels.SetOirt(true);
  CheckPlan(channels);
  return 0;
}
