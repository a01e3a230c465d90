// The planning mode's stacks of order icons over the ground: at each place where a soldier of the current
// squad will act, one icon per order, growing upward; a new stack starts wherever an order moves him. The
// selected soldier's stacks are opaque, the others' translucent; the top icon of his last stack pulses and
// takes back his last order when clicked (command 117 with his squad slot). Laying the stacks out also
// walks the same orders through the previews and predicts the pose the selected soldier will have.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/logic/tactical/CPlayerCommand.h"

class CDspTexture;

namespace Game {
class CWorldViewItem;
}
namespace Game::BK {
class CPlayerControlMouse;
}
namespace Logic::BK {
class CCombat;
class CPlayerControl;
class CPlayerPose;
struct CPlayerSquad;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;
class CPlayerCommandPreviews;

// The icon cell of an order in "ui_ingame_actions" (48-pixel cells, the icon 32 x 32 at 8 pixels in) and
// the help text that names it (-1 for none).
CUIRect CommandIconCell(const Logic::BK::CPlayerCommand& command);
int32_t CommandTooltipText(const Logic::BK::CPlayerCommand& command);
CMatVector3 AddVectors(const CMatVector3& a, const CMatVector3& b);
// Each of the four bytes times the factor, clamped to 0..255.
uint32_t ScaleColor(uint32_t colour, float factor);
// Each byte (own x (255 - w) + other x w) / 255.
uint32_t BlendColor(uint32_t own, uint32_t other, int w);

// What the planning displays count as moving: the order changed the pose and its position moved by more
// than the smallest float step. The stacks, the layout and the previews all ask this one question, so the
// orders are grouped and anchored alike.
constexpr float kMoveThreshold = 1.1920929e-7f;
bool AdvancePose(const Logic::BK::CCombat& level, const Logic::BK::CPlayerCommand& order,
                 Logic::BK::CPlayerPose& pose);

// A soldier's orders as the planning displays show them: his queue, and in front of it the current command
// while an action runs (unless it is a guard). running tells whether the first one is that current command.
struct SPlannedOrders {
  std::vector<Logic::BK::CPlayerCommand> orders;
  bool running = false;
};
SPlannedOrders CollectPlannedOrders(const Logic::BK::CPlayerControl& control);

class CPlayerCommandStackElement : public CUIWindowButtonElement {
 public:
  static constexpr int32_t kCommand = 117;
  static constexpr int32_t kToolTip = 56;
  static constexpr int16_t kIconSize = 32;
  struct COrder {
    Logic::BK::CPlayerCommand command;
    int32_t repeat = 1;  // 0 endless
  };

  CPlayerCommandStackElement(CDesktop* desktop, CDspTexture* icons);

  void AppendOrder(const Logic::BK::CPlayerCommand& command);
  void ClearOrders() { m_orders.clear(); }

  bool Update(CUIControls& input, float seconds) override;
  void OnShow(bool shown) override;
  void Draw(CUIDisplay& display) override;

  const std::vector<COrder>& GetOrders() const { return m_orders; }
  uint32_t GetColour() const { return m_colour; }
  void SetColour(uint32_t colour) { m_colour = colour; }
  CUIPoint GetAnchor() const { return m_anchor; }
  void SetAnchor(CUIPoint anchor) { m_anchor = anchor; }
  bool IsCurrent() const { return m_current; }
  void SetCurrent(bool current) { m_current = current; }
  float GetTime() const { return m_time; }

 private:
  CDesktop* m_desktop;
  CDspTexture* m_icons;
  std::vector<COrder> m_orders;
  uint32_t m_colour = 0xFFFFFFFFu;
  CUIPoint m_anchor;
  bool m_current = false;
  float m_time = 0.0f;
};

class CPlayerCommandStack : public CUIWindow {
 public:
  // Text colours of the current soldier's stacks and of the others'.
  static constexpr int32_t kCurrentColour = 16, kOtherColour = 17;
  static constexpr int32_t kBackgroundImage = 162, kHoverImage = 5;

  CPlayerCommandStack(CDesktop* desktop, const CUIRect& rect);
  ~CPlayerCommandStack() override;

  void MarkForRebuild() { m_rebuild = true; }
  bool IsMarkedForRebuild() const { return m_rebuild; }
  int GetRebuilds() const { return m_rebuilds; }
  // One frame while planning: rebuilds when marked, lays the stacks out and walks the previews, whose used
  // objects go to the list. Answers in pose the selected soldier's predicted pose (the default pose without
  // one); previewClick adds the order the pointer offers now to his walk.
  Logic::BK::CPlayerPose& Update(Logic::BK::CPlayerPose& pose, float totalSeconds,
                                 Logic::BK::CPlayerSquad* squad, Game::BK::CPlayerControlMouse* mouse,
                                 const Logic::BK::CCombat* level, bool previewClick,
                                 std::vector<Game::CWorldViewItem*>& previews);
  using CUIWindow::Update;
  void Rebuild(Logic::BK::CPlayerSquad* squad, Game::BK::CPlayerControlMouse* mouse,
               const Logic::BK::CCombat* level);
  // The order the pointer's target would give the current soldier; type 32 for none.
  static Logic::BK::CPlayerCommand HypotheticalOrder(const Game::BK::CPlayerControlMouse& mouse,
                                                     const Logic::BK::CPlayerPose& predicted);

  const std::vector<CPlayerCommandStackElement*>& GetElements() const { return m_elements; }
  CPlayerCommandPreviews& GetPreviews() { return *m_previews; }

 private:
  void Layout(Logic::BK::CPlayerPose& pose, float totalSeconds, Logic::BK::CPlayerSquad* squad,
              Game::BK::CPlayerControlMouse* mouse, const Logic::BK::CCombat* level, bool previewClick);

  CDesktop* m_desktop;
  CDspTexture* m_icons = nullptr;
  bool m_rebuild = true;
  int m_rebuilds = 0;
  std::unique_ptr<CPlayerCommandPreviews> m_previews;
  std::vector<CPlayerCommandStackElement*> m_elements;  // children of the window
};

}  // namespace Client::Interface
