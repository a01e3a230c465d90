// The overlay of a squad member's character sheet and inventory; its screen comes with the tactical
// screens. Escape leaves it open while its split-count window is. It keeps which soldiers' equipment it
// changed, so that the combat screen can have them re-arm or change clothes when it closes.
#pragma once

#include <cstdint>
#include <map>

#include "code_shared/base/CMatVector3.h"
#include "game/client/interface/COverlayWindow.h"

namespace Logic::BK {
class CWorldCharacter;
}

namespace Client::Interface {

class CPlayerCharacter : public COverlayWindow {
 public:
  // What the screen changed of a soldier's equipment.
  enum EChange : uint32_t {
    kChangedWeapon = 0x1,
    kChangedClothing = 0x2,
    kChangedAmmunition = 0x4,
    kChangedAttachment = 0x8
  };

  using COverlayWindow::COverlayWindow;
  bool HasOpenDialog() const override { return m_countWindow != nullptr && m_countWindow->IsVisible(); }

  // The soldier the sheet opens on and where he stands; the change record starts empty.
  void Show(Logic::BK::CWorldCharacter* character, const CMatVector3& position) {
    m_character = character;
    m_position = position;
    m_changes.clear();
  }
  Logic::BK::CWorldCharacter* GetCharacter() const { return m_character; }
  const CMatVector3& GetPosition() const { return m_position; }
  void SetChangeFlag(int32_t characterId, uint32_t flag) { m_changes[characterId] |= flag; }
  bool HasChangeFlag(int32_t characterId, uint32_t flag) const {
    const auto it = m_changes.find(characterId);
    return it != m_changes.end() && (it->second & flag) != 0;
  }

  // The split-count window, a child of the overlay once the screen makes it.
  CUIWindow* m_countWindow = nullptr;

 private:
  Logic::BK::CWorldCharacter* m_character = nullptr;
  CMatVector3 m_position;
  std::map<int32_t, uint32_t> m_changes;
};

}  // namespace Client::Interface
