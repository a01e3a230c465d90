// The visual of one rules vehicle: body, shadow, physics part and its state effect.
#pragma once

#include "game/game/CWorldViewItem.h"

namespace Logic::BK {
class CVehicle;
}
namespace Visual {
class CTemplateManager;
}

namespace Game::BK {

class CVehicle : public Game::CWorldViewItem {
 public:
  CVehicle(Logic::BK::CVehicle* vehicle, Visual::CTemplateManager* templates);
  ~CVehicle() override;
  CVehicle(const CVehicle&) = delete;
  CVehicle& operator=(const CVehicle&) = delete;

  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;
  // Follows the rules vehicle's position and heading.
  virtual void Place();
  virtual void Update(float seconds);

  Logic::BK::CVehicle* GetLogicVehicle() const { return m_vehicle; }

 protected:
  Logic::BK::CVehicle* m_vehicle;
  Visual::CTemplateManager* m_templates;
};

}  // namespace Game::BK
