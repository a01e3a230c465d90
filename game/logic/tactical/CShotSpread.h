// The cone a shot deviates in (from skill, stance and weapon), a deviated direction inside it, and one
// physics ray per projectile from the weapon point.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/physics/CPskRaycastHit.h"

namespace Logic::BK {

class CItemDescription;
class CPlayerPose;
class CWorldCharacter;

constexpr int32_t kTraitGunslinger = 31;
constexpr float kWidestSpread = 1.0471976f;  // pi / 3

// Half angle in radians of shot n of a burst (1 for the first); -1 without a weapon or a usable effective
// best range.
float GetSpread(const CPlayerPose& pose, int32_t shot, const CWorldCharacter& character);
CMatVector3 GetShotDirection(const CPlayerPose& pose, const CMatVector3& target, float spread);
// A unit direction from from toward to, deviated inside the cone; the generator is seeded afresh from the
// millisecond clock on every call, so calls within one millisecond agree.
CMatVector3 DeviateDirection(const CMatVector3& from, const CMatVector3& to, float halfAngle);
// v turned by the rotation that carries the X axis onto the unit direction d (half a turn about the up
// axis for d = -X, none for d = +X).
CMatVector3 RotateXAxisOnto(const CMatVector3& d, const CMatVector3& v);
void TraceProjectiles(const CMatVector3& direction, const CPlayerPose& pose,
                      std::vector<CPskRaycastHit>& hits, int32_t line, const CItemDescription& weapon,
                      int32_t projectiles);
CPskRaycastHit TraceProjectileRay(const CItemDescription& weapon, int32_t line, const CPlayerPose& pose,
                                  const CMatVector3& direction);

}  // namespace Logic::BK
