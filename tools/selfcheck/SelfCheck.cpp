// Prints what the base library finds out about the machine: processor vendor and features, processor
// count and language number. Exits 0.
#include <cstdio>
#include <string>

#include "code_shared/base/CBaseSingleton.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CBaseTimer.h"

namespace {

// Joins the names of the set bits in table order. The eleven flags do not fit one uint8_t, so
// second tells which of the two feature bytes a bit belongs to; a new entry needs the right one,
// or it tests an unrelated bit.
std::string FeatureNames(const CBaseSystemInfo& info) {
  struct Name {
    bool second;
    uint8_t bit;
    const char* name;
  } names[] = {
      {false, CBaseSystemInfo::kFeatureFpu, "FPU"},
      {false, CBaseSystemInfo::kFeatureTsc, "TSC"},
      {false, CBaseSystemInfo::kFeatureMmx, "MMX"},
      {false, CBaseSystemInfo::kFeatureCmov, "CMOV"},
      {false, CBaseSystemInfo::kFeatureSse, "SSE"},
      {false, CBaseSystemInfo::kFeatureMmxExt, "MMX+"},
      {false, CBaseSystemInfo::kFeature3DNow, "3DNow"},
      {false, CBaseSystemInfo::kFeature3DNowExt, "3DNow+"},
      {true, CBaseSystemInfo::kFeatureClflush, "CLFLUSH"},
      {true, CBaseSystemInfo::kFeatureSse2, "SSE2"},
      {true, CBaseSystemInfo::kFeatureSse3, "SSE3"},
  };
  std::string out;
  for (const Name& n : names) {
    const uint8_t bits = n.second ? info.GetFeaturesB() : info.GetFeaturesA();
    // The space goes in front of each name but the first, so the result has none at either end.
    if (bits & n.bit) out += out.empty() ? n.name : std::string(" ") + n.name;
  }
  return out.empty() ? "none" : out;
}

}  // namespace

int main() {
  CBaseTimer* timer = CBaseTimer::Instance();
  timer->Tick();
  const CBaseSystemInfo* info = CBaseSystemInfo::Create();
  std::printf("CPU vendor:      %s\n", info->GetVendor());
  // The raw bytes are printed beside the names, so a set bit that the table has no name for still
  // shows.
  std::printf("CPU features:    %s (A 0x%02X, B 0x%02X)\n", FeatureNames(*info).c_str(), info->GetFeaturesA(),
              info->GetFeaturesB());
  std::printf("Processors:      %d\n", CBaseThread::GetProcessorCount());
  std::printf("Language number: %d (%s)\n", info->GetLanguageIndex(),
              GetLanguageCode(info->GetLanguageIndex(), false));
  timer->Tick();
  std::printf("Timer:           %.6f s since the counter's origin\n", timer->GetTime());
  // info was last used for the language line; output that needs it has to stay above this call.
  CBaseSystemInfo::Destroy();
  CBaseSingletonRegistry::DestroyRegistry();
  return 0;
}
