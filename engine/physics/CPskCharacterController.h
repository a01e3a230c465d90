// Walking capsules: a capsule that slides along the scene by the velocity its owner sets, reports what it
// touched and changes its height between three stances while keeping its feet in place.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"

// Seven 32-bit words, in this order.
struct CPskControllerDesc {
  float heights[3] = {0, 0, 0};  // per stance
  float slopeLimit = 0;          // cosine of the steepest walkable slope; 0 for none
  float skinWidth = 0;
  int32_t upAxis = 1;  // 0 x, 1 y, any other value z
  float radius = 0;
};

class CPskCharacterController;

struct CPskControllerShapeHit {
  CPskCharacterController* controller = nullptr;
  CMatVector3 position;
  CMatVector3 normal;
  CMatVector3 direction;
  float length = 0;
};

// Implemented by the owner of a controller. True asks for the touched body to be pushed.
class CPskControllerHitReceiver {
 public:
  virtual bool OnShapeHit(const CPskControllerShapeHit& hit) = 0;
  virtual bool OnControllerHit(CPskCharacterController* controller, CPskCharacterController* other) = 0;
  virtual ~CPskControllerHitReceiver() = default;
};

class CPskCharacterController {
 public:
  static constexpr uint32_t kCollisionUp = 1;
  static constexpr uint32_t kCollisionDown = 2;
  static constexpr uint32_t kCollisionSides = 4;

  virtual void Release() = 0;
  // Teleports the capsule's centre.
  virtual void SetPosition(const CMatVector3& position) = 0;
  virtual void SetCollision(bool enable) = 0;
  virtual void SetStepOffset(float offset) = 0;
  virtual void SetRadius(float radius) = 0;
  virtual void SetHitReport(CPskControllerHitReceiver* receiver) = 0;
  virtual float GetHeight() = 0;
  virtual ~CPskCharacterController() = default;
  // Keeps the bottom of the capsule where it is. Growing is refused (false, nothing changed) when the
  // taller capsule would overlap something.
  virtual bool SetHeight(float height) = 0;

  CMatVector3 m_position;  // the capsule's centre, refreshed after every simulation
  CMatVector3 m_velocity;  // set by the owner; the next move goes velocity x dt
  int32_t m_stance = 0;
  CPskControllerDesc m_desc;
  uint32_t m_collisionFlags = 0;  // of the last move: kCollisionUp, kCollisionDown, kCollisionSides
  bool m_collision = true;
  uint32_t m_groupMask = 0xFFFFFFFFu;  // groups a move collides with

 protected:
  CPskCharacterController() = default;
};
