/*
 * Compares each frame's input with the flags the previous frame left, so a press or a release
 * shows up as a difference between two frames. Update lets the base dispatch find out whether the
 * pointer is on the button, works out what changed and writes the new flags last. The drawing
 * helpers read those flags through DrawState, which keeps offsets, images and colours in
 * agreement. Update here only raises the activation flags; OnActivate is what hands the stored
 * command to OnCommand.
 */
#include "engine/ui/CUIWindowButtonElement.h"

#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDragDropContainer.h"
#include "engine/ui/CUIStyle.h"

CUIWindowButtonElement::CUIWindowButtonElement(const CUIRect& rect, CUIStyle* style, int32_t command)
    : CUIWindowElement(rect, 0, style), m_command(command) {
  // The sounds are copied, so SetProperty can replace one for this button without touching the
  // style; -1 stands in when there is no style.
  for (int i = 0; i < kSoundSlots; ++i) m_sounds[i] = style ? style->m_sounds[i] : -1;
}

CUIWindowButtonElement::~CUIWindowButtonElement() = default;

void CUIWindowButtonElement::SetProperty(int32_t slot, int32_t value) {
  if (slot >= 0 && slot < kSoundSlots)
    m_sounds[slot] = value;
  else if (slot == kSlotCommand)
    m_command = value;
  else if (slot == kSlotParameter)
    m_parameter = value;
}

// The drag and drop flags are taken from the container at this moment, so a later change of its
// settings needs another call. Null detaches it and clears both. The button keeps a plain pointer
// and does not delete the container.
void CUIWindowButtonElement::SetDragDropContainer(CUIDragDropContainer* container) {
  m_container = container;
  m_flags &= ~uint32_t(kUICanDrag | kUIAcceptsDrops);
  if (container && container->m_canDrag) m_flags |= kUICanDrag;
  if (container && container->m_acceptsDrops) m_flags |= kUIAcceptsDrops;
}

CUIWindow* CUIWindowButtonElement::GetRootWindow(CUIWindow* window) {
  while (window && window->GetParent()) window = window->GetParent();
  return window;
}

void CUIWindowButtonElement::PlayEvent(int slot) {
  if (slot >= 0 && slot < kSoundSlots) PlaySound(m_sounds[slot]);
}

void CUIWindowButtonElement::OnShow(bool shown) {
  // Hiding drops hover, press and the hover sound mark, so a button hidden in mid-press does not
  // activate when it is shown again. The secondary held flag lies outside the mask and stays.
  if (shown)
    m_pressTime = 0.0f;
  else
    m_flags &= ~uint32_t(kUITransientMask);
}

void CUIWindowButtonElement::OnActivate(bool secondary) { OnCommand(secondary, m_command, m_parameter); }

bool CUIWindowButtonElement::Update(CUIControls& input, float seconds) {
  const bool disabled = IsDisabled();
  // The base dispatch answers false for a disabled window; the button still follows the pointer over it,
  // so that a press there is heard (and never activates).
  const bool overDisabled = disabled && !input.m_handled && IsInputOver(input);
  bool handled = CUIWindow::Update(input, seconds) || overDisabled;
  // Cleared before the early return below, so an activation lasts one frame.
  m_flags &= ~uint32_t(kUIActivated);
  // Runs on whether or not anything is pressed; OnShow(true) sets it back to zero.
  m_pressTime += seconds;
  bool pressing = false, secondary = false, activate = false, secondaryActivate = false;
  const bool enabled = !disabled;
  // True on the frame the secondary input goes up: held last frame, not held now. It captures by
  // reference, so it must be called after secondary has been read from the input.
  auto secondaryRelease = [&] {
    return enabled && (m_flags & kUISecondaryEnabled) && (m_flags & kUISecondaryHeld) && !secondary;
  };
  if (!handled) {
    // The leave sound is played only if the enter sound was. Clearing the mark also ends a press
    // below, so sliding off with the button held cancels it.
    if (m_flags & kUIHoverSoundPlayed) PlayEvent(kUIButtonLeave);
    m_flags &= ~uint32_t(kUIHover | kUIHoverSoundPlayed);
  } else if (input.m_dragSource == nullptr) {
    m_flags |= kUIHoverInside;
    std::u16string text =
        (m_elementFlags & kUIElementSecondToolTip) && !m_toolTip2.empty() ? m_toolTip2 : m_toolTip;
    if (CUIWindow* root = GetRootWindow(this)) {
      // The key is looked up from the root by command, so its name is added to whichever tooltip
      // text was chosen.
      const int32_t code = root->GetHotkeyOfCommand(m_command);
      std::u16string name;
      if (code != kUINoKey && root->GetKeyName(code, name)) text += name;
    }
    ShowToolTip(text, m_command, m_parameter);
    m_hoverTime += seconds;
    // The range test keeps the shift below the 32 bits of the mask; an entry of 7 means unused.
    for (const int32_t button : m_activationButtons)
      if (button != kNoActivationButton && button >= 0 && button < 32 && (input.m_held & (1u << button)))
        pressing = true;
    secondary = input.m_secondary;
    if (pressing) {
      // The pointer arrived with the button already held: nothing of this frame changes.
      if ((m_flags & kUIHoverSoundPlayed) == 0) return handled;
      // Still set from an earlier frame, so the press sound and the drag start happen once per
      // press.
      if (m_flags & kUIPressed) {
        secondaryActivate = secondaryRelease();
      } else if (disabled) {
        PlayEvent(kUIButtonPressDisabled);
      } else {
        // A locked container activates the button on the press itself instead of starting a drag.
        if ((m_flags & kUICanDrag) && m_container) {
          if (m_container->IsLocked(input))
            activate = true;
          else if (m_container->CanDrag() && input.BeginDrag(m_container))
            m_flags |= kUIDragStarted;
        }
        PlayEvent(kUIButtonPress);
      }
    } else {
      // Activation needs a press that began on this button: a pointer that arrives with the button
      // held never gets the pressed flag, so its release only plays the enter sound.
      if ((m_flags & kUIPressed) == 0 || (m_flags & kUIHoverSoundPlayed) == 0) {
        secondaryActivate = secondaryRelease();
      } else if (enabled) {
        activate = true;
        if (m_elementFlags & kUIElementToggle) SetChecked((m_flags & kUIChecked) == 0);
        PlayEvent(kUIButtonActivate);
      }
      if ((m_flags & kUIHoverSoundPlayed) == 0) {
        PlayEvent(kUIButtonEnter);
        m_flags |= kUIHoverSoundPlayed;
      }
    }
  } else if ((m_flags & kUIAcceptsDrops) == 0) {
    // During a drag, a button that takes no drops does not light up under the pointer.
    m_flags &= ~uint32_t(kUIHover | kUIHoverInside);
  } else if (m_container && input.m_item) {
    input.SetDropTarget(m_container);
  }
  // Written last because the tests above need the previous frame's values. A disabled button gets
  // the pressed flag too, which limits its refusal sound to one per press.
  auto set = [this](uint32_t flag, bool on) { m_flags = on ? m_flags | flag : m_flags & ~flag; };
  set(kUIPressed, (m_flags & kUIHoverSoundPlayed) && pressing);
  set(kUISecondaryHeld, secondary);
  set(kUIActivated, activate);
  set(kUISecondaryActivated, secondaryActivate);
  return handled;
}

