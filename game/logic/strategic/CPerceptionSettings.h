// The distances and angles within which soldiers see and hear, read from the perception configuration;
// the characters turn them into their own ranges by Perception.
#pragma once

#include <cstdint>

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
  PERC_COUNT,
};

struct CPerceptionSettings {
  float values[PERC_COUNT] = {};
};

// The index-th setting; 0 for a missing record or an index outside 0..11.
float GetPerceptionSetting(const CPerceptionSettings* settings, int32_t index);

}  // namespace Logic::BK
