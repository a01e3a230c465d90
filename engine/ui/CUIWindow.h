// The base of every interface object: a rectangle in desktop coordinates with owned children, state
// flags, an alpha, an optional command listener and hotkeys. The tree takes each frame's input from the
// root in hit-test order and is drawn from the root; commands travel up the parents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/EvaluateEasing.h"
#include "engine/ui/CUIRect.h"

class CUIControls;
class CUIDisplay;
class CUIWindow;

enum EUIWindowFlag : uint32_t {
  kUIHidden = 0x1,
  kUIInputTransparent = 0x2,
  kUIHover = 0x4,
  kUIPressed = 0x8,
  kUIActivated = 0x10,
  kUIHoverSoundPlayed = 0x20,
  kUIDisabled = 0x40,
  kUITopmost = 0x80,
  kUIChecked = 0x100,
  kUINavigationContainer = 0x200,
  kUIHoverInside = 0x1000,
  kUIAcceptsDrops = 0x2000,
  kUICanDrag = 0x4000,
  kUIDragStarted = 0x8000,
  kUISecondaryEnabled = 0x10000,
  kUISecondaryHeld = 0x20000,
  kUISecondaryActivated = 0x40000,
  kUITransientMask = 0x103c,
};

constexpr int32_t kUINoKey = 217;
constexpr int32_t kUINoPadButton = 24;
// Counter index of the first pad's first button: a pad binding reports this plus its button.
constexpr int32_t kUIPadBase = 129;

// One binding of a window: a key (or mouse button) code or a pad button raising a command.
struct CUIHotkey {
  int32_t keyCode = kUINoKey;
  int32_t padButton = kUINoPadButton;
  bool usePad = false;
  int32_t command = 0;
  int32_t parameter = 0;
  int32_t sound = -1;
  bool fireOnPress = false;  // true: on the first frame down; false: on the first frame up
};

// Offered every command of the windows it listens to before their parents.
class CUICommandListener {
 public:
  virtual ~CUICommandListener();
  virtual bool OnCommand(bool secondary, int32_t command, int32_t parameter) = 0;
  void Listen(CUIWindow* window);
  void Forget(CUIWindow* window);
  const std::vector<CUIWindow*>& GetWindows() const { return m_windows; }

 private:
  std::vector<CUIWindow*> m_windows;
};

// Alignments: 0 left/top, 1 centre, 2 right/bottom, other: edge 0.
struct CUILayout {
  int16_t horizontal = 0, vertical = 0;
  int16_t offsetX = 0, offsetY = 0;
  int16_t width = 0, height = 0;
};
CUIRect LayoutRectangle(const CUILayout& layout, const CUIRect& parent);

class CUIWindow {
 public:
  CUIWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, uint32_t flags);

  virtual bool GetKeyName(int32_t keyCode, std::u16string& out);
  virtual bool OnCommand(bool secondary, int32_t command, int32_t parameter);
  virtual ~CUIWindow();
  virtual void Draw(CUIDisplay& display);
  // Input dispatch of a frame; true when the window or a child took the input.
  virtual bool Update(CUIControls& input, float seconds);
  virtual void OnShow(bool shown);
  virtual bool IsInputOver(CUIControls& input);
  virtual bool HitTest(CUIControls& input);
  virtual void PlaySound(int32_t sound);
  virtual void ShowToolTip(const std::u16string& text, int32_t command, int32_t parameter);
  virtual uint32_t GetNavigationDirections(CUIPoint focus);
  virtual void OnActivate(bool secondary);
  virtual intptr_t QueryChildren();

  CUIWindow(const CUIWindow&) = delete;
  CUIWindow& operator=(const CUIWindow&) = delete;

  void AddChild(CUIWindow* child);
  void RemoveChild(CUIWindow* child);
  void DeleteChildren();
  // Answers whether the window was visible before.
  bool Show(bool show);
  void ShowChildren(bool show);
  static void BringToFront(CUIWindow* parent, CUIWindow* child);
  void SetEnabled(bool enabled, bool recursive);
  void SetAlpha(float alpha, bool recursive);
  void Move(int16_t dx, int16_t dy);
  void MoveChildren(int16_t dx, int16_t dy);
  void AddHotkey(const CUIHotkey& hotkey) { m_hotkeys.push_back(hotkey); }
  // The key code bound to the command (a pad binding: 129 + its button); 217 when none.
  int32_t GetHotkeyOfCommand(int32_t command) const;
  // Draws the window and its children from layer; answers the layer reached.
  uint8_t Render(CUIDisplay& display, uint8_t layer);
  void SetListener(CUICommandListener* listener);
  // Leaves the listener's list (on destruction).
  void RemoveFromListener();
  // Destroys the window part: what the destructor does, for cut-short construction paths.
  void DestroyBase();

  uint32_t GetFlags() const { return m_flags; }
  // Hover, press and activation of the window and everything in it, as when the pointer is elsewhere.
  void ClearTransientFlags();
  void SetFlags(uint32_t flags) { m_flags = flags; }
  bool IsVisible() const { return (m_flags & kUIHidden) == 0; }
  CUIWindow* GetParent() const { return m_parent; }
  const std::vector<CUIWindow*>& GetChildren() const { return m_children; }
  CUIRect GetRect() const { return {m_left, m_top, m_right, m_bottom}; }
  float GetAlpha() const { return m_alpha; }
  CUICommandListener* GetListener() const { return m_listener; }
  const std::vector<CUIHotkey>& GetHotkeys() const { return m_hotkeys; }

 protected:
  uint32_t m_flags;
  CUIWindow* m_parent = nullptr;
  int16_t m_left, m_top, m_right, m_bottom;
  int16_t m_navColumn = -1, m_navRow = -1;
  float m_alpha = 1.0f;
  std::vector<CUIWindow*> m_children;
  CUICommandListener* m_listener = nullptr;
  std::vector<CUIWindow*> m_topmost;
  std::vector<CUIHotkey> m_hotkeys;

 private:
  void RebuildTopmost();
};

// A fade of a window's alpha in or out over a duration, eased.
struct CUIFade {
  enum EState : int32_t { kShown = 0, kHidden = 1, kFadingIn = 2, kFadingOut = 3 };
  int32_t type = 0;
  float exponent = 1.0f;
  int32_t state = kShown;
  float elapsed = 0.0f;
  float duration = 0.0f;

  void StartFadeIn(float fadeExponent, float fadeDuration) { Start(kFadingIn, fadeExponent, fadeDuration); }
  void StartFadeOut(float fadeExponent, float fadeDuration) { Start(kFadingOut, fadeExponent, fadeDuration); }
  // Applies the alpha to the window and its subtree; false once faded out.
  bool Update(CUIWindow* window, float seconds);

 private:
  void Start(int32_t fadeState, float fadeExponent, float fadeDuration);
};
