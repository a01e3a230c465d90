// The window tree: input dispatch in hit-test order, topmost capture, hotkeys, layers of topmost
// children, layout, fades, and drag and drop through the input state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDragDropContainer.h"
#include "engine/ui/CUIDragDropItem.h"
#include "engine/ui/CUIWindow.h"

namespace ui_window {

// A window that logs what reaches it and can play a button: pressed under the cursor it takes the
// input and reports a primary activation.
class CProbe : public CUIWindow {
 public:
  // The log is borrowed and has to outlive the probe, but the name is copied, so a temporary
  // string will do. Without the button argument Update leaves the activation flag and m_over
  // alone.
  CProbe(std::vector<std::string>* log, const char* name, CUIRect r, uint32_t flags = 0, bool button = false)
      : CUIWindow(r.left, r.top, r.right, r.bottom, flags), m_log(log), m_name(name), m_button(button) {}
  // Logs before calling the base, so a parent is listed ahead of its children. It then plays the
  // button from what it saw before the base ran.
  bool Update(CUIControls& input, float seconds) override {
    m_log->push_back(m_name + ".update");
    // Asked before the base Update, which may mark the input as handled and would then hide that
    // the cursor was over this window.
    const bool over = !input.m_handled && IsInputOver(input);
    const bool active = CUIWindow::Update(input, seconds);
    if (m_button) {
      // Cleared on each update, so an activation lasts a single frame.
      m_flags &= ~uint32_t(kUIActivated);
      // Fires on the frame of the release: the held mask was exactly 1 in the last frame and is 0
      // now. Any other mask, such as 2 or 3, does not count.
      if (over && input.m_held == 0 && input.m_heldLast == 1) m_flags |= kUIActivated;
      m_over = over;
    }
    return active;
  }
  // Records the layer the display has at that moment, which is how the tests see the layer given
  // to each window.
  void Draw(CUIDisplay& display) override {
    m_log->push_back(m_name + ".draw@" + std::to_string(display.GetLayer()));
  }
  // Passes the command on after logging it, so that it still travels to the listener and the
  // parent.
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override {
    m_log->push_back(m_name + ".command" + std::to_string(command));
    return CUIWindow::OnCommand(secondary, command, parameter);
  }
  void OnActivate(bool secondary) override {
    m_log->push_back(m_name + (secondary ? ".secondary" : ".primary"));
  }
  // Does not call the base, so the request is only logged.
  void PlaySound(int32_t sound) override { m_log->push_back(m_name + ".sound" + std::to_string(sound)); }
  // True if the cursor was over the window and the input was still free at its last update; kept
  // up only for buttons.
  bool m_over = false;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  bool m_button;
};

class UIWindowTest : public ::testing::Test {
 protected:
  // One frame: the input state from the device, then the tree.
  bool Frame(CUIWindow& root) {
    // The controls must be refreshed first, because the tree reads the buttons, keys and cursor
    // from them.
    controls.Update();
    return root.Update(controls, 0.016f);
  }
  // Compares whole entries, so the name and the event both have to match exactly.
  bool Has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
  int CountOf(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

  CScriptedInput input;
  // Holds the address of input, which therefore has to be declared before it.
  CUIControls controls{&input};
  CUIDisplay display{1, 1, 1, 1};
  std::vector<std::string> log;
};

// Each case builds its own tree, but the input, controls and display are shared, so a case puts
// back the keys and the layer it changed.
TEST_F(UIWindowTest, EdgeCasesOfTheTree) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"a visible topmost child takes all input; of two, the later",
       [&] {
         CProbe root(&log, "root", {0, 0, 100, 100});
         auto* sibling = new CProbe(&log, "sibling", {0, 0, 100, 100});
         auto* first = new CProbe(&log, "first", {0, 0, 100, 100}, kUITopmost);
         auto* second = new CProbe(&log, "second", {0, 0, 100, 100}, kUITopmost);
         root.AddChild(sibling);
         root.AddChild(first);
         root.AddChild(second);
         // The fields are key, pad button, whether the pad is used, command, parameter, sound and
         // whether it fires on the press.
         root.AddHotkey({5, kUINoPadButton, false, 9, 0, -1, true});
         // A counter of 1 marks the frame of the press, so this hotkey would fire if the topmost
         // child did not take the input.
         input.m_keys[5] = 1;
         input.m_cursorX = 10;
         Frame(root);
         EXPECT_TRUE(Has("second.update"));
         EXPECT_FALSE(Has("first.update"));
         EXPECT_FALSE(Has("sibling.update"));
         EXPECT_FALSE(Has("root.command9"));
         EXPECT_EQ(root.GetFlags() & kUIHover, 0u);
         input.m_keys[5] = 0;
       }},
      {"under a topmost child the others lose their hover and press, their children too",
       [&] {
         CProbe root(&log, "root", {0, 0, 100, 100});
         auto* sibling = new CProbe(&log, "sibling", {0, 0, 100, 100});
         auto* button = new CProbe(&log, "button", {0, 0, 50, 50});
         sibling->AddChild(button);
         // Lies away from the cursor at 10,10 and starts hidden, so the first frame can give the
         // button its hover.
         auto* overlay = new CProbe(&log, "overlay", {60, 60, 100, 100}, kUITopmost | kUIHidden);
         root.AddChild(sibling);
         root.AddChild(overlay);
         input.m_cursorX = 10;
         input.m_cursorY = 10;
         Frame(root);
         ASSERT_NE(button->GetFlags() & kUIHover, 0u);
         ASSERT_NE(sibling->GetFlags() & kUIHoverInside, 0u);
         overlay->Show(true);
         Frame(root);
         // The cursor is still over the button and the overlay does not cover it, yet the hover is
         // gone: being topmost and visible is enough.
         EXPECT_EQ(button->GetFlags() & kUITransientMask, 0u);
         EXPECT_EQ(sibling->GetFlags() & kUITransientMask, 0u);
         input.m_cursorY = 0;
       }},
      {"a hidden child gets no update and no render",
       [&] {
         CProbe root(&log, "root", {0, 0, 100, 100});
         auto* hidden = new CProbe(&log, "hidden", {0, 0, 100, 100}, kUIHidden);
         root.AddChild(hidden);
         Frame(root);
         root.Render(display, 0);
         EXPECT_FALSE(Has("hidden.update"));
         EXPECT_FALSE(Has("hidden.draw@0"));
       }},
      {"an input-transparent text over a button does not block it",
       [&] {
         CProbe root(&log, "root", {0, 0, 100, 100}, kUIInputTransparent);
         auto* button = new CProbe(&log, "button", {0, 0, 50, 50}, 0, true);
         auto* text = new CProbe(&log, "text", {0, 0, 50, 50}, kUIInputTransparent);
         // Added ahead of the button, so it is asked first; without the transparent flag it would
         // take the input.
         root.AddChild(text);
         root.AddChild(button);
         input.m_cursorX = input.m_cursorY = 10;
         Frame(root);
         EXPECT_TRUE(button->m_over);
         EXPECT_EQ(text->GetFlags() & kUIHover, 0u);
         EXPECT_NE(button->GetFlags() & kUIHover, 0u);
         // The root is transparent itself but still learns that the cursor is over something
         // inside it.
         EXPECT_NE(root.GetFlags() & kUIHoverInside, 0u);
       }},
      {"of two windows under the cursor the first in list order wins",
       [&] {
         CProbe root(&log, "root", {0, 0, 100, 100}, kUIInputTransparent);
         auto* a = new CProbe(&log, "a", {0, 0, 50, 50}, 0, true);
         auto* b = new CProbe(&log, "b", {0, 0, 50, 50}, 0, true);
         root.AddChild(a);
         root.AddChild(b);
         input.m_cursorX = input.m_cursorY = 10;
         EXPECT_TRUE(Frame(root));
         EXPECT_TRUE(a->m_over);
         // The second window is still updated; it only finds the input already handled.
         EXPECT_TRUE(Has("b.update"));
         EXPECT_FALSE(b->m_over);
         EXPECT_TRUE(controls.m_handled);
       }},
      {"a release hotkey fires once; holding fires nothing",
       [&] {
         CProbe root(&log, "root", {0, 0, 10, 10});
         root.AddHotkey({48, kUINoPadButton, false, 7, 0, 3, false});
         // The counter goes up while the key is held, is -1 on the frame of the release and 0
         // after that. Only the -1 may fire.
         for (int counter : {1, 2, 3, -1, 0}) {
           input.m_keys[48] = counter;
           Frame(root);
         }
         EXPECT_EQ(CountOf("root.command7"), 1);
         EXPECT_EQ(CountOf("root.sound3"), 1);
         input.m_keys[48] = 0;
       }},
      {"alpha 0.0001 does not draw itself, its children draw",
       [&] {
         CProbe root(&log, "root", {0, 0, 10, 10});
         root.AddChild(new CProbe(&log, "child", {0, 0, 10, 10}));
         // The false keeps the alpha from the children, which is why the child still draws.
         root.SetAlpha(0.0001f, false);
         root.Render(display, 0);
         EXPECT_FALSE(Has("root.draw@0"));
         EXPECT_TRUE(Has("child.draw@0"));
       }},
      {"five nested topmost levels from 200 give 225, 250, 255, 255, 255",
       [&] {
         CProbe root(&log, "root", {0, 0, 10, 10});
         display.SetLayer(200);
         CUIWindow* parent = &root;
         // Each topmost level adds 25 to the layer of its parent and stops at 255: 200, 225, 250,
         // then 275 held at 255.
         for (int level = 0; level < 5; ++level) {
           auto* child =
               new CProbe(&log, ("level" + std::to_string(level)).c_str(), {0, 0, 10, 10}, kUITopmost);
           parent->AddChild(child);
           parent = child;
         }
         root.Render(display, 200);
         const int layers[5] = {225, 250, 255, 255, 255};
         for (int level = 0; level < 5; ++level)
           EXPECT_TRUE(Has("level" + std::to_string(level) + ".draw@" + std::to_string(layers[level])))
               << level;
         EXPECT_EQ(display.GetLayer(), 200);  // restored
         display.SetLayer(0);
       }},
      {"right alignment with offset 10 sits 10 inside the right edge",
       [&] {
         // Alignment 2 measures from the far edge: right is 300 - 10 = 290 and left 290 - 30 =
         // 260; bottom is 150 - 5 = 145 and top 145 - 20 = 125.
         const CUIRect r = LayoutRectangle({2, 2, 10, 5, 30, 20}, {100, 50, 300, 150});
         EXPECT_EQ(r.left, 260);
         EXPECT_EQ(r.right, 290);
         EXPECT_EQ(r.top, 125);
         EXPECT_EQ(r.bottom, 145);
         // Alignment 1 centres, with the half size rounded down: 31 / 2 is 15, so left is 200 - 15
         // + 3 = 188, and top is 100 - 10 - 2 = 88.
         const CUIRect c = LayoutRectangle({1, 1, 3, -2, 31, 21}, {100, 50, 300, 150});
         EXPECT_EQ(c.left, 200 - 15 + 3);
         EXPECT_EQ(c.top, 100 - 10 - 2);
         // An unknown alignment gives 0, not the corner of the parent.
         const CUIRect other = LayoutRectangle({7, 9, 10, 10, 5, 5}, {100, 50, 300, 150});
         EXPECT_EQ(other.left, 0);
         EXPECT_EQ(other.top, 0);
       }},
      {"a fade-out that ends keeps its last alpha and answers false",
       [&] {
         CProbe window(&log, "w", {0, 0, 10, 10});
         CUIFade fade;
         // The first argument is the exponent of the curve, the second the duration in seconds.
         fade.StartFadeOut(2.0f, 1.0f);
         EXPECT_TRUE(fade.Update(&window, 0.5f));
         EXPECT_FLOAT_EQ(window.GetAlpha(), 0.75f);  // 1 - 0.5^2
         // The time reaches 1.1 of 1.0 seconds. The update that ends the fade does not write the
         // alpha, so it stays at 0.75.
         EXPECT_FALSE(fade.Update(&window, 0.6f));
         EXPECT_FLOAT_EQ(window.GetAlpha(), 0.75f);
         EXPECT_EQ(fade.state, CUIFade::kHidden);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    input.m_cursorX = input.m_cursorY = 0;
    c.run();
  }
}

TEST_F(UIWindowTest, FadesInEasedAndZeroDurationsEndAtOnce) {
  CProbe window(&log, "w", {0, 0, 10, 10});
  window.AddChild(new CProbe(&log, "child", {0, 0, 5, 5}));
  CUIFade fade;
  fade.StartFadeIn(2.0f, 2.0f);
  EXPECT_TRUE(fade.Update(&window, 1.0f));
  // Half of the two seconds have passed: 0.5 squared is 0.25. The fade sets the children to the
  // same value.
  EXPECT_FLOAT_EQ(window.GetAlpha(), 0.25f);
  EXPECT_FLOAT_EQ(window.GetChildren()[0]->GetAlpha(), 0.25f);
  // Past the end at 2.5 seconds the alpha is set to exactly 1, and the answer stays true, where a
  // finished fade-out answers false.
  EXPECT_TRUE(fade.Update(&window, 1.5f));
  EXPECT_EQ(fade.state, CUIFade::kShown);
  EXPECT_FLOAT_EQ(window.GetAlpha(), 1.0f);
  // A duration of 0 (or less) would divide by it: the fade ends on its first update.
  for (float duration : {0.0f, -1.0f}) {
    fade.StartFadeIn(1.0f, duration);
    // A value other than 1 is set first, so the 1.0 below can only come from the update.
    window.SetAlpha(0.3f, true);
    EXPECT_TRUE(fade.Update(&window, 0.0f));
    EXPECT_EQ(fade.state, CUIFade::kShown);
    EXPECT_FLOAT_EQ(window.GetAlpha(), 1.0f);
    fade.StartFadeOut(1.0f, duration);
    EXPECT_FALSE(fade.Update(&window, 0.0f));
    EXPECT_EQ(fade.state, CUIFade::kHidden);
  }
}

TEST_F(UIWindowTest, BringToFrontSwapsWithTheLastUpToTheRoot) {
  CProbe root(&log, "root", {0, 0, 10, 10});
  auto* a = new CProbe(&log, "a", {0, 0, 10, 10});
  auto* b = new CProbe(&log, "b", {0, 0, 10, 10});
  auto* c = new CProbe(&log, "c", {0, 0, 10, 10});
  auto* d = new CProbe(&log, "d", {0, 0, 10, 10});
  root.AddChild(a);
  root.AddChild(b);
  root.AddChild(c);
  auto* inner1 = new CProbe(&log, "i1", {0, 0, 10, 10});
  auto* inner2 = new CProbe(&log, "i2", {0, 0, 10, 10}, kUITopmost | kUIHidden);
  a->AddChild(inner1);
  a->AddChild(inner2);
  a->AddChild(d);
  inner2->Show(true);  // showing a topmost window brings it to the front
  // Bringing to the front swaps places with the last child and does not shift the rest: inner1,
  // inner2, d becomes inner1, d, inner2.
  EXPECT_EQ(a->GetChildren(), (std::vector<CUIWindow*>{inner1, d, inner2}));
  // The same swap is then made for the parent: a trades places with c, giving c, b, a, where a
  // shift would give b, c, a.
  EXPECT_EQ(root.GetChildren(), (std::vector<CUIWindow*>{c, b, a}));
}

TEST_F(UIWindowTest, HotkeyOfACommandIsItsKeyOrThePadBaseAndButton) {
  CProbe root(&log, "root", {0, 0, 10, 10});
  auto* pad = new CProbe(&log, "pad", {0, 0, 10, 10});
  auto* hidden = new CProbe(&log, "hidden", {0, 0, 10, 10}, kUIHidden);
  auto* disabled = new CProbe(&log, "disabled", {0, 0, 10, 10});
  root.AddChild(hidden);
  root.AddChild(disabled);
  root.AddChild(pad);
  root.AddHotkey({40, kUINoPadButton, false, 1, 0, -1, true});
  pad->AddHotkey({kUINoKey, 4, true, 2, 0, -1, true});
  hidden->AddHotkey({30, kUINoPadButton, false, 3, 0, -1, true});
  disabled->AddHotkey({31, kUINoPadButton, false, 3, 0, -1, true});
  disabled->SetEnabled(false, false);
  EXPECT_EQ(root.GetHotkeyOfCommand(1), 40);
  // A pad binding is reported as 129 plus its button, here 133, which keeps it apart from the
  // plain key number 40.
  EXPECT_EQ(root.GetHotkeyOfCommand(2), 129 + 4);
  EXPECT_EQ(root.GetHotkeyOfCommand(3), 217);  // bound only in a hidden and a disabled child
  // 217 is the answer for a command without a usable binding, whether it is unknown or bound only
  // where it cannot be reached.
  EXPECT_EQ(root.GetHotkeyOfCommand(99), 217);
  // The pad binding fires on its counter; a pad binding without a button never does.
  pad->AddHotkey({kUINoKey, kUINoPadButton, true, 5, 0, -1, true});
  input.m_padButtons[4] = 1;
  Frame(root);
  EXPECT_EQ(CountOf("pad.command2"), 1);
  EXPECT_EQ(CountOf("pad.command5"), 0);
}

TEST_F(UIWindowTest, ActivationIsPrimaryUnlessTheSecondaryBitIsSet) {
  CProbe root(&log, "root", {0, 0, 100, 100});
  auto* button = new CProbe(&log, "button", {0, 0, 50, 50}, 0, true);
  root.AddChild(button);
  input.m_cursorX = input.m_cursorY = 10;
  // Two frames are needed: this one makes the held mask 1, and the next, with -1 for the release,
  // leaves it at 0 with 1 as the last mask.
  input.m_buttons[0] = 1;
  Frame(root);
  input.m_buttons[0] = -1;
  EXPECT_TRUE(Frame(root));
  EXPECT_EQ(CountOf("button.primary"), 1);
  EXPECT_EQ(CountOf("button.secondary"), 0);
}

TEST_F(UIWindowTest, CommandsGoToTheListenerBeforeTheParent) {
  struct Listener : CUICommandListener {
    bool OnCommand(bool, int32_t command, int32_t) override { return command == 1; }
  } listener;
  // Declared after the listener and so destroyed before it, which keeps the listener alive for as
  // long as a window refers to it.
  CProbe root(&log, "root", {0, 0, 10, 10});
  auto* child = new CProbe(&log, "child", {0, 0, 10, 10});
  root.AddChild(child);
  child->SetListener(&listener);
  // The listener answers true for command 1, so the parent never hears of it. Command 2 is
  // refused, goes on to the root and comes back false because nobody takes it.
  EXPECT_TRUE(child->OnCommand(false, 1, 0));
  EXPECT_FALSE(Has("root.command1"));
  EXPECT_FALSE(child->OnCommand(false, 2, 0));
  EXPECT_TRUE(Has("root.command2"));
  root.DeleteChildren();
  // A deleted window has to take itself off the list of its listener, or the list would keep a
  // dangling pointer.
  EXPECT_TRUE(listener.GetWindows().empty());
}

// Drag and drop: a container that logs its calls.
struct CLoggingContainer : CUIDragDropContainer {
  // The kind decides which items fit, accepts whether drops are taken at all, and agree is the
  // answer of CanDrop.
  CLoggingContainer(std::vector<std::string>* log, const char* name, int32_t kind, bool accepts,
                    bool agree = true)
      : m_log(log), m_name(name), m_agree(agree) {
    m_kind = kind;
    m_acceptsDrops = accepts;
    m_canDrag = 1;
  }
  bool CanDrop(CUIDragDropItem*) override { return m_agree; }
  bool Drop(CUIDragDropItem*, CUIDragDropContainer*) override {
    m_log->push_back(m_name + ".Drop");
    return true;
  }
  bool CanDrag() override { return true; }
  // Defined further down, because it creates a CItem, which is not yet known here.
  CUIDragDropItem* CreateDragItem() override;
  // Gives the item the kind of its source, so that it can be matched against the kind of the
  // target.
  bool OnDragStart(CUIDragDropItem* item) override {
    item->m_kind = m_kind;
    return true;
  }
  void OnDragEnded() override { m_log->push_back(m_name + ".OnDragEnded"); }
  void OnDropped() override { m_log->push_back(m_name + ".OnDropped"); }
  std::vector<std::string>* m_log;
  std::string m_name;
  bool m_agree;
};
struct CItem : CUIDragDropItem {
  void Draw(CUIDisplay&) override {}
};
CUIDragDropItem* CLoggingContainer::CreateDragItem() { return new CItem; }

// Each case changes one condition of a drop that works. OnDragEnded reaches the source in all
// five, but Drop and OnDropped only when every condition holds.
TEST_F(UIWindowTest, DropOrderAndTheDropsThatDoNotHappen) {
  struct Case {
    const char* name;
    int32_t kind;
    bool accepts, agree, overTarget;
    std::vector<std::string> calls;
  } cases[] = {
      {"accepting target", 3, true, true, true, {"target.Drop", "source.OnDropped", "source.OnDragEnded"}},
      {"over nothing", 3, true, true, false, {"source.OnDragEnded"}},
      {"another kind", 4, true, true, true, {"source.OnDragEnded"}},
      {"refusing CanDrop", 3, true, false, true, {"source.OnDragEnded"}},
      {"not accepting drops", 3, false, true, true, {"source.OnDragEnded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    CLoggingContainer source(&log, "source", 3, false);
    CLoggingContainer target(&log, "target", c.kind, c.accepts, c.agree);
    // A counter of 2 means the button is already held, so the drag starts from a held button and
    // the -1 below is its release.
    input.m_buttons[0] = 2;
    controls.Update();
    ASSERT_TRUE(controls.BeginDrag(&source));
    EXPECT_EQ(source.m_dragging, 1);
    if (c.overTarget) controls.SetDropTarget(&target);
    // SetDropTarget refuses the other kind and the refusing container; a container that does not accept
    // drops can still be set, and the release checks it again.
    input.m_buttons[0] = -1;
    // The drop is carried out inside this update, without any window tree being updated.
    controls.Update();
    // The order matters: the target takes the item first, then the source hears that it was
    // dropped, and last that the drag is over.
    EXPECT_EQ(log, c.calls);
    EXPECT_EQ(source.m_dragging, 0);
    EXPECT_FALSE(controls.IsDragging());
    // The item can still be reached after the drag has ended, with its age back at zero.
    EXPECT_EQ(controls.m_item->m_age, 0.0f);
    controls.Update();  // a later frame ends nothing again
    EXPECT_EQ(log, c.calls);
  }
}

}  // namespace ui_window
