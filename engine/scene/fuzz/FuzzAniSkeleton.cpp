// Fuzz target of the "skeleton" chunk: read in both byte orders, then every lookup, a subset, and a pose
// evaluated in the bind pose and from a clip that names the skeleton's bones.
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "tools/scenewriter/CAnimationWriter.h"

// One seed per byte order from the same four bones. The last bone gets an inverse bind value of
// its own, so the bind matrices are not all alike.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<SkeletonWriterBone> bones = {
      {"Bip01"}, {"Bone01_L_Toe0", 0}, {"Bone01_R_Toe0", 0}, {"Head", 0}};
  bones[3].inverseBind[0] = 2.0f;
  for (bool big : {false, true}) {
    SkeletonWriterOptions options;
    options.bigEndian = big;
    const std::vector<uint8_t> chunk = WriteSkeletonChunk(bones, options);
    seeds.emplace_back(chunk.begin(), chunk.end());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once, before any input is read. It has no track for Bone01_R_Toe0, so a seed skeleton
  // also has a bone the clip does not drive, and Head holds the same key twice, which puts two
  // keys at one time.
  static CAniAnimation clip = [] {
    ClipWriterKey key;
    key.value[3] = 1.0f;
    const std::vector<uint8_t> bytes =
        WriteClipFile({{"Bip01", 1, {key}}, {"Bone01_L_Toe0", 0, {key}}, {"Head", 1, {key, key}}}, 1.0f, 1);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CAniAnimation c;
    c.Read(in);
    return c;
  }();
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(data, uint32_t(size), false, swap);
    // The constructor returns no status, so all the steps below run on whatever it built, even
    // from input that ends early.
    const CAniSkeleton skeleton(in);
    volatile int32_t sum = 0;
    // These checksums come from the skeleton itself, while the names looked up next may be missing
    // from it.
    for (uint32_t k = 0; k < skeleton.GetNameCount(); ++k)
      sum = sum + skeleton.FindBone(skeleton.GetNameRecord(k).checksum);
    for (const char* name : {"Bip01", "Bone01_L_Toe0", "Head", ""}) sum = sum + skeleton.FindBoneByName(name);
    // Either toe may be absent from a fuzzed skeleton, so the subset also has to cope with names
    // it cannot find.
    const CAniSkeleton feet(skeleton, {"Bone01_L_Toe0", "Bone01_R_Toe0"});
    sum = sum + int32_t(feet.GetBoneCount());
    CAniSkeletonPose pose(skeleton);
    pose.Evaluate();
    CAniBlendNode node;
    node.kind = kAniBlendClip;
    node.clip = &clip;
    node.key = 0.3f;
    pose.SetBlendTree(&node);
    pose.Evaluate();
    pose.BuildPalette();
  }
  return 0;
}
