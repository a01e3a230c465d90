/*
 * Works out how brightly a soldier is lit from the ambient level, the sun and nearby lights.
 * AddLight keeps the light list and the grid in step, with the list index as grid key, and
 * ComputeIllumination uses the grid to pick candidates. Sunlight adds to the ambient level,
 * whereas a light can only raise the result to its own value.
 */
#include "game/logic/ai/CLevelLights.h"

#include <algorithm>
#include <cmath>

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace {
constexpr float kLightsSunReach = 300.0f;
constexpr float kLightsQueryRadius = 200.0f;
}  // namespace

CLevelLights::CLevelLights(Navigation::CNavMesh& mesh) : m_sunDirection(0, 0, 0), m_grid(mesh, 40.0f) {}

void CLevelLights::Clear() {
  m_lights.clear();
  m_grid.Clear();
}

void CLevelLights::AddLight(const CLevelLight& light) {
  // The key is the index the light is about to get, so the insert must come before the push_back.
  m_grid.Insert(static_cast<int>(m_lights.size()), light.position);
  m_lights.push_back(light);
  CMatVector3& axis = m_lights.back().direction;
  if (axis.Length() > 1.1920929e-7f) axis = axis.Normalized();
}

float ComputeIllumination(CLevelLights& lights, const CPlayer& player) {
  CPlayerPose pose;
  pose.InitFromPlayer(player);
  float result = lights.m_ambient;
  const CMatVector3 towardsSun = lights.m_sunDirection * -1.0f;
  // With ambient 0.2, sun 0.6 and three of the four points clear, the result is 0.2 + 3 * 0.15 =
  // 0.65.
  for (int point : {10, 11, 9, 1}) {
    const CMatVector3 from = pose.GetBodyPoint(point, true);
    if (!CRaycast::IsBlocked(from + towardsSun * kLightsSunReach, from, CRaycast::RAY_HEAD_TOP, pose.GetId(),
                             CRaycast::kSenderSoldier))
      result += 0.25f * lights.m_sunIntensity;
  }
  std::vector<int> keys;
  lights.GetGrid().Query(pose.GetPosition(), kLightsQueryRadius, keys, -1);
  const std::vector<CLevelLight>& all = lights.GetLights();
  for (int key : keys) {
    if (key < 0 || static_cast<size_t>(key) >= all.size()) continue;
    const CLevelLight& light = all[key];
    for (int part = 0; part < 4; ++part) {
      if (part > 0 && result > 0.999f) break;
      const CMatVector3 p = pose.GetBodyPartPoint(part);
      const CMatVector3 toPart = p - light.position;
      const float d = toPart.Length();
      if (!(d < light.range)) continue;
      const float ratio = d / light.range;
      // Full strength up to 70% of the range, then linear to zero: at 85% it is 0.5.
      const float falloff = ratio > 0.7f ? 1.0f - (ratio - 0.7f) / 0.3f : 1.0f;
      const CMatVector3 axis = d > 1.1920929e-7f ? toPart * (1.0f / d) : light.direction;
      // The angle outside the cone, zero within it. With a cone of 1.0, a part 0.6 off the axis
      // gives 0.1, which a softness of 0.2 turns into half strength.
      const float a = std::max(
          0.0f, std::acos(std::clamp(light.direction.Dot(axis), -1.0f, 1.0f)) - 0.5f * light.coneAngle);
      const float spot = (1.0f - std::min(a / std::max(light.softness, 0.01f), 1.0f)) * falloff;
      // The ray is cast only when the light would raise the result, which spares needless line
      // tests.
      if (spot > result && CRaycast::IsLineFree(light.position, CRaycast::RAY_HEAD_TOP, p, player.GetId(),
                                                pose.GetId(), CRaycast::kSenderSoldier))
        result = spot;
    }
  }
  return result;
}

}  // namespace Logic::BK
