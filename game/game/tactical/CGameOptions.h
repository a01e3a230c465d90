// The nine stored game settings, in their stored order, each with a changed flag.
#pragma once

#include <cstdint>

namespace Game::BK {

struct CGameOptions {
  enum : int {
    kShaderQuality,
    kTerrainQuality,
    kTextureQuality,
    kReflectionQuality,
    kViewDistance,
    kSoundVolume,
    kMusicVolume,
    kSpeechVolume,
    kInterfaceVolume,
    kCount
  };
  static const char* const kNames[kCount];
  int32_t values[kCount] = {1, 1, 1, 2, 1, 95, 50, 100, 65};
  bool changed[kCount] = {};

  // A stored value read back from the user's settings: the view distance indexes a table of three and the
  // volumes are percentages, whatever the store held.
  static int32_t Sanitised(int index, uint32_t stored);
};

}  // namespace Game::BK
