// Feeds any bytes to the vehicle record reader (the first byte chooses a tank, a dummy or a plain vehicle),
// checks that a refused record left the vehicle as it was, then steps and writes what was loaded.
#include <cstdlib>
#include <memory>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tactical/CVehicleTank.h"

using namespace Logic::BK;

namespace {

std::string VehicleFuzzBytes(CVehicle& vehicle) {
  CBaseMemoryStreamOut out;
  WriteObject(out, vehicle);
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t kind = 1 + data[0] % 3;
  std::unique_ptr<CVehicle> vehicle(CVehicle::CreateOfKind(kind, 1, CMatVector3(0, 0, 0), 0.5f));
  const std::string before = VehicleFuzzBytes(*vehicle);
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, false);
  if (!ReadObject(in, *vehicle)) {
    if (VehicleFuzzBytes(*vehicle) != before) std::abort();
    return 0;
  }
  CPerceptionConfig perception;
  CBaseRandom random;
  uint32_t clock = 0;
  CCombat level(nullptr, nullptr, nullptr, nullptr, &random, nullptr, false, &perception, &clock, nullptr);
  vehicle->TakeDamage(3, 400, 0);
  vehicle->Update(0.25f, level);
  vehicle->Update(0.25f, level);
  VehicleFuzzBytes(*vehicle);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (int32_t kind = 1; kind <= 3; ++kind) {
    std::unique_ptr<CVehicle> vehicle(CVehicle::CreateOfKind(kind, 1, CMatVector3(0, 0, 0), 0.5f));
    vehicle->TakeDamage(4, 300, 0);
    vehicle->TakeDamage(5, 300, 0);
    seeds.push_back(std::string(1, char(kind - 1)) + VehicleFuzzBytes(*vehicle));
  }
}
