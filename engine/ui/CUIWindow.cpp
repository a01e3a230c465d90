/*
 * Keeps the tree of interface windows, in which a parent owns its children. Update carries input
 * down the tree and Render draws a window before its children, with visible topmost children last.
 * Commands, sounds, tool tips and key name requests travel the other way, from a window up through
 * its parents. Layout and fading are separate helpers: one computes a rectangle from the parent's,
 * the other drives a window's alpha over time.
 */
#include "engine/ui/CUIWindow.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"

CUICommandListener::~CUICommandListener() {
  for (CUIWindow* window : m_windows)
    if (window->GetListener() == this) window->SetListener(nullptr);
}

// Holds a window once at most, however often it is registered. SetListener keeps this list and the
// window's own pointer in step, so it is the way to change either.
void CUICommandListener::Listen(CUIWindow* window) {
  if (window && std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
    m_windows.push_back(window);
}

void CUICommandListener::Forget(CUIWindow* window) {
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

// Modes 0 and 2 measure the offset inward from the near and far edge, mode 1 from the centre. In a
// parent from 0 to 800, a width of 200 with offset 10 gives a left of 10, 590 and 310 for modes 0,
// 2 and 1. Another mode puts that edge at 0, ignoring parent and offset.
CUIRect LayoutRectangle(const CUILayout& layout, const CUIRect& parent) {
  int left = 0, top = 0;
  switch (layout.horizontal) {
    case 0:
      left = parent.left + layout.offsetX;
      break;
    case 1:
      left = (parent.left + parent.right) / 2 - layout.width / 2 + layout.offsetX;
      break;
    case 2:
      left = parent.right - layout.width - layout.offsetX;
      break;
    default:
      break;
  }
  switch (layout.vertical) {
    case 0:
      top = parent.top + layout.offsetY;
      break;
    case 1:
      top = (parent.top + parent.bottom) / 2 - layout.height / 2 + layout.offsetY;
      break;
    case 2:
      top = parent.bottom - layout.height - layout.offsetY;
      break;
    default:
      break;
  }
  return {int16_t(left), int16_t(top), int16_t(left + layout.width), int16_t(top + layout.height)};
}

CUIWindow::CUIWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, uint32_t flags)
    : m_flags(flags), m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

// The parent's list is not touched, so a window deleted on its own must first be taken out with
// RemoveChild.
CUIWindow::~CUIWindow() { DestroyBase(); }

void CUIWindow::DestroyBase() {
  DeleteChildren();
  RemoveFromListener();
  m_hotkeys.clear();
  m_topmost.clear();
  m_children.clear();
}

void CUIWindow::SetListener(CUICommandListener* listener) {
  if (m_listener == listener) return;
  RemoveFromListener();
  m_listener = listener;
  if (m_listener) m_listener->Listen(this);
}

void CUIWindow::RemoveFromListener() {
  if (m_listener) m_listener->Forget(this);
  m_listener = nullptr;
}

bool CUIWindow::GetKeyName(int32_t keyCode, std::u16string& out) {
  return m_parent ? m_parent->GetKeyName(keyCode, out) : false;
}

// The window's own listener is asked first, then the parent chain; the first to return true ends
// the search.
bool CUIWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (m_listener && m_listener->OnCommand(secondary, command, parameter)) return true;
  return m_parent ? m_parent->OnCommand(secondary, command, parameter) : false;
}

void CUIWindow::Draw(CUIDisplay&) {}
void CUIWindow::OnShow(bool) {}

// A navigation container counts as under the input wherever the cursor is.
bool CUIWindow::IsInputOver(CUIControls& input) {
  return (m_flags & kUINavigationContainer) != 0 || HitTest(input);
}

// The right and bottom edges are outside: a window from 10 to 20 is hit at 10 but not at 20, so
// neighbours sharing an edge are not both hit.
bool CUIWindow::HitTest(CUIControls& input) {
  const int x = input.m_cursor.x - input.m_origin.x, y = input.m_cursor.y - input.m_origin.y;
  return x >= m_left && x < m_right && y >= m_top && y < m_bottom;
}

void CUIWindow::PlaySound(int32_t sound) {
  if (sound != -1 && m_parent) m_parent->PlaySound(sound);
}

void CUIWindow::ShowToolTip(const std::u16string& text, int32_t command, int32_t parameter) {
  if (m_parent) m_parent->ShowToolTip(text, command, parameter);
}

uint32_t CUIWindow::GetNavigationDirections(CUIPoint) { return 0; }
void CUIWindow::OnActivate(bool) {}

// Depth first through visible children; the first non-zero answer wins.
intptr_t CUIWindow::QueryChildren() {
  for (CUIWindow* child : m_children)
    if (child->IsVisible())
      if (const intptr_t result = child->QueryChildren()) return result;
  return 0;
}

void CUIWindow::RebuildTopmost() {
  m_topmost.clear();
  for (CUIWindow* child : m_children)
    if (child->IsVisible() && (child->m_flags & kUITopmost)) m_topmost.push_back(child);
}

