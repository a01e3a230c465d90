// The visual of one rules vehicle: its body, shadow mesh and physics part placed where the rules put it,
// and the effect of its state (smoke when damaged, fire when destroyed).
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CWorldViewItem.h"

namespace Logic::BK {
class CVehicle;
}
namespace Visual {
class CEffect;
class CPhysic;
class CResource;
class CTemplateManager;
}  // namespace Visual

namespace Game::BK {

class CVehicle : public Game::CWorldViewItem {
 public:
  static constexpr int kStates = 3;
  // Template ids of a row: body, shadow mesh, physics, and an effect per state (0: none).
  struct CTemplates {
    uint32_t body, shadow, physics;
    uint32_t effects[kStates];
  };
  static const CTemplates kTemplates[3];
  // The row of the rules' vehicle kind: tanks 1, target dummies 2, every other vehicle 0.
  static int TemplateRow(int32_t kind);

  CVehicle(Logic::BK::CVehicle* vehicle, Visual::CTemplateManager* templates);
  ~CVehicle() override;
  CVehicle(const CVehicle&) = delete;
  CVehicle& operator=(const CVehicle&) = delete;

  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;
  // Once after creation: the parts where the rules vehicle stands.
  virtual void Place();
  // Every frame: the effect of the vehicle's state plays, the previous one stops.
  virtual void Update(float seconds);

  Logic::BK::CVehicle* GetLogicVehicle() const { return m_vehicle; }
  Visual::CResource* GetBody() const { return m_body; }
  Visual::CResource* GetShadowMesh() const { return m_shadow; }
  Visual::CPhysic* GetPhysics() const { return m_physics; }
  Visual::CEffect* GetEffect(int state) const {
    return state >= 0 && state < kStates ? m_effects[state] : nullptr;
  }
  Visual::CEffect* GetCurrentEffect() const { return m_current; }
  // Rotation about Y by the rules vehicle's heading at its position.
  CMatMatrix43 GetTransform() const;

 protected:
  Logic::BK::CVehicle* m_vehicle;
  Visual::CTemplateManager* m_templates;
  Visual::CResource* m_body = nullptr;
  Visual::CResource* m_shadow = nullptr;
  Visual::CPhysic* m_physics = nullptr;
  Visual::CEffect* m_current = nullptr;
  Visual::CEffect* m_effects[kStates] = {};
};

// Body and shadow mesh: part "default" and flags for drawing (0x20) or for casting only (0x20, 0x10, not
// 0x1).
void PrepareVehicleMesh(Visual::CResource* mesh, bool shadowOnly, const CMatMatrix43& transform);
// The physics part in collision group 4, owned by the vehicle id.
void PrepareVehiclePhysics(Visual::CPhysic* physics, const CMatMatrix43& transform, int32_t vehicleId);

}  // namespace Game::BK
