// A slider of equal divisions across a button: the division under the pointer is the hovered one, a
// click selects it. Its command carries either the template's parameter or the selected division.
#pragma once

#include <cstdint>

#include "engine/ui/CUIWindowImageButton.h"

namespace Client::Interface {

class CDynamicDivisionButton : public CUIWindowImageButton {
 public:
  static constexpr int32_t kNone = -1;

  CDynamicDivisionButton(const CUIRect& rect, CUIStyle* style, int32_t command, int32_t divisions);

  bool Update(CUIControls& input, float seconds) override;
  void OnActivate(bool secondary) override;
  void Draw(CUIDisplay& display) override;

  // At least one division. The selection and hover are kept inside the new count.
  void SetDivisions(int32_t divisions);
  int32_t GetDivisions() const { return m_divisions; }
  // A division past the last selects 0; a negative one selects none.
  void SetSelected(int32_t division);
  int32_t GetSelected() const { return m_selected; }
  // A division past the last, or a negative one, hovers none.
  void SetHovered(int32_t division);
  int32_t GetHovered() const { return m_hovered; }
  // The division at a horizontal position of the desktop, kNone outside the button.
  int32_t DivisionAt(int16_t x) const;
  // Set: the command's parameter is the selected division instead of the template's.
  void SetSendsDivision(bool sends) { m_sendsDivision = sends; }

 private:
  int32_t m_divisions;
  int32_t m_selected = kNone;
  int32_t m_hovered = kNone;
  bool m_sendsDivision = false;
};

}  // namespace Client::Interface
