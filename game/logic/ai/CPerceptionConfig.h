// The distances, angles and noise levels within which soldiers see and hear, read from the perception
// configuration; the characters turn them into their own ranges by Perception.
#pragma once

#include <cstdint>
#include <string>

namespace Logic::BK {

enum EPerceptionSetting : int32_t {
  PERC_MIN_HEAR_DISTANCE = 0,
  PERC_MAX_HEAR_DISTANCE,
  PERC_MIN_VIEW_DISTANCE,
  PERC_MAX_VIEW_DISTANCE,
  PERC_MIN_HALF_VIEW_ANGLE,
  PERC_MAX_HALF_VIEW_ANGLE,
  PERC_UNALERTED_VIEW_DISTANCE_FACTOR,
  PERC_UNALERTED_VIEW_ANGLE_FACTOR,
  PERC_SILENCER_FACTOR,
  PERC_DEFAULT_MERC_HALF_VIEW_ANGLE,
  PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR,
  PERC_GUARDING_MERC_VIEW_ANGLE_FACTOR,
  PERC_OCCLUDED_HEARABILITY,
  PERC_COUNT,
};

struct CPerceptionConfig {
  static constexpr int32_t kNoiseLevels = 18;

  std::string dataRoot;            // folder of the data, ending in a backslash
  float noise[kNoiseLevels] = {};  // loudness of noise kinds 0..17
  float values[PERC_COUNT] = {};   // the named settings, 0 until the file sets them

  static constexpr const char* kFileName = "configs\\perception.txt";

  // Reads "configs\perception.txt" below the data root; a missing file is a fatal read error.
  void Load();
  // Applies the lines of a perception text to the values (what Load does with the file's text). A value
  // that is not a finite number is refused and reported to the debugger output as "source(line): ...".
  void Parse(const std::string& text, const std::string& source = kFileName);
};

// The index-th setting; 0 for a missing record or an index outside 0..12.
float GetPerceptionSetting(const CPerceptionConfig* settings, int32_t index);

}  // namespace Logic::BK
