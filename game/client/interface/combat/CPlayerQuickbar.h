// One squad member's bar in the combat screen's left column: portrait with name and slot number, health
// and energy, status icons, visibility and noise, and the three hand slots (weapon, item, ammunition)
// through which he arms, reloads or opens his character screen.
#pragma once

#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/combat/CPlayerBasicInfo.h"
#include "game/client/interface/elements/CElementTable.h"

class CUIWindowImageView;

namespace Logic::BK {
class CWorldCharacter;
}
namespace Game::BK {
class CPlayerControlMouse;
}

namespace Client::Interface {

class CBarButton;
class CPlayerInventorySlot;
class CPortraitImageButton;
class CPortraitRenderer;

class CPlayerQuickbar : public CUIWindow, public CUITemplatesVisitor, public CPlayerBasicInfo {
 public:
  static constexpr int32_t kTemplate = 12;
  static constexpr int kHandSlots = 3;
  // The hit flash of the portrait, seconds.
  static constexpr float kFlashSeconds = 2.1f;
  // Inventory places of the hand slots: weapon, item, ammunition.
  static constexpr int32_t kHandPlaces[kHandSlots] = {0, 1, 8};
  enum EEntry : uint32_t { kVisibility = 0, kLoudness, kName, kSlot, kEntries };

  // portrait: the HUD's renderer of the slot, may be null.
  CPlayerQuickbar(CDesktop* desktop, const CUIRect& rect, int slot, CPortraitRenderer* portrait);
  ~CPlayerQuickbar() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void ShowToolTip(const std::u16string& text, int32_t command, int32_t parameter) override;

  void Update(const Logic::BK::CWorldCharacter& character, float visibility, float noise, bool reloading,
              bool clearingJam);
  using CUIWindow::Update;
  // Button n's pressed state is inverted when toggle is set, the other two are released; answers whether
  // button n is pressed now.
  bool ToggleHandSlot(int n, bool toggle);
  void ReleaseHandSlots();

  // The mouse control whose pending member order the toggle button's pointer shows; may be null.
  void SetMouse(Game::BK::CPlayerControlMouse* mouse) { m_mouse = mouse; }

  int GetSlot() const { return m_slot; }
  int32_t GetCharacterId() const { return m_characterId; }
  void SetCharacterId(int32_t id) { m_characterId = id; }
  void ShowSelection(bool shown);
  bool IsSelectionShown() const;
  int32_t GetShownVisibility() const { return m_visibility; }
  int32_t GetShownNoise() const { return m_noise; }
  CPortraitImageButton* GetPortraitButton() const { return m_portraitButton; }
  CPlayerInventorySlot* GetHandSlot(int n) const { return n >= 0 && n < kHandSlots ? m_hands[n] : nullptr; }
  CBarButton* GetNoiseBar() const { return m_noiseBar; }
  CBarButton* GetVisibilityBar() const { return m_visibilityBar; }
  CUIWindowButtonElement* GetToggleButton() const { return m_toggle; }
  CElementTable& GetElements() { return m_elements; }
  const std::string& GetShownName() const { return m_lastName; }

 private:
  void UpdateHandSlots(const Logic::BK::CWorldCharacter& character, bool reloading, bool clearingJam);

  int m_slot;
  CDesktop* m_owner;
  CPortraitRenderer* m_portrait;
  int32_t m_lastHealth = -1;
  std::string m_lastName;
  int32_t m_characterId = -1;
  CElementTable m_elements;
  CBarButton* m_noiseBar = nullptr;
  CBarButton* m_visibilityBar = nullptr;
  CUIWindowImageView* m_selection = nullptr;
  CUIWindowButtonElement* m_toggle = nullptr;
  Game::BK::CPlayerControlMouse* m_mouse = nullptr;
  CPortraitImageButton* m_portraitButton = nullptr;
  CPlayerInventorySlot* m_hands[kHandSlots] = {};
  int32_t m_visibility = 0, m_visibilityTarget = 0;
  bool m_visibilityFirst = true;
  int32_t m_noise = 0, m_noiseTarget = 0;
  bool m_noiseFirst = true;
};

// One step of a shown value toward its target: a tenth of the way, at least 1, never past it.
int32_t EaseTowards(int32_t shown, int32_t target);

}  // namespace Client::Interface
