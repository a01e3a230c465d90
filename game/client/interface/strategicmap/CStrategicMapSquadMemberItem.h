// One mercenary row of the strategic map's squad panel: name, portrait, health and energy bars, and the
// buttons that select the mercenary or open his inventory (their parameter is the row).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
class CWorldObjectPlayer;
}

namespace Client::Interface {

class CPortraitRenderer;

class CStrategicMapSquadMemberItem : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 159;
  static constexpr uint32_t kPortraitSize = 68;
  enum {
    kName,
    kInventoryButton,
    kSelectButton,
    kPortrait,
    kHealthBar,
    kHealthBarBG,
    kEnergyBar,
    kEnergyBarBG,
    kElementCount
  };

  CStrategicMapSquadMemberItem(CDesktop* desktop, const CUIRect& rect, int32_t row);
  ~CStrategicMapSquadMemberItem() override;

  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void SetMember(const Logic::BK::CWorldObjectPlayer& member);
  void SetSelected(bool selected);
  bool IsSelected() const { return m_selected; }
  void RenderPortrait(float seconds);
  // The next RenderPortrait draws the face again.
  void Invalidate() { m_portraitDirty = true; }
  bool IsPortraitDirty() const { return m_portraitDirty; }
  int32_t GetRow() const { return m_row; }
  const std::string& GetShownName() const { return m_shownName; }
  int16_t GetBarWidth() const { return m_barWidth; }

  // R(x): the truncated value, one more from a fraction of one half.
  static int32_t RoundHalfUp(float value);

 private:
  int32_t m_row;
  std::unique_ptr<CPortraitRenderer> m_portrait;  // null without a display
  std::string m_shownName;
  bool m_portraitDirty = false;
  bool m_selected = false;
  int16_t m_barWidth = 0, m_barHeight = 0;
};

}  // namespace Client::Interface
