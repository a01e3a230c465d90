// The status panel of the combat screen, the strategic map and the game start: campaign day, time of
// day, money, a day or night icon and the laptop button with its unread-mail icon.
#pragma once

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CAnimatedCounter.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Logic::BK {
class CSystem;
}

namespace Client::Interface {

class CDesktop;

class CGlobal : public CUIWindow, public CUITemplatesVisitor {
 public:
  explicit CGlobal(CDesktop* desktop);
  ~CGlobal() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  // Nothing without a world.
  void Update(Logic::BK::CSystem* rules);

  CElementTable& GetElements() { return m_elements; }
  CAnimatedCounter& GetMoney() { return m_money; }
  using CUIWindow::Update;

 private:
  CDesktop* m_owner;
  CElementTable m_elements;
  CAnimatedCounter m_money;
};

}  // namespace Client::Interface
