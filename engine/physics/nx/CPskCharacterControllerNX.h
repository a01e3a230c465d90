// The back end's walking capsule: the platform capsule controller, whose hit reports come here and are
// handed to the owner's receiver.
#pragma once

#include "engine/physics/CPskCharacterController.h"
#include "platform/physx/NxController.h"

class CPskMainNX;

class CPskCharacterControllerNX : public CPskCharacterController, public NxUserControllerHitReport {
 public:
  // Creates the platform controller; IsLive tells whether that worked.
  CPskCharacterControllerNX(CPskMainNX* main, const CPskControllerDesc& desc, const CMatVector3& position,
                            int stance);
  ~CPskCharacterControllerNX() override;

  void Release() override { delete this; }
  void SetPosition(const CMatVector3& position) override;
  void SetCollision(bool enable) override;
  void SetStepOffset(float offset) override;
  void SetRadius(float radius) override;
  void SetHitReport(CPskControllerHitReceiver* receiver) override { m_receiver = receiver; }
  float GetHeight() override;
  bool SetHeight(float height) override;

  NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override;
  NxControllerAction onControllerHit(const NxControllersHit& hit) override;

  bool IsLive() const { return m_controller != nullptr; }
  // The move of this frame: velocity x dt.
  void Move(float dt);
  // Copies the platform position into the cached position.
  void RefreshPosition();
  // The scene or the back end is going away: the platform controller is released, and every operation
  // does nothing from now on.
  void Detach();
  NxCapsuleController* GetNxController() const { return m_controller; }

 private:
  friend class CPskMainNX;
  CMatVector3 UpVector() const;
  // Whether the capsule from bottom to top (its end spheres' centres) would overlap another walking capsule.
  bool OverlapsOtherCapsule(const CMatVector3& bottom, const CMatVector3& top) const;

  CPskMainNX* m_main;
  NxCapsuleController* m_controller = nullptr;
  NxScene* m_scene = nullptr;
  CPskControllerHitReceiver* m_receiver = nullptr;
};
