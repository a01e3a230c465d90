// The engine's constant math objects (zero and identity vectors and matrices, unit axes, the default
// colour pair) and the table of processor-dependent routines the animation code calls through.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix22.h"
#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"

namespace DspConstants {

constexpr CMatVector2 kZeroVector2{0.0f, 0.0f};
constexpr CMatVector3 kZeroVector3{0.0f, 0.0f, 0.0f};
constexpr CMatVector4 kZeroVector4{0.0f, 0.0f, 0.0f, 0.0f};
constexpr CMatVector2 kUnitX2{1.0f, 0.0f};
constexpr CMatVector2 kUnitY2{0.0f, 1.0f};
constexpr CMatVector3 kUnitX3{1.0f, 0.0f, 0.0f};
constexpr CMatVector3 kUnitY3{0.0f, 1.0f, 0.0f};
constexpr CMatVector3 kUnitZ3{0.0f, 0.0f, 1.0f};

constexpr CMatMatrix22 kZeroMatrix22{0.0f, 0.0f, 0.0f, 0.0f};
constexpr CMatMatrix22 kOnesMatrix22{1.0f, 1.0f, 1.0f, 1.0f};
constexpr CMatMatrix22 kIdentityMatrix22{};

constexpr CMatMatrix33 kZeroMatrix33{kZeroVector3, kZeroVector3, kZeroVector3};
constexpr CMatMatrix33 kOnesMatrix33{{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
constexpr CMatMatrix33 kIdentityMatrix33{kUnitX3, kUnitY3, kUnitZ3};

constexpr CMatMatrix43 kZeroMatrix43{kZeroMatrix33, kZeroVector3};
constexpr CMatMatrix43 kIdentityMatrix43{kIdentityMatrix33, kZeroVector3};

constexpr CMatMatrix44 Filled44(float value) {
  CMatMatrix44 m;
  for (auto& row : m.m)
    for (float& v : row) v = value;
  return m;
}
constexpr CMatMatrix44 kZeroMatrix44 = Filled44(0.0f);
constexpr CMatMatrix44 kOnesMatrix44 = Filled44(1.0f);
constexpr CMatMatrix44 kIdentityMatrix44{};

constexpr uint32_t kDefaultColors[2] = {0xFFFF00FFu, 0xFFFF00FFu};

}  // namespace DspConstants

// One routine reference of the table: the routine and its object adjustment, as the animation code
// stores them.
struct CDspRoutineEntry {
  void* routine = nullptr;
  intptr_t adjustment = 0;
};

// A mode's row: keyframe-track sampling, blend, second blend, and the row's trailing word.
struct CDspRoutineRow {
  CDspRoutineEntry entries[3];
  uint32_t trailing = 0;
};

class CDspRoutineTable {
 public:
  static constexpr uint8_t kSseBit = 0x20;
  static constexpr uint8_t kExtended3DNowBit = 0x80;

  // The rows of modes 0 (plain), 1 (SSE) and 2 (extended 3DNow!), filled by the animation code.
  static CDspRoutineRow& Row(int mode) { return s_rows[mode < 0 || mode > 2 ? 0 : mode]; }
  // The routines callers use; mode 0's row until a mode is selected.
  static const CDspRoutineRow& Active() { return s_active; }
  static int GetMode() { return s_mode; }
  // Mode 1 when the feature byte has SSE, else mode 2 with extended 3DNow!, else 0; modes 1 and 2 copy
  // their row over the active one.
  static int SelectMode(uint8_t featureByte);
  // Copies mode 0's row into the active table (after the animation code filled it).
  static void ActivatePlain();

 private:
  static inline CDspRoutineRow s_rows[3] = {};
  static inline CDspRoutineRow s_active = {};
  static inline int s_mode = 0;
};
