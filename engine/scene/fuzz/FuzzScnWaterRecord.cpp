// Fuzz target of water node records (a node record, then the water record of versions 0 to 5) as level
// and save data hold them: read in both byte orders; what reads is written, and the written record must
// read back and write the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/scene/CScnWaterMeshNode.h"

namespace {

struct FuzzWaterScene {
  CMtlWaterTemplate waterTemplate{nullptr};
  CMtlWater water{&waterTemplate, 50.0f};
  CDspMeshGrid grid{nullptr, 8, 4, 2.0f};
};

FuzzWaterScene& FuzzWater() {
  static FuzzWaterScene scene;
  return scene;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  FuzzWaterScene& s = FuzzWater();
  CScnWaterMeshNode node(CMatMatrix43(), &s.water, &s.grid);
  node.SetGrid(2.0f, 8, 4);
  for (uint32_t i = 0; i < 4; ++i) node.SetVector(i, CMatVector4(float(i), 1, 2, 3));
  for (bool swap : {false, true}) {
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    node.Write(out);
    const std::string record(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
    seeds.push_back(record);
    // The older water versions: the version byte replaced, the record cut to what that version holds.
    const size_t at = kScnNodeRecordSize;
    for (uint8_t version : {0, 2, 3, 4}) {
      std::string older = record;
      older[at] = char(version);
      older.resize(at + 1 + (version < 3 ? 4 + (version == 2 ? 16 : 0) : version == 3 ? 16 : 36));
      seeds.push_back(older);
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWaterScene& s = FuzzWater();
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(data, uint32_t(size), false, swap);
    CScnWaterMeshNode node(CMatMatrix43(), &s.water, &s.grid);
    if (!node.Read(in)) continue;
    CBaseMemoryStreamOut first;
    node.Write(first);
    CBaseMemoryStreamIn again(first.GetBuffer(), first.GetPosition(), false, false);
    CScnWaterMeshNode copy(CMatMatrix43(), &s.water, &s.grid);
    if (!copy.Read(again) || first.GetPosition() != kScnNodeRecordSize + kScnWaterRecordSize)
      __builtin_trap();
    CBaseMemoryStreamOut second;
    copy.Write(second);
    if (second.GetPosition() != first.GetPosition() ||
        std::memcmp(second.GetBuffer(), first.GetBuffer(), first.GetPosition()) != 0)
      __builtin_trap();
  }
  return 0;
}
