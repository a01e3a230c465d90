// Fuzz target of ".caf" clip files: read in both byte orders, then every track's key search and a pose
// sampled across the clip at rising and falling phases, through both routine sets.
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniPlayback.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "tools/scenewriter/CAnimationWriter.h"

// The first track has keys at 0, 1/3, 2/3 and 1, the second only the first two, so the tracks
// differ in length. Two modes in two byte orders give four seeds.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<ClipWriterTrack> tracks = {{"Bip01", 1, {}}, {"Bone01", 0, {}}};
  for (int k = 0; k < 4; ++k) {
    ClipWriterKey key;
    key.time = float(k) / 3.0f;
    key.value[0] = float(k);
    key.value[3] = 1.0f;
    key.tangent[1] = 0.5f;
    tracks[0].keys.push_back(key);
    if (k < 2) tracks[1].keys.push_back(key);
  }
  for (uint32_t mode : {0u, 1u})
    for (bool big : {false, true}) {
      const std::vector<uint8_t> file = WriteClipFile(tracks, 1.5f, mode, big);
      seeds.emplace_back(file.begin(), file.end());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and shared by all inputs; its bones carry the seed tracks' names.
  static const CAniSkeleton skeleton = [] {
    const std::vector<uint8_t> chunk = WriteSkeletonChunk({{"Bip01"}, {"Bone01", 0}});
    CBaseMemoryStreamIn in(chunk.data(), uint32_t(chunk.size()), false, false);
    return CAniSkeleton(in);
  }();
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(data, uint32_t(size), false, swap);
    CAniAnimation clip;
    // A failed read skips only this byte order; the other is still tried.
    if (!clip.Read(in)) continue;
    // Volatile keeps the compiler from dropping searches whose results are otherwise unused.
    volatile int32_t sum = 0;
    for (uint32_t t = 0; t < clip.GetTrackCount(); ++t)
      for (float time : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f})
        sum = sum + clip.FindKey(t, time, 0) + clip.FindKey(t, time, 2);
    for (int mode = 0; mode < 2; ++mode) {
      const CAniRoutineSet& set = CAniRoutineSet::ForMode(mode);
      // Pose and playback are new for each routine set, so both start from the same state.
      CAniSkeletonPose pose(skeleton);
      CAniPlayback playback;
      playback.Play(&clip, true, 0.2f);
      // The byte order flag doubles as the loop setting, so the two passes differ in it.
      playback.SetLoop(swap);
      // The steps add up to 0.05, 0.35, -0.35 and 1.55, which goes back past the start and then
      // far forward.
      for (float step : {0.05f, 0.3f, -0.7f, 1.9f}) {
        playback.Advance(step);
        pose.SetBlendTree(playback.root);
        set.evaluate(pose);
        set.palette(pose);
      }
    }
  }
  return 0;
}
