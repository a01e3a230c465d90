/*
 * Moves a character capsule through the scene with the platform's controller manager. The
 * constructor creates the capsule and registers it with the main object, Move sweeps it by the
 * current velocity, and RefreshPosition then copies the result into the cached position. SetHeight
 * changes the stance height after testing for room, against the scene and against the other
 * capsules. Hits during a sweep come back through the two callbacks and are passed to the
 * receiver, if one is set. When creation failed or Detach has run, the controller pointer is null
 * and the movement and size methods do nothing.
 */
#include "engine/physics/nx/CPskCharacterControllerNX.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/nx/CPskMainNX.h"

namespace {

CMatVector3 PskControllerAxis(NxHeightFieldAxis up) {
  if (up == NX_X) return CMatVector3(1, 0, 0);
  if (up == NX_Z) return CMatVector3(0, 0, 1);
  return CMatVector3(0, 1, 0);
}

// The distance between the segments p0-p1 and q0-q1 (the closest points found by clamped parameters).
float PskSegmentDistance(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& q0,
                         const CMatVector3& q1) {
  // s and t are the positions along the two segments, from 0 at the start to 1 at the end; a and e
  // are the squared lengths. A length near zero means the segment is a point, and its own branch
  // avoids dividing by it.
  const CMatVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const float a = d1.Dot(d1), e = d2.Dot(d2), f = d2.Dot(r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) return r.Length();
  if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = d1.Dot(r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = d1.Dot(d2), denom = a * e - b * b;
      // Parallel segments make the denominator vanish; any s would do then, so it starts at 0 and
      // the clamping of t below corrects it.
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves 0..1 it is clamped and s is computed again for that end point. For
      // (0,0,0)-(0,2,0) and (1,3,0)-(1,5,0), s starts at 0 and t comes out as -1.5. Then t becomes
      // 0 and s is 6 / 4 clamped to 1, so the distance runs from (0,2,0) to (1,3,0), about 1.41.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return ((p0 + d1 * s) - (q0 + d2 * t)).Length();
}

}  // namespace

CPskCharacterControllerNX::CPskCharacterControllerNX(CPskMainNX* main, const CPskControllerDesc& desc,
                                                     const CMatVector3& position, int stance)
    : m_main(main) {
  m_desc = desc;
  m_stance = stance;
  m_position = position;
  // The stance indexes the table of heights further down, so it must be 0, 1 or 2. On this early
  // return the object exists with its settings but without a capsule.
  if (!m_main || !m_main->GetScene() || !m_main->GetControllerManager() || stance < 0 || stance > 2) return;
  m_scene = m_main->GetScene();
  NxCapsuleControllerDesc d;
  d.position = NxExtendedVec3{position.x, position.y, position.z};
  d.upDirection = desc.upAxis == 0 ? NX_X : (desc.upAxis == 1 ? NX_Y : NX_Z);
  d.slopeLimit = desc.slopeLimit;
  d.skinWidth = desc.skinWidth;
  // Steps up to one radius high can be climbed until SetStepOffset says otherwise.
  d.stepOffset = desc.radius;
  d.callback = this;
  d.interactionFlag = NXIF_INTERACTION_INCLUDE;
  // onControllerHit turns this pointer back into the wrapper, so it has to be set on each
  // controller the manager holds.
  d.userData = this;
  d.radius = desc.radius;
  d.height = desc.heights[stance];
  d.climbingMode = CLIMB_CONSTRAINED;
  m_controller =
      static_cast<NxCapsuleController*>(m_main->GetControllerManager()->createController(m_scene, d));
  if (m_controller) m_main->RegisterController(this);
}

// The main object forgets the controller first, so it no longer lists one whose capsule is being
// released.
CPskCharacterControllerNX::~CPskCharacterControllerNX() {
  if (m_main) m_main->ForgetController(this);
  Detach();
}

// Can be called again without effect, since the pointer is cleared. If the manager is already
// gone, the capsule is just dropped, not released through it.
void CPskCharacterControllerNX::Detach() {
  if (m_controller && m_main && m_main->GetControllerManager())
    m_main->GetControllerManager()->releaseController(*m_controller);
  m_controller = nullptr;
  m_scene = nullptr;
}

CMatVector3 CPskCharacterControllerNX::UpVector() const {
  if (m_desc.upAxis == 0) return CMatVector3(1, 0, 0);
  if (m_desc.upAxis == 1) return CMatVector3(0, 1, 0);
  return CMatVector3(0, 0, 1);
}

// The sweep covers velocity times dt: a speed of 3 over 0.02 s asks for 0.06. The collision flags
// are replaced by those of this sweep. The cached position does not change until RefreshPosition
// is called.
void CPskCharacterControllerNX::Move(float dt) {
  if (!m_controller) return;
  uint32_t flags = 0;
  m_controller->move(PskToNx(m_velocity * dt), m_groupMask, 0.0001f, flags, 1.0f, dt);
  m_collisionFlags = ((flags & NXCC_COLLISION_UP) ? kCollisionUp : 0) |
                     ((flags & NXCC_COLLISION_DOWN) ? kCollisionDown : 0) |
                     ((flags & NXCC_COLLISION_SIDES) ? kCollisionSides : 0);
}

void CPskCharacterControllerNX::RefreshPosition() {
  if (!m_controller) return;
  const NxExtendedVec3 p = m_controller->getPosition();
  // The platform keeps the position in double precision, and the cache narrows it to float.
  m_position = CMatVector3(float(p.x), float(p.y), float(p.z));
}

void CPskCharacterControllerNX::SetPosition(const CMatVector3& position) {
  if (!m_controller) return;
  // The cache follows only when the platform accepts the new position. SetRadius treats its stored
  // value the same way.
  if (m_controller->setPosition(NxExtendedVec3{position.x, position.y, position.z})) m_position = position;
}

void CPskCharacterControllerNX::SetCollision(bool enable) {
  // The wish is remembered even without a capsule.
  m_collision = enable;
  if (m_controller) m_controller->setCollision(enable);
}

void CPskCharacterControllerNX::SetStepOffset(float offset) {
  if (m_controller) m_controller->setStepOffset(offset);
}

void CPskCharacterControllerNX::SetRadius(float radius) {
  if (m_controller && m_controller->setRadius(radius)) m_desc.radius = radius;
}

float CPskCharacterControllerNX::GetHeight() { return m_controller ? m_controller->getHeight() : 0.0f; }

// The height is that of the straight part between the two round caps, which is why the radius is
// passed separately to the overlap test. Returns false when the new height is invalid, has no room
// or is refused by the platform.
bool CPskCharacterControllerNX::SetHeight(float height) {
  // A height the capsule cannot have changes nothing: checked before the capsule is moved.
  if (!m_controller || !std::isfinite(height) || !(height > 0)) return false;
  const float delta = height - m_controller->getHeight();
  const CMatVector3 up = UpVector();
  // Moving the centre by half the change keeps the foot in place: from height 1 to 1.5 the centre
  // rises 0.25, and the lower end stays 0.5 below the old centre. This starts from the cached
  // position, so RefreshPosition must have run since the last Move.
  const CMatVector3 centre = m_position + up * (delta * 0.5f);
  // A shorter capsule stays inside the space it already had, so room is tested just when growing.
  if (delta > 0) {
    // The capsule must not find itself: its collision is off during the test, and on afterwards.
    m_controller->setCollision(false);
    const bool blocked = m_scene->checkOverlapCapsule(PskToNx(centre - up * (height * 0.5f)),
                                                      PskToNx(centre + up * (height * 0.5f)),
                                                      m_controller->getRadius(), NX_ALL_SHAPES, 0xFFFFFFFFu);
    m_controller->setCollision(true);
    m_collision = true;
    if (blocked || OverlapsOtherCapsule(centre - up * (height * 0.5f), centre + up * (height * 0.5f)))
      return false;
  }
  m_controller->setPosition(NxExtendedVec3{centre.x, centre.y, centre.z});
  m_position = centre;
  return m_controller->setHeight(height);
}

bool CPskCharacterControllerNX::OverlapsOtherCapsule(const CMatVector3& bottom,
                                                     const CMatVector3& top) const {
  // The other walking capsules are not shapes of the scene the overlap test asks.
  NxControllerManager* manager = m_main ? m_main->GetControllerManager() : nullptr;
  if (!manager) return false;
  // Expects a live capsule, which SetHeight has checked before calling.
  const float radius = m_controller->getRadius();
  for (uint32_t i = 0; i < manager->getNbControllers(); ++i) {
    auto* other = dynamic_cast<NxCapsuleController*>(manager->getController(i));
    // Skips this capsule itself, those with collision switched off and those in another scene.
    if (!other || other == m_controller || !other->getCollision() || &other->getScene() != m_scene) continue;
    const NxExtendedVec3 p = other->getPosition();
    const CMatVector3 centre(float(p.x), float(p.y), float(p.z));
    const CMatVector3 half = PskControllerAxis(other->getUpDirection()) * (other->getHeight() * 0.5f);
    // Two capsules overlap when their centre lines are closer than the sum of the radii. With
    // radii of 0.5 each, a distance of 0.9 blocks, while exactly 1.0 is mere touching and does
    // not.
    if (PskSegmentDistance(bottom, top, centre - half, centre + half) < radius + other->getRadius())
      return true;
  }
  return false;
}

// Copies the platform's hit into the engine's own record and lets the receiver decide: true means
// push, false means no action. Without a receiver the answer is push.
NxControllerAction CPskCharacterControllerNX::onShapeHit(const NxControllerShapeHit& hit) {
  if (!m_receiver) return NX_ACTION_PUSH;
  CPskControllerShapeHit record;
  record.controller = this;
  record.position = CMatVector3(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
  record.normal = PskFromNx(hit.worldNormal);
  record.direction = PskFromNx(hit.dir);
  record.length = hit.length;
  return m_receiver->OnShapeHit(record) ? NX_ACTION_PUSH : NX_ACTION_NONE;
}

NxControllerAction CPskCharacterControllerNX::onControllerHit(const NxControllersHit& hit) {
  if (!m_receiver) return NX_ACTION_PUSH;
  // The user data was set to the wrapper in the constructor. The receiver must accept null here,
  // as the hit may name no other controller.
  auto* other = hit.other ? static_cast<CPskCharacterControllerNX*>(hit.other->getUserData()) : nullptr;
  return m_receiver->OnControllerHit(this, other) ? NX_ACTION_PUSH : NX_ACTION_NONE;
}
