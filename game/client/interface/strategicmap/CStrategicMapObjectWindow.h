// One clickable marker of the world map: a location with its icon, function picture, name and badges, or a
// squad or troop with its squad icon and state; command 2217 with its index in the object layer.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector2.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowButtonElement.h"

namespace Logic::BK {
class CWorldObjectLocation;
class CWorldObjectSquad;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

class CStrategicMapObjectWindow : public CUIWindowButtonElement {
 public:
  static constexpr int32_t kCommand = 2217;
  static constexpr int32_t kNoIcon = 29;
  enum EState : int32_t { kFree = 0, kSquad = 1, kLocation = 2 };
  enum EIcon : int32_t {
    kLargeLocation = 0,
    kSquadIcon = 1,
    kSmallLocation = 2,
    kFirstBadge = 3,
    kSecondBadge = 4
  };
  // Images per icon: own, own selected, hostile, hostile selected.
  static const int32_t kIconImages[12][4];

  // corner: the layer's rectangle corner, added when drawing.
  CStrategicMapObjectWindow(CDesktop* desktop, CUIPoint corner, uint8_t baseLayer, int32_t index);

  void Draw(CUIDisplay& display) override;

  void Reset();
  void SetSquad(const Logic::BK::CWorldObjectSquad& squad);
  void SetLocation(const Logic::BK::CWorldObjectLocation& location);
  // Hit box around the mapped position: 16 pixels each way, 12 for a small location.
  void PlaceAt(CUIPoint position);

  int32_t GetState() const { return m_state; }
  bool IsHostile() const { return m_hostile != 0; }
  int32_t GetKind() const { return m_kind; }
  int32_t GetId() const { return m_id; }
  int32_t GetIndex() const { return m_parameter; }
  int32_t GetBadge(int n) const { return m_badges[n]; }
  int32_t GetIcon() const { return m_icon; }
  int32_t GetSecondIcon() const { return m_secondIcon; }
  const CMatVector2& GetMapPosition() const { return m_position; }
  const std::u16string& GetLabel() const { return m_label; }
  bool IsSmall() const { return m_small; }
  uint8_t GetDrawLayer() const { return m_drawLayer; }
  const CUIStyleImage& GetPicture(bool selected) const { return selected ? m_selectedPicture : m_picture; }
  void SetToolTip(const std::u16string& text) { m_toolTip = text; }

 private:
  const CUIStyleImage* IconImage(int32_t icon) const;

  CDesktop* m_desktop;
  CUIPoint m_corner;
  uint8_t m_baseLayer;
  uint8_t m_drawLayer;
  int32_t m_state = kFree;
  int32_t m_hostile = 0;
  int32_t m_kind = 5;
  int32_t m_id = -1;
  int32_t m_badges[2] = {-1, -1};
  int32_t m_icon = kNoIcon;
  CUIStyleImage m_picture, m_selectedPicture;
  int32_t m_secondIcon = kNoIcon;
  CMatVector2 m_position;
  std::u16string m_label;
  bool m_small = false;
};

}  // namespace Client::Interface
