// The element that reacts to the pointer: hover and press, the style's event sounds, the tooltip with the
// bound key, drags from and drops onto an attached container, and its command on activation.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUIWindowElement.h"

class CUIDragDropContainer;

// Event sound slots the base button plays.
enum EUIButtonEvent : int {
  kUIButtonEnter = 0,
  kUIButtonLeave = 1,
  kUIButtonPress = 2,
  kUIButtonActivate = 3,
  kUIButtonPressDisabled = 7,
};

class CUIWindowButtonElement : public CUIWindowElement {
 public:
  static constexpr int kSoundSlots = 14;
  static constexpr int kSlotCommand = 15, kSlotParameter = 16;
  static constexpr int kNoActivationButton = 7;

  CUIWindowButtonElement(const CUIRect& rect, CUIStyle* style, int32_t command);
  ~CUIWindowButtonElement() override;

  bool Update(CUIControls& input, float seconds) override;
  void OnShow(bool shown) override;
  void OnActivate(bool secondary) override;

  // Slots 0..13 the event sounds, 15 the command, 16 the parameter; others are ignored.
  void SetProperty(int32_t slot, int32_t value);
  void SetDragDropContainer(CUIDragDropContainer* container);
  CUIDragDropContainer* GetDragDropContainer() const { return m_container; }
  static CUIWindow* GetRootWindow(CUIWindow* window);

  int32_t m_sounds[kSoundSlots];
  int32_t m_command;
  int32_t m_parameter = 0;
  std::u16string m_toolTip, m_toolTip2;
  float m_pressTime = 0.0f;
  float m_hoverTime = 0.0f;
  int32_t m_activationButtons[2] = {0, kNoActivationButton};

 protected:
  void PlayEvent(int slot);
  // 0 normal, 1 disabled, 2 pressed, 3 under the pointer.
  int DrawState() const;
  // The window rectangle moved by the state's shift and grown by its growth; both out.
  CUIRect ContentRect(CUIPoint& shift, CUIPoint& growth) const;
  void DrawBackground(CUIDisplay& display, const CUIRect& content);
  void DrawOverlay(CUIDisplay& display, const CUIRect& content);
  // The state's image colour: disabled, pressed, hover from the style, else normal.
  CUITextColor StateImageColour(const CUITextColor& normal) const;

 private:
  CUIDragDropContainer* m_container = nullptr;
};
