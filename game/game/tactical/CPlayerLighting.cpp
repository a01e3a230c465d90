/*
 * Each Update rebuilds the soldier's display context from the render list's default one and adds
 * back the lights that the body can see. It first stores the sample bones in world space, because
 * MeasureVisibility reads them from there. Line tests run on measuring calls; the calls between
 * them keep fading towards the values measured last. Those values live in the sun members and in
 * one record per light, while the lights themselves are gathered anew each time.
 */
#include "game/game/tactical/CPlayerLighting.h"

#include <algorithm>

#include "engine/display/CDspLight.h"
#include "engine/scene/CScnList.h"
#include "game/logic/tactical/CRaycast.h"

namespace Game::BK {

// Offsets are relative to the camera-facing frame that Update builds, one to each side along x.
const CPlayerLighting::CFillLight CPlayerLighting::kFillLights[2] = {
    {CMatVector3(-49.1624f, 25.9001f, 20.0f), 81.3505f, {0.4f, 0.4f, 0.35f}},
    {CMatVector3(41.9581f, 18.5f, 40.0f), 83.2003f, {0.32f, 0.32f, 0.4f}},
};

bool CPlayerLighting::RulesLineTest(const CMatVector3& from, const CMatVector3& to, int32_t characterId) {
  using Logic::BK::CRaycast;
  return CRaycast::IsLineFree(to, CRaycast::RAY_HEAD_TOP, from, characterId, characterId,
                              CRaycast::kSenderSoldier);
}

// Each blocked sample costs an equal share: with 6 samples and 2 blocked the result is 1 - 2/6,
// about 0.67.
float CPlayerLighting::MeasureVisibility(const CMatVector3& point, int32_t characterId) const {
  // Without sample bones nothing can be measured: the light is taken as seen.
  if (m_samples.empty()) return 1.0f;
  const float step = 1.0f / float(m_samples.size());
  float visible = 1.0f;
  for (const CMatVector3& s : m_samples)
    if (!m_lineTest(s, point, characterId)) visible -= step;
  // Six steps of a sixth do not sum to exactly 1.
  return std::max(visible, 0.0f);
}

void CPlayerLighting::Update(const std::vector<CMatVector3>& samples, const CMatMatrix43& transform,
                             CScnList& list, const CMatBox& box, int32_t characterId) {
  // Adding the id staggers the soldiers: id 5 measures when the counter is 8, 21 or 34, id 6 one
  // call earlier.
  const bool measure = m_dirty || (uint32_t(characterId) + m_counter) % kSpread == 0;
  ++m_counter;
  m_dirty = false;
  m_samples.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) m_samples[i] = transform.TransformPoint(samples[i]);

  // The render list's own context with the lights this soldier keeps.
  static_cast<CDspContext&>(*this) = list.GetDefaultContext();
  ClearLights();
  const CMatVector3 centre = box.GetCenter();

  if (HasDirectionalLight()) {
    const CMatVector3 d = GetLightDirection().Normalized();
    // A directional light has no position, so a point 10000 units against its direction serves as
    // the far end of the line.
    if (measure) m_sunMeasured = MeasureVisibility(centre - d * 10000.0f, characterId);
    // Each call closes 15% of the gap, so from 0 towards 1 it runs 0.15, 0.278, 0.386. The fade
    // speed therefore follows the call rate.
    m_sunSmoothed += (m_sunMeasured - m_sunSmoothed) * kFade;
    if (m_sunSmoothed < kOff) {
      ClearDirectionalLight();
    } else {
      const float f = std::clamp(m_sunSmoothed, 0.0f, 1.0f) * kSunBoost;
      CDspDirectionalLight sun;
      sun.direction = d;
      const CMatVector4& c = GetLightColor();
      sun.color[0] = c.x * f;
      sun.color[1] = c.y * f;
      sun.color[2] = c.z * f;
      SetDirectionalLight(sun);
    }
  }

  std::vector<CDspSpotLight> lights;
  lights.reserve(kMaxLights);
  list.GetLights(lights, box, kMaxLights);
  if (measure) {
    // A light missed at one measuring frame loses its mark; missed at the next, its record goes.
    for (size_t i = 0; i < m_records.size();) {
      if (m_records[i].present) {
        m_records[i].present = false;
        ++i;
      } else {
        // The last record fills the gap and i stays put, so the moved record is examined as well.
        m_records[i] = m_records.back();
        m_records.pop_back();
      }
    }
  }
  for (size_t n = 0; n < lights.size(); ++n) {
    CDspSpotLight& light = lights[n];
    // Lights of the level carry their lamp number; any other is told apart by its rank.
    const uint32_t id = light.number ? light.number : 0x80000000u | uint32_t(n);
    auto it =
        std::find_if(m_records.begin(), m_records.end(), [id](const CLightRecord& r) { return r.id == id; });
    // A new record has a measured value of 0, so a light first met between measuring calls stays
    // dark until the next one.
    if (it == m_records.end()) it = m_records.insert(m_records.end(), CLightRecord{true, id, 0.0f, 0.0f});
    it->present = true;
    if (measure) it->measured = MeasureVisibility(light.position, characterId);
    it->smoothed += (it->measured - it->smoothed) * kFade;
    if (it->smoothed > kOff) {
      for (float& c : light.color) c *= it->smoothed;
      AddLight(light);
    }
  }

  // Turning the offsets with the line from camera to soldier keeps the fill lights at the same
  // side of the picture. They get no line test.
  CMatMatrix43 towardsCamera;
  towardsCamera.SetLookAt(list.GetCameraPosition(), transform.translation, CMatVector3(0.0f, 1.0f, 0.0f));
  for (const CFillLight& fill : kFillLights) {
    CDspLight light;
    InitPointLight(transform.translation + towardsCamera.rotation.Transform(fill.offset), fill.colour, light,
                   fill.range, 1.0f, 0);
    AddPointLight(light);
  }
}

}  // namespace Game::BK