// Returns whether the window or a child took part in the input. A disabled window still updates
// its children, but is not active by itself and fires no hotkeys.
bool CUIWindow::Update(CUIControls& input, float seconds) {
  const bool over = !input.m_handled && IsInputOver(input);
  bool active = over && (m_flags & kUIDisabled) == 0;
  m_flags &= ~uint32_t(kUIHover | kUIHoverInside);
  RebuildTopmost();
  // A visible topmost child takes all input of its parent; of several, the last. The windows under it
  // have no pointer meanwhile: their hover and press go, or the button that opened it would stay lit.
  if (!m_topmost.empty()) {
    for (CUIWindow* child : m_children)
      if (child != m_topmost.back()) child->ClearTransientFlags();
    // The window's other children and its own hotkeys get no update while a topmost child is open.
    return m_topmost.back()->Update(input, seconds);
  }
  if (over && (m_flags & kUIInputTransparent) == 0) m_flags |= kUIHover;
  // Copied: a child's update may add or remove windows of this list.
  const std::vector<CUIWindow*> children = m_children;
  // List order matters: once a child marks the input handled, later siblings no longer count as
  // under it.
  for (CUIWindow* child : children) {
    if (!child->IsVisible()) continue;
    const bool childActive = child->Update(input, seconds);
    if (child->m_flags & (kUIHoverInside | kUIHover)) m_flags |= kUIHoverInside;
    if (!childActive) continue;
    active = true;
    if (child->m_flags & (kUIActivated | kUISecondaryActivated)) {
      // The argument means secondary; with both flags set the primary activation wins. Returning
      // here skips the remaining siblings and this window's hotkeys for this update.
      child->OnActivate((child->m_flags & kUIActivated) == 0);
      return true;
    }
  }
  // Claimed after the children have been asked, since a claim made earlier would hide the input
  // from them.
  if (active && (m_flags & kUIInputTransparent) == 0 && !input.m_handled) input.m_handled = true;
  if (m_flags & kUIDisabled) return active;
  // Copied because a command may change the hotkey list. Neither the cursor position nor a handled
  // input holds a hotkey back.
  for (const CUIHotkey& hotkey : std::vector<CUIHotkey>(m_hotkeys)) {
    int32_t counter = 0;
    if (hotkey.usePad && hotkey.padButton != kUINoPadButton)
      counter = input.GetCounter(kUIPadBase + hotkey.padButton);
    else if (!hotkey.usePad && hotkey.keyCode != kUINoKey)
      counter = input.GetCounter(hotkey.keyCode);
    else
      continue;
    // A press hotkey fires at a counter of 1 and not at 2 while the key stays down; the others
    // fire on a negative counter.
    if (hotkey.fireOnPress ? counter == 1 : counter < 0) {
      if (hotkey.sound != -1) PlaySound(hotkey.sound);
      OnCommand(false, hotkey.command, hotkey.parameter);
    }
  }
  return active;
}

void CUIWindow::ClearTransientFlags() {
  m_flags &= ~uint32_t(kUITransientMask);
  for (CUIWindow* child : m_children) child->ClearTransientFlags();
}

// Takes ownership. A child already in a tree leaves its old parent first, and adding it again to
// the same parent moves it to the end. Its rectangle is left as it is.
void CUIWindow::AddChild(CUIWindow* child) {
  if (!child || child == this) return;
  if (child->m_parent) child->m_parent->RemoveChild(child);
  m_children.push_back(child);
  child->m_parent = this;
}

// Does not delete the child; the caller is responsible for it from here on.
void CUIWindow::RemoveChild(CUIWindow* child) {
  const auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it != m_children.end()) m_children.erase(it);
}

void CUIWindow::DeleteChildren() {
  std::vector<CUIWindow*> children;
  // Emptied before deleting, so a destructor that calls RemoveChild on this window does not
  // disturb the list being walked.
  children.swap(m_children);
  for (CUIWindow* child : children) delete child;
}

// Returns the visibility from before the call. The hidden flag changes last, after the OnShow
// calls of this window and its visible direct children.
bool CUIWindow::Show(bool show) {
  const bool wasVisible = IsVisible();
  if (show == wasVisible) return wasVisible;
  // Update gives the input to the last visible topmost child, so the window being shown has to
  // move to the end.
  if (show && (m_flags & kUITopmost) && m_parent) BringToFront(m_parent, this);
  OnShow(show);
  if (show) m_flags &= ~uint32_t(kUITransientMask);
  for (CUIWindow* child : std::vector<CUIWindow*>(m_children))
    if (child->IsVisible()) child->OnShow(show);
  if (show)
    m_flags &= ~uint32_t(kUIHidden);
  else
    m_flags |= kUIHidden;
  return wasVisible;
}

void CUIWindow::ShowChildren(bool show) {
  for (CUIWindow* child : std::vector<CUIWindow*>(m_children)) {
    if (child->IsVisible() == show) continue;
    child->Show(show);
    child->OnShow(show);
  }
}

