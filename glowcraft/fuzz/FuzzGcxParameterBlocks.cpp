// Fuzz target of the parameter block readers: the bytes as the nine blocks one after the other, as a kind's
// record holds them, each then scaled, baked and (for the five with writers) written, read back and written
// again, which must give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"

namespace {

using namespace glowcraft;

// The layer is declared first because the manager's initialiser already uses it.
struct BlocksFuzzSetup {
  CGcxRecordingLayer layer;
  CGcxManager* manager = new CGcxManager(layer, 0x13 | 0x100000, 2.0f);
};

// The setup is made on the first call and kept for the whole process, so inputs share one manager
// instead of each paying for a new one.
CGcxManager& BlocksFuzzManager() {
  static BlocksFuzzSetup* setup = new BlocksFuzzSetup;
  return *setup->manager;
}

// Compares the two written forms, not the fields or the original input. A reader may therefore
// normalise what it takes in, and a NaN still matches itself, which it would not in a float
// comparison.
template <typename Block>
void WrittenTwiceAlike(const Block& block, CBaseStreamIn& (*reader)(CBaseStreamIn&, Block&),
                       CBaseStreamOut& (*writer)(CBaseStreamOut&, const Block&)) {
  CBaseMemoryStreamOut first(64);
  writer(first, block);
  Block again;
  CBaseMemoryStreamIn in(first.GetData(), first.GetSize(), false, false);
  reader(in, again);
  // Bytes left over mean the reader takes less than the writer puts out; in a record, where blocks
  // follow each other directly, the next block would then start in the wrong place.
  if (in.Remaining() != 0) std::abort();
  CBaseMemoryStreamOut second(64);
  writer(second, again);
  // The sizes are compared first, so memcmp never runs past the end of a shorter second buffer.
  if (second.GetSize() != first.GetSize() ||
      std::memcmp(first.GetData(), second.GetData(), size_t(first.GetSize())))
    std::abort();
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // Material and physics take all six versions, while emitter, curves and lighting stop at 3. The
  // last seed thus has emitter version 3 beside material version 5 with six frames.
  for (uint32_t version : {0u, 1u, 2u, 3u, 4u, 5u}) {
    CFmtEmitterBlock emitter;
    emitter.version = std::min(version, 3u);
    CFmtMaterialBlock material;
    material.version = version;
    material.frames.resize(1 + version);
    CFmtCurvesBlock curves;
    curves.version = std::min(version, 3u);
    CFmtPhysicsBlock physics;
    physics.version = version;
    physics.flags = version < 2 ? 1 : 0x1F;
    CFmtLightingBlock lighting;
    lighting.version = std::min(version, 3u);
    // The order has to be that of the read calls in LLVMFuzzerTestOneInput, or the seeds would be
    // read as the wrong blocks.
    seeds.push_back(CFmtEffectBlocks::Write(emitter) + CFmtEffectBlocks::Write(material) +
                    CFmtEffectBlocks::Write(curves) + CFmtEffectBlocks::Write(physics) +
                    CFmtEffectBlocks::Write(lighting) + CFmtEffectBlocks::Write(CFmtOrbitBlock{}) +
                    CFmtEffectBlocks::Write(CFmtClusterBlock{}) + CFmtEffectBlocks::Write(CFmtTrailBlock{}) +
                    CFmtEffectBlocks::Write(CFmtLightningBlock{}));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CGcxManager& manager = BlocksFuzzManager();
  // The input may end inside any block, and the remaining readers are still called. The checks
  // below must therefore hold for empty input too, including the one that wants at least one
  // material frame.
  CBaseMemoryStreamIn in(data, int(size), false, false);
  GcxEmitterBlock emitter;
  GcxMaterialBlock material;
  GcxCurvesBlock curves;
  GcxPhysicsBlock physics;
  GcxLightingBlock lighting;
  GcxOrbitBlock orbit;
  GcxClusterBlock cluster;
  GcxTrailBlock trail;
  GcxLightningBlock lightning;
  emitter.SetDefaults();
  material.SetDefaults();
  // The curves start without keys, so every key they hold came from the input.
  ReadEmitterBlock(in, emitter);
  ReadMaterialBlock(in, material);
  ReadCurvesBlock(in, curves);
  ReadPhysicsBlock(in, physics);
  ReadLightingBlock(in, lighting);
  ReadOrbitBlock(in, orbit);
  ReadClusterBlock(in, cluster);
  ReadTrailBlock(in, trail);
  ReadLightningBlock(in, lightning);

  if (emitter.particleCount > GcxEmitterBlock::kMaxParticles) std::abort();
  if (material.frameCount < 1 || material.frameCount > GcxMaterialBlock::kMaxFrames) std::abort();
  // strnlen returns the full array size when it finds no zero byte, so this aborts on a texture
  // name without a terminator inside its array.
  if (strnlen(material.textureName, sizeof(material.textureName)) >= sizeof(material.textureName))
    std::abort();
  // Keys are 16 and 8 bytes: a list never holds more than the input could.
  if (curves.colorKeys.size() * 16 + curves.sizeKeys.size() * 8 > size) std::abort();
  curves.ApplyScale(manager, 1.5f);
  physics.ApplyScale(manager, 1.5f);
  // Called after ApplyScale, so the stop time is worked out from the scaled physics values.
  physics.UpdateStopTime();
  orbit.ApplyScale(manager, 1.5f);
  // Storing the result in a volatile keeps the compiler from dropping a calculation whose result
  // nothing else uses.
  volatile float extent = orbit.ComputeExtent().max.x;
  (void)extent;
  cluster.ApplyScale(manager, 1.5f);
  trail.ApplyScale(manager, 1.5f);
  volatile float phase = emitter.WrapPhase(emitter.lifetime);
  (void)phase;

  // Cluster and trail go through the round trip with their scaled values; emitter, lighting and
  // lightning go through it as they were read.
  WrittenTwiceAlike(emitter, ReadEmitterBlock, WriteEmitterBlock);
  WrittenTwiceAlike(lighting, ReadLightingBlock, WriteLightingBlock);
  WrittenTwiceAlike(cluster, ReadClusterBlock, WriteClusterBlock);
  WrittenTwiceAlike(trail, ReadTrailBlock, WriteTrailBlock);
  WrittenTwiceAlike(lightning, ReadLightningBlock, WriteLightningBlock);
  return 0;
}