// The order is the priority: disabled hides a press, and a press hides hover. The result also
// indexes the four-entry tables below.
int CUIWindowButtonElement::DrawState() const {
  if (IsDisabled()) return 1;
  if (m_flags & kUIPressed) return 2;
  if (m_flags & kUIHover) return 3;
  return 0;
}

CUIRect CUIWindowButtonElement::ContentRect(CUIPoint& shift, CUIPoint& growth) const {
  shift = growth = {};
  const int state = DrawState();
  if (m_style && state == 2) {
    shift = m_style->m_pressedShift;
    growth = m_style->m_pressedGrowth;
  } else if (m_style && state == 3) {
    shift = m_style->m_hoverShift;
    growth = m_style->m_hoverGrowth;
  }
  // Growth is added on both sides: left 10 and right 110 with growth 2 and shift 1 give 9 and 113,
  // so the width goes from 100 to 104.
  return {int16_t(m_left - growth.x + shift.x), int16_t(m_top - growth.y + shift.y),
          int16_t(m_right + growth.x + shift.x), int16_t(m_bottom + growth.y + shift.y)};
}

CUITextColor CUIWindowButtonElement::StateImageColour(const CUITextColor& normal) const {
  // Entry 0 is a filler, since state 0 returns the normal colour before the table is read.
  static constexpr int32_t kStates[4] = {0, kUIStateImageDisabled, kUIStateImagePressed, kUIStateImageHover};
  const int state = DrawState();
  return state == 0 || !m_style ? normal : m_style->GetTextColor(kStates[state]);
}

void CUIWindowButtonElement::DrawBackground(CUIDisplay& display, const CUIRect& content) {
  static constexpr int32_t kSlots[4] = {0, 1, 2, 3};
  CUIRect source;
  CDspTexture* texture = m_style ? m_style->GetImage(kSlots[DrawState()], source) : nullptr;
  if (texture)
    display.DrawImageGradient(content, texture, source, StateImageColour(m_imageColour), 1, m_layer);
}

void CUIWindowButtonElement::DrawOverlay(CUIDisplay& display, const CUIRect& content) {
  const bool toggles = (m_elementFlags & kUIElementToggle) != 0;
  // A toggle shows its overlay only while checked and ignores the no-overlay flag; other buttons
  // show it unless that flag is set.
  if (toggles ? (m_flags & kUIChecked) == 0 : (m_elementFlags & kUIElementNoOverlay) != 0) return;
  static constexpr int32_t kSlots[4] = {4, 5, 6, 7};
  CUIRect source;
  CDspTexture* texture = m_style ? m_style->GetImage(kSlots[DrawState()], source) : nullptr;
  if (texture)
    display.DrawImageGradient(content, texture, source, StateImageColour(m_imageColour), 1,
                              UIElementLayer(m_layer, 2));
}
