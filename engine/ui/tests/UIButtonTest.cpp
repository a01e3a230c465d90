// Buttons over scripted input frames: hover, press, release, toggles, the secondary button, disabled
// presses, drags and the tooltip with the bound key; then the overlay rule of drawing.
#include <gtest/gtest.h>

#include "engine/ui/CUIDragDropContainer.h"
#include "engine/ui/CUIDragDropItem.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/CUIWindowTextButton.h"
#include "engine/ui/tests/UIInterfaceFixture.h"

namespace ui_buttons {

// The screen a button sits on: keeps the sounds, commands and tooltips that climb to it.
class Screen : public CUIWindow {
 public:
  Screen() : CUIWindow(0, 0, 800, 600, kUIInputTransparent) {}
  void PlaySound(int32_t sound) override { sounds.push_back(sound); }
  // Answers that the command was taken, and keeps only its number and whether the secondary button
  // gave it.
  bool OnCommand(bool secondary, int32_t command, int32_t) override {
    commands.push_back({secondary, command});
    return true;
  }
  void ShowToolTip(const std::u16string& text, int32_t, int32_t) override { tip = text; }
  std::vector<int32_t> sounds;
  std::vector<std::pair<bool, int32_t>> commands;
  std::u16string tip;
};

// Only has to exist as the thing being dragged, so it draws nothing.
class Item : public CUIDragDropItem {
 public:
  void Draw(CUIDisplay&) override {}
};

// Lets a drag begin at any time and refuses every drop, so a test can look at the start of a drag
// alone.
class Container : public CUIDragDropContainer {
 public:
  Container() { m_canDrag = 1; }
  bool CanDrop(CUIDragDropItem*) override { return false; }
  bool Drop(CUIDragDropItem*, CUIDragDropContainer*) override { return false; }
  bool CanDrag() override { return true; }
  CUIDragDropItem* CreateDragItem() override { return new Item(); }
  bool OnDragStart(CUIDragDropItem*) override { return true; }
  void OnDragEnded() override {}
  void OnDropped() override {}
};

// The cursor and both buttons during one frame. A press or a release is the change between two
// frames, so a script needs at least two of them to show one.
struct Frame {
  int16_t x, y;
  bool held, secondary;
};
// The button covers 100,100 to 200,140, so 150,120 lies on it and 50,50 beside it.
constexpr Frame In{150, 120, false, false}, Held{150, 120, true, false}, Out{50, 50, false, false},
    OutHeld{50, 50, true, false}, Right{150, 120, false, true};

// One script of frames with what the screen must have recorded afterwards; a command is a pair of
// the secondary flag and the number.
struct Case {
  const char* what;
  std::vector<Frame> frames;
  uint32_t windowFlags;  // added to the button's
  uint8_t elementFlags;
  bool disabled;
  std::vector<int32_t> sounds;  // 100 + event
  std::vector<std::pair<bool, int32_t>> commands;
};

// Builds a screen with a single button of command 50 anew for each test.
class UIButtonTest : public UIInterfaceTest {
 protected:
  void SetUp() override {
    UIInterfaceTest::SetUp();
    style = desktop->CreateStyle("button", "universe");
    // Event i plays sound 100 + i, so the recorded list can be read as a list of events.
    for (int i = 0; i < CUIStyle::kEventSounds; ++i) style->m_sounds[i] = 100 + i;
    screen = new Screen();
    desktop->AddChild(screen);
    button = new CUIWindowTextButton(CUIRect{100, 100, 200, 140}, style, 50, u"OK");
    screen->AddChild(button);
  }
  // Works on the desktop's own controls, so the last frame of one run is the state from which the
  // next run starts.
  void Run(const std::vector<Frame>& frames) {
    CUIControls& controls = desktop->GetControls();
    for (const Frame& f : frames) {
      controls.m_handled = false;
      controls.m_cursor = {f.x, f.y};
      controls.m_held = f.held ? 1u : 0u;
      controls.m_secondary = f.secondary;
      desktop->Update(controls, 0.1f);
    }
  }
  CUIStyle* style = nullptr;
  Screen* screen = nullptr;
  CUIWindowTextButton* button = nullptr;
};

// In the lists 100 is the cursor coming on, 101 its leaving, 102 a press, 103 a release that
// activates and 107 a press while disabled. In "leave and return held" the press is given up at
// OutHeld: the second Held gives 100 but no new 102, and the release sends no command. A secondary
// release sends its command without a sound.
TEST_F(UIButtonTest, ScriptedFramesActivateOnlyOnAReleaseOverAPressedButton) {
  const Case cases[] = {
      {"press and release", {In, Held, In}, 0, 0, false, {100, 102, 103}, {{false, 50}}},
      {"press outside, then in", {OutHeld, Held, In}, 0, 0, false, {100}, {}},
      {"leave and return held", {In, Held, OutHeld, Held, In}, 0, 0, false, {100, 102, 101, 100}, {}},
      {"disabled press", {In, Held, In}, 0, 0, true, {100, 107}, {}},
      {"right release with the secondary flag",
       {In, Right, In},
       kUISecondaryEnabled,
       0,
       false,
       {100},
       {{true, 50}}},
      {"right release without it", {In, Right, In}, 0, 0, false, {100}, {}},
      {"toggle",
       {In, Held, In, Held, In},
       0,
       kUIElementToggle,
       false,
       {100, 102, 103, 102, 103},
       {{false, 50}, {false, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->sounds.clear();
    screen->commands.clear();
    button->SetFlags(c.windowFlags);
    button->m_elementFlags = c.elementFlags;
    button->SetEnabled(!c.disabled, false);
    // The previous case may have ended with the cursor on the button. Moving it away first, and
    // then dropping the sound of leaving, makes each list begin with 100.
    Run({Out});
    screen->sounds.clear();
    Run(c.frames);
    EXPECT_EQ(screen->sounds, c.sounds);
    EXPECT_EQ(screen->commands, c.commands);
    EXPECT_EQ((button->GetFlags() & kUIChecked) != 0, false);  // a toggle flipped twice
  }
  // One activation of a toggle leaves it checked.
  button->SetFlags(0);
  button->m_elementFlags = kUIElementToggle;
  Run({Out, In, Held, In});
  EXPECT_NE(button->GetFlags() & kUIChecked, 0u);
}

TEST_F(UIButtonTest, TheTooltipEndsWithTheBoundKeyAndAPressOnADraggableStartsADrag) {
  button->m_toolTip = u"Save game ";
  // The hotkey carries command 50, the same as the button, which links key 56, Enter, to the
  // tooltip.
  desktop->AddHotkey({56, kUINoPadButton, false, 50, 0, -1, false});
  Container container;
  button->SetDragDropContainer(&container);
  EXPECT_NE(button->GetFlags() & kUICanDrag, 0u);
  Run({In});
  EXPECT_EQ(screen->tip, u"Save game Enter");
  // The same press both plays the press sound and starts the drag, without the cursor having to
  // move.
  Run({Held});
  EXPECT_NE(button->GetFlags() & kUIDragStarted, 0u);
  EXPECT_TRUE(desktop->GetControls().IsDragging());
  EXPECT_EQ(screen->sounds.back(), 102);
  // The container is a local of this test, so the button lets go of it here; both drag flags go
  // with it.
  button->SetDragDropContainer(nullptr);
  EXPECT_EQ(button->GetFlags() & (kUICanDrag | kUIAcceptsDrops), 0u);
  // Hiding clears the transient flags.
  button->OnShow(false);
  EXPECT_EQ(button->GetFlags() & kUITransientMask, 0u);
}

TEST_F(UIButtonTest, TheOverlayShowsOnAToggleOnlyWhileChecked) {
  CDspStdTexture texture(32, 32, 0, 1);
  // Image 4 is the only one the test sets, so the quads counted below are those of the overlay.
  style->SetImage(4, &texture, CUIRect{0, 0, 8, 8});
  auto* image = new CUIWindowImageButton(CUIRect{0, 0, 20, 20}, style, 1);
  screen->AddChild(image);
  struct Overlay {
    uint8_t elementFlags;
    bool checked;
    size_t quads;
  };
  const Overlay cases[] = {{kUIElementToggle, false, 0},
                           {kUIElementToggle, true, 1},
                           {0, false, 1},
                           {kUIElementNoOverlay, false, 0}};
  for (const Overlay& c : cases) {
    // Starts each case with an empty display, or the quads of the earlier cases would be counted
    // again.
    desktop->GetDisplay().BeginFrame();
    image->m_elementFlags = c.elementFlags;
    image->SetChecked(c.checked);
    image->Draw(desktop->GetDisplay());
    // A quad has four vertices: the checked toggle and the plain button give 4, the unchecked
    // toggle and the button with the no-overlay flag give 0.
    EXPECT_EQ(ImageVertices().size(), 4 * c.quads) << int(c.elementFlags) << c.checked;
  }
}

}  // namespace ui_buttons
