#include "game/logic/tactical/CShotSpread.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"
#include "platform/win32/WinKernel.h"

namespace Logic::BK {

namespace ShotSpreadDetail {

constexpr float kSpreadLimit = 1.1920929e-7f;
constexpr float kTwoPi = 6.2831855f;

CMatVector3 NormaliseShot(const CMatVector3& v) {
  const float len = v.Length();
  return len > kSpreadLimit ? v * (1.0f / len) : v;
}

// The rotation that carries the X axis onto the unit direction d.
struct XToDirection {
  explicit XToDirection(const CMatVector3& d) {
    const CMatVector3 axis = Cross(CMatVector3(1, 0, 0), d);
    const float len = axis.Length();
    if (len > kSpreadLimit) {
      k = axis * (1.0f / len);
      const float c = std::clamp(d.x, -1.0f, 1.0f);
      cosA = c;
      sinA = std::sqrt(std::max(0.0f, 1.0f - c * c));
    } else if (d.x < 0.0f) {
      // Opposite the X axis the cross product vanishes: half a turn about the up axis.
      k = CMatVector3(0, 1, 0);
      cosA = -1.0f;
      sinA = 0.0f;
    }
  }
  CMatVector3 Apply(const CMatVector3& v) const {
    return v * cosA + Cross(k, v) * sinA + k * (k.Dot(v) * (1.0f - cosA));
  }
  CMatVector3 k{0, 1, 0};
  float cosA = 1.0f;
  float sinA = 0.0f;
};

CMatVector3 DiscOffset(CBaseRandom& random, float radiusScale) {
  const float phi = static_cast<float>(random.NextUnit()) * kTwoPi;
  const float radius = static_cast<float>(random.NextUnit()) * radiusScale;
  return CMatVector3(0, radius * std::cos(phi), radius * std::sin(phi));
}

}  // namespace ShotSpreadDetail

using namespace ShotSpreadDetail;

float GetSpread(const CPlayerPose& pose, int32_t shot, const CWorldCharacter& character) {
  const float range = character.GetDerivedValue(DERIVED_WEAPON_RANGE, nullptr);
  if (!(range >= kSpreadLimit)) return -1.0f;
  float a = std::atan(0.35f / range);
  const CItemDescription* attachment = character.inventory.GetItemInSlot(SLOT_ATTACHMENT, 0);
  if (attachment && attachment->GetKind() == ITEM_KIND_WEAPON_ATTACHMENT)
    a = std::max(0.0f, a - a * static_cast<float>(attachment->GetWeaponAttachment().accuracy) * 0.01f);
  const CItemDescription* weapon = character.inventory.GetWeapon();
  if (!weapon) return -1.0f;
  const int32_t stance = pose.GetStance();
  float f = weapon->GetWeapon().stanceFactors[stance >= 0 && stance <= 3 ? stance : 3];
  if (stance == 2 && character.HasTrait(kTraitGunslinger)) f *= 1.5f;
  const float divisor = character.GetDerivedValue(DERIVED_AIMING, nullptr) * f;
  // No skill or a stance factor of 0 would divide by zero: the widest cone.
  if (!(divisor > 0.0f)) return kWidestSpread;
  return std::min(static_cast<float>(shot) / divisor * a, kWidestSpread);
}

CMatVector3 RotateXAxisOnto(const CMatVector3& d, const CMatVector3& v) { return XToDirection(d).Apply(v); }

CMatVector3 GetShotDirection(const CPlayerPose& pose, const CMatVector3& target, float spread) {
  return DeviateDirection(pose.GetBodyPoint(CPlayerPose::kPointWeapon, true), target, spread);
}

CMatVector3 DeviateDirection(const CMatVector3& from, const CMatVector3& to, float halfAngle) {
  const float t = std::tan(halfAngle);
  const CMatVector3 d = NormaliseShot(to - from);
  const XToDirection rotation(d);
  CBaseRandom random(Win32::GetTickCount());
  return (d + rotation.Apply(DiscOffset(random, t))).Normalized();
}

void TraceProjectiles(const CMatVector3& direction, const CPlayerPose& pose,
                      std::vector<CPskRaycastHit>& hits, int32_t line, const CItemDescription& weapon,
                      int32_t projectiles) {
  const int32_t count = std::max(projectiles, 1);
  const CMatVector3 d = direction.Normalized();
  const float spread = weapon.GetWeapon().spread;
  if (!(spread > kSpreadLimit)) {
    const CPskRaycastHit hit = TraceProjectileRay(weapon, line, pose, d);
    hits.insert(hits.end(), static_cast<size_t>(count), hit);
    return;
  }
  const float t = std::tan(spread * 0.5f * 0.017453292f);
  const XToDirection rotation(d);
  CBaseRandom random(Win32::GetTickCount());
  for (int32_t i = 0; i < count; ++i)
    hits.push_back(
        TraceProjectileRay(weapon, line, pose, (d + rotation.Apply(DiscOffset(random, t))).Normalized()));
}

CPskRaycastHit TraceProjectileRay(const CItemDescription& weapon, int32_t line, const CPlayerPose& pose,
                                  const CMatVector3& direction) {
  if (!IsSampleLineClear(pose, CRaycast::RAY_EVALUATE, line)) return CPskRaycastHit(false);
  const int32_t sampleLine = line >= 0 && line < 3 ? line : 0;
  const CMatVector3 start = pose.GetSamplePoint(true, CRaycast::RAY_EVALUATE, sampleLine);
  return CRaycast::TypedRaycast(CRaycast::RAY_EVALUATE, pose.GetId(), CRaycast::kSenderSoldier, start,
                                direction, weapon.GetWeapon().bestRange * 20.0f);
}

}  // namespace Logic::BK