// Swaps the child with the last one at each level up to the root: bringing B forward in A B C D
// gives A D C B, so the order of the others is not kept.
void CUIWindow::BringToFront(CUIWindow* parent, CUIWindow* child) {
  // Bounded by the depth of the tree; a parent chain that loops back stops at its start.
  for (CUIWindow* start = parent; parent && child;) {
    std::vector<CUIWindow*>& list = parent->m_children;
    if (list.size() > 1) {
      const auto it = std::find(list.begin(), list.end(), child);
      if (it != list.end()) std::iter_swap(it, list.end() - 1);
    }
    child = parent;
    parent = parent->m_parent;
    if (parent == start) break;
  }
}

// Without recursive the children go on reacting, because Update still visits them under a disabled
// parent.
void CUIWindow::SetEnabled(bool enabled, bool recursive) {
  if (enabled)
    m_flags &= ~uint32_t(kUIDisabled);
  else
    m_flags |= kUIDisabled;
  if (recursive)
    for (CUIWindow* child : m_children) child->SetEnabled(enabled, true);
}

// Render uses each window's own alpha and does not multiply it by the parent's, so fading a whole
// tree needs recursive.
void CUIWindow::SetAlpha(float alpha, bool recursive) {
  m_alpha = alpha;
  if (recursive)
    for (CUIWindow* child : m_children) child->SetAlpha(alpha, true);
}

// Children hold their rectangles in the same coordinates as the parent, not relative to it, so
// they must be moved along.
void CUIWindow::Move(int16_t dx, int16_t dy) {
  m_left = int16_t(m_left + dx);
  m_right = int16_t(m_right + dx);
  m_top = int16_t(m_top + dy);
  m_bottom = int16_t(m_bottom + dy);
  MoveChildren(dx, dy);
}

void CUIWindow::MoveChildren(int16_t dx, int16_t dy) {
  for (CUIWindow* child : m_children) child->Move(dx, dy);
}

// Own hotkeys come before those of visible, enabled children. A pad button is returned offset by
// kUIPadBase, the same code Update passes to GetCounter.
int32_t CUIWindow::GetHotkeyOfCommand(int32_t command) const {
  for (const CUIHotkey& hotkey : m_hotkeys)
    if (hotkey.command == command) return hotkey.usePad ? kUIPadBase + hotkey.padButton : hotkey.keyCode;
  for (const CUIWindow* child : m_children) {
    if (!child->IsVisible() || (child->m_flags & kUIDisabled)) continue;
    const int32_t code = child->GetHotkeyOfCommand(command);
    if (code != kUINoKey) return code;
  }
  return kUINoKey;
}

uint8_t CUIWindow::Render(CUIDisplay& display, uint8_t layer) {
  // Only the window's own drawing is skipped when transparent; its children are still rendered
  // with their own alpha.
  if (m_alpha > 0.0001f) {
    display.SetAlpha(m_alpha);
    Draw(display);
  }
  RebuildTopmost();
  const std::vector<CUIWindow*> topmost = m_topmost;
  for (CUIWindow* child : std::vector<CUIWindow*>(m_children))
    if (child->IsVisible() && (child->m_flags & kUITopmost) == 0) layer = child->Render(display, layer);
  // Topmost children change the display's layer; it is put back afterwards for whatever the caller
  // draws next.
  const uint8_t remembered = display.GetLayer();
  for (CUIWindow* child : topmost) {
    layer = layer >= 245 ? 255 : uint8_t(layer + 25);
    display.SetLayer(layer);
    layer = child->Render(display, layer);
  }
  display.SetLayer(remembered);
  return layer;
}

// Restarts the clock but leaves the window's alpha alone until the first Update.
void CUIFade::Start(int32_t fadeState, float fadeExponent, float fadeDuration) {
  type = 1;
  exponent = fadeExponent;
  duration = fadeDuration;
  elapsed = 0.0f;
  state = fadeState;
}

// Returns false once hidden. Easing gets the elapsed share of the duration: 0.125 of 0.5 seconds
// is 0.25.
bool CUIFade::Update(CUIWindow* window, float seconds) {
  elapsed += seconds;
  const CUIEasing easing{type, exponent};
  // A duration of zero or less (or not a number) ends the fade at once rather than dividing by it.
  const bool over = !(duration > 0.0f) || elapsed > duration;
  if (state == kFadingIn) {
    if (over) {
      elapsed = 0.0f;
      state = kShown;
      // Set outright, as the last eased step may have stopped short of full alpha.
      if (window) window->SetAlpha(1.0f, true);
    } else if (window) {
      window->SetAlpha(EvaluateEasing(easing, elapsed / duration), true);
    }
  } else if (state == kFadingOut) {
    if (over) {
      // The alpha stays at its last step and the window is not hidden here; the false result tells
      // the caller that the fade has ended.
      state = kHidden;
      elapsed = 0.0f;
    } else if (window) {
      window->SetAlpha(1.0f - EvaluateEasing(easing, elapsed / duration), true);
    }
  }
  return state != kHidden;
}
