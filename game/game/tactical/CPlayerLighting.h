// A soldier's own lighting: every drawn frame the lights that reach the body, each faded in or out by how
// much of the body it sees, the sun dimmed while the body stands in shadow, and two fill lights placed
// from the camera's side so that soldiers stay readable. Line-of-sight tests are spread over 13 frames.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspContext.h"

class CScnList;

namespace Game::BK {

class CPlayerLighting : public CDspContext {
 public:
  // True when nothing blocks the line from one point to the other, the soldier's own bodies ignored.
  using LineTest = bool (*)(const CMatVector3& from, const CMatVector3& to, int32_t characterId);
  static bool RulesLineTest(const CMatVector3& from, const CMatVector3& to, int32_t characterId);

  static constexpr uint32_t kSpread = 13;
  static constexpr float kFade = 0.15f;
  static constexpr float kOff = 0.01f;
  static constexpr float kSunBoost = 1.8f;
  static constexpr uint32_t kMaxLights = 16;

  struct CLightRecord {
    bool present = false;
    uint32_t id = 0;
    float smoothed = 0.0f;
    float measured = 0.0f;
  };
  struct CFillLight {
    CMatVector3 offset;
    float range;
    float colour[3];
  };
  static const CFillLight kFillLights[2];

  explicit CPlayerLighting(LineTest lineTest = &RulesLineTest) : m_lineTest(lineTest) {}

  // samples: body-space positions of the sample bones; transform: the soldier's; box: the body's world box.
  void Update(const std::vector<CMatVector3>& samples, const CMatMatrix43& transform, CScnList& list,
              const CMatBox& box, int32_t characterId);
  // 1 minus 1/n for every one of the n sample positions that does not see the point; 1 without samples.
  float MeasureVisibility(const CMatVector3& point, int32_t characterId) const;

  const std::vector<CLightRecord>& GetRecords() const { return m_records; }
  const std::vector<CMatVector3>& GetSamplePositions() const { return m_samples; }
  float GetSunFactor() const { return m_sunSmoothed; }
  float GetMeasuredSunFactor() const { return m_sunMeasured; }
  uint32_t GetCounter() const { return m_counter; }
  // The next update measures, whatever the frame.
  void MarkDirty() { m_dirty = true; }

 private:
  LineTest m_lineTest;
  bool m_dirty = true;
  uint32_t m_counter = 0;
  std::vector<CLightRecord> m_records;
  std::vector<CMatVector3> m_samples;
  float m_sunSmoothed = 0.0f;
  float m_sunMeasured = 0.0f;
};

}  // namespace Game::BK
