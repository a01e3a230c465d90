// An image button split into equal cells along one axis: the pointer picks a cell and activation selects
// it.
#pragma once

#include "engine/ui/CUIWindowImageButton.h"

namespace Client::Interface {

class CDynamicDivisionButton : public CUIWindowImageButton {
 public:
  CDynamicDivisionButton(CUIStyle* style, const CUIRect& rect, int32_t command, bool vertical);

  void SetDivisionCount(int32_t count);
  bool Update(CUIControls& input, float seconds) override;
  void OnActivate(bool secondary) override;
  void Draw(CUIDisplay& display) override;

  int32_t GetCount() const { return m_count; }
  int32_t GetSelected() const { return m_selected; }
  int32_t GetHovered() const { return m_hovered; }
  void SetSelected(int32_t selected) { m_selected = selected; }

 private:
  bool m_vertical;
  int32_t m_count = 1;
  int32_t m_selected = -1;
  int32_t m_hovered = -1;
};

}  // namespace Client::Interface
