/*
 * Shows planned orders as stacks of icons at the places where soldiers will carry them out.
 * CollectPlannedOrders lists a soldier's orders, AdvancePose replays them on a pose, and a new
 * stack begins where an order moves him. CPlayerCommandStack::Update runs Rebuild when it is
 * marked as due, to fill reusable elements, then Layout, which repeats the walk to anchor them on
 * screen and create the world previews, and finally submits those. Layout finds its elements by
 * position in m_elements alone, so both walks must start new stacks by the same rule.
 */
#include "game/client/interface/combat/CPlayerCommandStack.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CPlayerCommandPreviews.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPlayerTargetContext.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CPlayerSelection.h"
#include "game/logic/tactical/CPlayerSquadManager.h"

namespace Client::Interface {

namespace {

constexpr const char* kIconTexture = "ui_ingame_actions";
constexpr const char* kElementStyle = "ButtonCombatActionIcon";
// Alphas for the selected soldier's icons, for the other soldiers' icons and for the background
// behind an icon that does not pulse.
constexpr uint8_t kOpaque = 255, kTranslucent = 180, kBackgroundAlpha = 130;
constexpr uint32_t kBlack = 0xFF000000u, kGrey = 0xFF8C8C8Cu;
// The infinity sign, drawn in place of a count for an order whose repeat is 0.
constexpr char16_t kInfinity = 0x221E;

// A place in the icon texture, counted in cells of 48 pixels, and a text number. Fire modes and
// unlisted types carry -1 as their text.
struct SCell {
  int8_t column, row;
  int16_t text;
};

// Picks the icon by type, and for stances, doors and fire modes also by the order's own values.
// Several types share a cell and differ only in text, such as 18, 19 and 20. Values out of range
// get a fallback cell rather than an index outside the table.
SCell CellOf(const Logic::BK::CPlayerCommand& c) {
  switch (c.type) {
    case Logic::BK::CMD_TAKE_STANCE: {
      // Indexed by the order's first value, so the sequence of the four entries must follow the
      // stance numbers.
      static const SCell kStances[4] = {{5, 0, 27}, {4, 0, 26}, {2, 0, 25}, {3, 0, 24}};
      return c.first >= 0 && c.first < 4 ? kStances[c.first] : SCell{0, 0, 32};
    }
    case 4:
      return {4, 6, 33};
    case 5:
      return {5, 6, 34};
    case 7:
      return {0, 0, 35};
    case 9:
      return {3, 3, 28};
    case 10:
      return {5, 3, 54};
    case 11:
      return {7, 3, 29};
    case Logic::BK::CMD_HANDLE_DOOR:
      switch (c.second) {
        case 0:
        case 1:
          return {0, 3, 48};
        case 2:
          return {1, 3, 49};
        case 3:
          return {6, 4, 50};
        case 4:
          return {5, 4, 51};
        default:
          return {0, 0, 48};
      }
    case 17:
      return {0, 2, 37};
    case 18:
      return {1, 5, 38};
    case 19:
      return {1, 5, 39};
    case 20:
      return {1, 5, 40};
    case 21:
      return {0, 6, 41};
    case 22:
      return {2, 5, 42};
    case 23:
      return {1, 4, 43};
    case 24:
      return {4, 4, 45};
    case 25:
      return {5, 4, 46};
    case 26:
      return {3, 4, 47};
    case 27:
      return {1, 4, 43};
    case Logic::BK::CMD_SET_FIRE_MODE:
      // Modes 0 to 2 use columns 1 to 3 of row 6; another value falls back to column 0.
      return c.first >= 0 && c.first < 3 ? SCell{int8_t(1 + c.first), 6, -1} : SCell{0, 6, -1};
    default:
      return {0, 0, -1};
  }
}

// Replaces the alpha byte instead of scaling it, so the alpha already in the colour is lost.
uint32_t WithAlpha(uint32_t colour, uint8_t alpha) {
  return (colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

// The comparisons are strict, so rectangles that merely touch do not meet: one ending at x = 32
// and one starting at 32 answer false.
bool Meets(const CUIRect& a, const CUIRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// Each icon is 32 pixels square with a margin of 8 inside its 48 pixel cell. Column 5, row 3 gives
// left 248, top 152, right 280, bottom 184.
CUIRect CommandIconCell(const Logic::BK::CPlayerCommand& command) {
  const SCell cell = CellOf(command);
  return CUIRect{int16_t(48 * cell.column + 8), int16_t(48 * cell.row + 8), int16_t(48 * cell.column + 40),
                 int16_t(48 * cell.row + 40)};
}

int32_t CommandTooltipText(const Logic::BK::CPlayerCommand& command) { return CellOf(command).text; }

CMatVector3 AddVectors(const CMatVector3& a, const CMatVector3& b) { return a + b; }

// Scales all four bytes, alpha included, cutting off fractions and holding each byte within 0 to
// 255 so that none spills into its neighbour. 0xFF804020 with factor 0.5 becomes 0x7F402010.
uint32_t ScaleColor(uint32_t colour, float factor) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float v = float((colour >> shift) & 0xFFu) * factor;
    const uint32_t byte = v >= 255.0f ? 255u : v > 0.0f ? uint32_t(v) : 0u;
    out |= byte << shift;
  }
  return out;
}

// Mixes all four bytes, alpha included, with weight w out of 255 for other: 0 gives own and 255
// gives other exactly. The two weights add up to 255, so a mixed byte cannot exceed 255 and needs
// no clamp. Bytes 0 and 140 with w = 127 give 17780 / 255, cut to 69.
uint32_t BlendColor(uint32_t own, uint32_t other, int w) {
  w = std::clamp(w, 0, 255);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (own >> shift) & 0xFFu, b = (other >> shift) & 0xFFu;
    out |= ((a * uint32_t(255 - w) + b * uint32_t(w)) / 255u) << shift;
  }
  return out;
}

// Applies the order to the pose and answers whether it moved the soldier further than
// kMoveThreshold. The pose keeps its change even when the answer is false, so a turn or stance
// still counts for the orders after it. Rebuild and the preview cursor both rely on this one
// answer.
bool AdvancePose(const Logic::BK::CCombat& level, const Logic::BK::CPlayerCommand& order,
                 Logic::BK::CPlayerPose& pose) {
  const CMatVector3 before = pose.GetPosition();
  const bool changed = order.ApplyToPose(level, pose);
  return changed && (pose.GetPosition() - before).Length() > kMoveThreshold;
}

// Copies the orders in the sequence they will run: the current one first, then the queue. The
// current order counts only while the player has an action, and guarding is left out, so an idle
// guard shows no stack.
SPlannedOrders CollectPlannedOrders(const Logic::BK::CPlayerControl& control) {
  SPlannedOrders planned;
  const auto& queue = control.GetQueue();
  planned.orders.reserve(queue.size() + 1);
  if (control.GetPlayer().GetAction() != nullptr && control.GetCurrent().type != Logic::BK::CMD_GUARD &&
      control.GetCurrent().type != Logic::BK::CMD_NONE) {
    planned.orders.push_back(control.GetCurrent());
    planned.running = true;
  }
  planned.orders.insert(planned.orders.end(), queue.begin(), queue.end());
  return planned;
}

// --- The element
// ----------------------------------------------------------------------------------------------

CPlayerCommandStackElement::CPlayerCommandStackElement(CDesktop* desktop, CDspTexture* icons)
    : CUIWindowButtonElement(CUIRect{0, 0, kIconSize, kIconSize},
                             desktop ? desktop->GetStyleByName(kElementStyle) : nullptr, kCommand),
      m_desktop(desktop),
      m_icons(icons) {
  // Without a desktop the tooltip keeps its default.
  if (desktop != nullptr) m_toolTip = desktop->GetText(kTextHelp, kToolTip);
}

// Merges an attack with the order directly before it when both have the same target, and for a
// ranged attack the same second value too. Three equal attacks in a row become one icon with a
// count of 3; any other order in between starts a new icon.
void CPlayerCommandStackElement::AppendOrder(const Logic::BK::CPlayerCommand& command) {
  if (!m_orders.empty()) {
    COrder& last = m_orders.back();
    const Logic::BK::CPlayerCommand& l = last.command;
    const bool same =
        l.type == command.type && ((command.type == Logic::BK::CMD_ATTACK_PLAYER &&
                                    l.first == command.first && l.second == command.second) ||
                                   (command.type == Logic::BK::CMD_MELEE_ATTACK && l.first == command.first));
    if (same) {
      ++last.repeat;
      return;
    }
  }
  // Endless attacks are stored with repeat 0, which Draw shows as the infinity sign. They match
  // neither type in the test above, so their 0 is not counted up.
  const bool endless =
      command.type == Logic::BK::CMD_ATTACK_REPEATED || command.type == Logic::BK::CMD_MELEE_ATTACK_REPEATED;
  m_orders.push_back({command, endless ? 0 : 1});
}

bool CPlayerCommandStackElement::Update(CUIControls& input, float seconds) {
  m_time += seconds;
  // Only the selected soldier's last stack is marked current, so the others stay disabled.
  SetEnabled(m_current, false);
  const int16_t n = int16_t(m_orders.size());
  // The first order's icon sits at the anchor and later ones rise above it. The rectangle covers
  // just the topmost, newest icon: with three orders its top is two icon sizes above the anchor.
  // It is set before the base class handles the input so that this uses the present place.
  SetRect(CUIRect{m_anchor.x, int16_t(m_anchor.y + kIconSize - kIconSize * n),
                  int16_t(m_anchor.x + kIconSize), int16_t(m_anchor.y + 2 * kIconSize - kIconSize * n)});
  return CUIWindowButtonElement::Update(input, seconds);
}

void CPlayerCommandStackElement::OnShow(bool shown) {
  CUIWindowButtonElement::OnShow(shown);
  if (shown) SetEnabled(m_current, false);
}

void CPlayerCommandStackElement::Draw(CUIDisplay& display) {
  // Without a desktop the rectangle spans the whole int16_t range, so icons are not culled.
  const CUIRect desk = m_desktop ? m_desktop->GetRect() : CUIRect{-32768, -32768, 32767, 32767};
  const CUITemplates* templates = m_desktop ? m_desktop->GetTemplates() : nullptr;
  const CUIStyleImage* background =
      templates ? CUITemplatesLookup::GetImage(CPlayerCommandStack::kBackgroundImage, *templates) : nullptr;
  const CUIStyleImage* hover =
      templates ? CUITemplatesLookup::GetImage(CPlayerCommandStack::kHoverImage, *templates) : nullptr;
  const size_t n = m_orders.size();
  for (size_t k = 0; k < n; ++k) {
    const CUIRect icon{m_anchor.x, int16_t(m_anchor.y - kIconSize * int16_t(k)),
                       int16_t(m_anchor.x + kIconSize),
                       int16_t(m_anchor.y - kIconSize * int16_t(k) + kIconSize)};
    if (!Meets(icon, desk)) continue;
    // The newest icon of the current stack, the same one whose place Update gives to the button.
    const bool pulsing = m_current && k + 1 == n;
    uint32_t iconColour = m_colour, backColour = WithAlpha(m_colour, kBackgroundAlpha);
    if (pulsing) {
      iconColour = WithAlpha(m_colour, kOpaque);
      // Swings between 0 and 255 about once a second, moving p between black and grey. Where the
      // sine is 0, w1 is 127.
      const int w1 = int((std::sin(6.25f * m_time) * 0.5f + 0.5f) * 255.0f);
      const uint32_t p = BlendColor(kBlack, kGrey, w1);
      // Runs between 50 and 100 out of 255, so the background takes on roughly 20 to 39 percent of
      // p. Its period of about 1.4 seconds differs from that of w1, which keeps the pulse from
      // looking uniform.
      const int w2 = int(((std::sin(4.5f * m_time) * 0.5f + 0.5f) * 0.5f + 0.5f) * 100.0f);
      backColour = BlendColor(m_colour, p, w2);
    }
    if (background != nullptr) {
      display.DrawImage(icon, background->texture, background->source, backColour, 1, m_layer);
      if (pulsing) display.DrawImage(icon, background->texture, background->source, backColour, 1, m_layer);
    }
    if (m_icons != nullptr)
      display.DrawImage(icon, m_icons, CommandIconCell(m_orders[k].command), iconColour, 1,
                        uint8_t(m_layer + 1));
    // A count of 1 gets no text.
    if (m_orders[k].repeat != 1 && m_style != nullptr) {
      const std::u16string text = m_orders[k].repeat == 0 ? std::u16string(1, kInfinity) : [&] {
        // Decimal digits have the same codes in UTF-16, so widening each character is enough.
        const std::string d = std::to_string(m_orders[k].repeat);
        return std::u16string(d.begin(), d.end());
      }();
      ApplyTextSettings(2);
      m_style->GetOutput().DrawText(2, text, icon, 1);
    }
    if (pulsing && (m_flags & kUIHover) != 0 && hover != nullptr) {
      // The hover image keeps its own size and is aligned to the icon's top right corner, on a
      // layer above the icon.
      const int16_t w = int16_t(hover->source.right - hover->source.left),
                    h = int16_t(hover->source.bottom - hover->source.top);
      display.DrawImage(CUIRect{int16_t(icon.right - w), icon.top, icon.right, int16_t(icon.top + h)},
                        hover->texture, hover->source, iconColour, 1, uint8_t(m_layer + 3));
    }
  }
}

// --- The window
// -----------------------------------------------------------------------------------------------

CPlayerCommandStack::CPlayerCommandStack(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      m_desktop(desktop),
      m_previews(std::make_unique<CPlayerCommandPreviews>(desktop)) {
  // Looks the icon texture up by its bare name and then with the extension. If both fail, m_icons
  // stays null and Draw leaves the icons out while still drawing backgrounds and counts.
  if (desktop != nullptr) {
    m_icons = desktop->FindTexture(kIconTexture);
    if (m_icons == nullptr) m_icons = desktop->FindTexture(std::string(kIconTexture) + ".tga");
  }
}

// The elements are children and go with the window; the previews' objects with the previews.
CPlayerCommandStack::~CPlayerCommandStack() = default;

// Refills the stacks from the orders as they stand. All elements are hidden first and then taken
// from the front of m_elements, so the visible ones form an unbroken run in the sequence Layout
// counts through. Screen positions are left to Layout.
void CPlayerCommandStack::Rebuild(Logic::BK::CPlayerSquad* squad, Game::BK::CPlayerControlMouse* mouse,
                                  const Logic::BK::CCombat* level) {
  for (CPlayerCommandStackElement* e : m_elements) {
    e->ClearOrders();
    e->Show(false);
  }
  // Cleared before the early return, so a call without a squad or level also uses up the request
  // and leaves all stacks hidden.
  m_rebuild = false;
  ++m_rebuilds;
  if (squad == nullptr || level == nullptr) return;
  const Logic::BK::CPlayerControl* selected = mouse ? mouse->GetCurrentSoldier() : nullptr;
  uint32_t current = 0xFFFFFFFFu, other = 0xB4FFFFFFu;
  if (const CUITemplates* t = m_desktop ? m_desktop->GetTemplates() : nullptr) {
    current = CUITemplatesLookup::GetTextColor(kCurrentColour, *t).first;
    other = CUITemplatesLookup::GetTextColor(kOtherColour, *t).first;
  }
  const std::vector<Logic::BK::CPlayerControl*>& members = squad->members.GetControls();
  for (size_t i = 0; i < members.size(); ++i) {
    const Logic::BK::CPlayerControl* control = members[i];
    if (control == nullptr) continue;
    const bool isCurrent = control == selected;
    Logic::BK::CPlayerPose pose;
    pose.InitFromPlayer(control->GetPlayer());
    CPlayerCommandStackElement* held = nullptr;
    for (const Logic::BK::CPlayerCommand& order : CollectPlannedOrders(*control).orders) {
      const bool moved = AdvancePose(*level, order, pose);
      // A soldier's first order opens a stack, and so does each order that moves him; orders
      // without movement join the stack already held. Stance, go, turn gives two stacks: the
      // stance, then go with turn.
      if (moved || held == nullptr) {
        held = nullptr;
        for (CPlayerCommandStackElement* e : m_elements)
          if (!e->IsVisible()) {
            held = e;
            break;
          }
        if (held == nullptr) {
          // AddChild ties the element's lifetime to this window, so m_elements merely refers to it
          // and must not delete it.
          held = new CPlayerCommandStackElement(m_desktop, m_icons);
          AddChild(held);
          m_elements.push_back(held);
        }
        // A reused element may have been current before the rebuild, so the mark is taken off here
        // and set again after the loop for the right one.
        held->SetCurrent(false);
        // Being visible is what marks an element as taken, so this must happen before the next
        // search for a free one.
        held->Show(true);
        held->SetEnabled(false, false);
        // The index into the squad's member list, in which null members are counted too.
        held->m_parameter = int32_t(i);
        held->SetColour(WithAlpha(isCurrent ? current : other, isCurrent ? kOpaque : kTranslucent));
      }
      held->AppendOrder(order);
    }
    // After the loop, held is the last stack of the selected soldier, the one whose top icon
    // pulses and takes input.
    if (isCurrent && held != nullptr) {
      held->SetCurrent(true);
      held->SetEnabled(true, false);
    }
  }
}

// Builds the order a click would give at this moment, for preview alone: nothing is queued here.
// An invalid context, an unlisted action, or a move or turn without a pending destination leaves
// the order as constructed, and Layout skips it if its type is CMD_NONE.
Logic::BK::CPlayerCommand CPlayerCommandStack::HypotheticalOrder(const Game::BK::CPlayerControlMouse& mouse,
                                                                 const Logic::BK::CPlayerPose& predicted) {
  Logic::BK::CPlayerCommand order;
  const Game::BK::CPlayerTargetContext* context = mouse.GetTargetContext();
  if (context == nullptr || !context->IsValid()) return order;
  const std::vector<CMatVector3>& pending = mouse.GetGroupDestinations();
  const int32_t item = context->GetItemId(), target = context->GetTargetId();
  // The value is set after InitWithType so that the initialisation cannot overwrite it.
  const auto withFirst = [&order](int32_t type, int32_t value) {
    order.InitWithType(-1, type);
    order.first = value;
  };
  switch (context->GetAction()) {
    case 1:
      // A target of -1 means that no player is aimed at, so the attack goes to the point under the
      // cursor.
      if (target == -1) {
        order.InitAttackPosition(context->GetPoint());
      } else {
        order.InitAttackPlayer(target, context->GetBodyPart());
      }
      break;
    case 2:
    case 15:
    case 16:
    case 17:
    case 23:
      withFirst(Logic::BK::CMD_INTERCEPT, target);
      break;
    case 3:
    case 4:
      withFirst(Logic::BK::CMD_PLANT_EXPLOSIVES, item);
      break;
    case 5:
      order.InitPlantMine(context->GetPoint());
      break;
    case 6:
    case 7:
    case 8:
    case 9:
      order.InitThrowGrenade(predicted.GetPosition(), context->GetPoint(), 0.0f);
      break;
    case 10:
      // front() needs a destination in the list, hence the test.
      if (!pending.empty()) order.InitGoto(pending.front(), 0);
      break;
    case 11:
      if (!pending.empty()) order.InitRotateTo(context->GetPoint(), pending.front());
      break;
    case 12:
    case 14:
      withFirst(Logic::BK::CMD_ACCESS_CONTAINER, item);
      break;
    case 13:
      withFirst(Logic::BK::CMD_DISARM, item);
      break;
    case 18:
    case 19:
    case 20:
    case 21:
      withFirst(Logic::BK::CMD_HANDLE_DOOR, item);
      break;
    case 22:
      withFirst(Logic::BK::CMD_ACCESS_LADDER, item);
      break;
    case 24:
      withFirst(Logic::BK::CMD_USE_ACTIVATOR, item);
      break;
    default:
      break;
  }
  return order;
}

// Walks the orders again, placing the stacks and drawing the previews from the same predicted
// poses. On return pose holds the selected soldier's final predicted pose, or a default one if he
// is not in the squad.
void CPlayerCommandStack::Layout(Logic::BK::CPlayerPose& pose, float totalSeconds,
                                 Logic::BK::CPlayerSquad* squad, Game::BK::CPlayerControlMouse* mouse,
                                 const Logic::BK::CCombat* level, bool previewClick) {
  pose = Logic::BK::CPlayerPose();
  // Comes before the early return, so that without a squad the previews of the frame before are
  // not submitted again.
  m_previews->Reset();
  if (squad == nullptr || level == nullptr) return;
  const Logic::BK::CPlayerControl* selected = mouse ? mouse->GetCurrentSoldier() : nullptr;
  size_t position = 0;
  const CPlayerCommandStackElement* anchored = nullptr;
  for (const Logic::BK::CPlayerControl* control : squad->members.GetControls()) {
    if (control == nullptr) continue;
    const bool isCurrent = control == selected;
    CPlayerCommandPreviewCursor cursor(*control, *m_previews, isCurrent, totalSeconds);
    const SPlannedOrders planned = CollectPlannedOrders(*control);
    const size_t count = planned.orders.size();
    for (size_t k = 0; k < count; ++k) {
      // For the last order the pointer is one past the end and the count is 0, so it is not read.
      const bool moved =
          cursor.AddCommand(planned.orders[k], planned.orders.data() + k + 1, count - k - 1, *level);
      // A move starts the next stack, except for the first order, whose stack is already open.
      // This mirrors the test of moved or held == nullptr in Rebuild.
      if (moved && k > 0) ++position;
      // The bound matters because the orders may have changed since the last rebuild and need more
      // stacks than exist. Comparing with anchored places a stack once, at the pose after its
      // first order, though several orders share it.
      if (position < m_elements.size() && m_elements[position] != anchored) {
        CPlayerCommandStackElement* e = m_elements[position];
        const CUIPoint at = m_desktop ? m_desktop->WorldToScreen(cursor.GetPose().GetPosition()) : CUIPoint{};
        // The anchor is the top left corner of the stack's lowest icon. A screen point of (400,
        // 300) gives (384, 268).
        e->SetAnchor(CUIPoint{int16_t(at.x - 16), int16_t(at.y - 32)});
        anchored = e;
      }
    }
    // Closes this soldier's last stack. It must come before the test for the selected soldier, or
    // the positions of the next soldiers would slip. A soldier without orders has no stack and
    // uses up no position.
    if (count > 0) ++position;
    if (!isCurrent) continue;
    if (previewClick && mouse != nullptr) {
      // The extra order starts from the pose after all planned orders. It gets previews and
      // changes the returned pose, but no icon.
      const Logic::BK::CPlayerCommand extra = HypotheticalOrder(*mouse, cursor.GetPose());
      if (extra.type != Logic::BK::CMD_NONE) cursor.AddCommand(extra, nullptr, 0, *level);
    }
    pose = cursor.GetPose();
  }
}

// Rebuild must come before Layout, which places the elements it filled, and Submit after Layout,
// which fills the pools. The returned reference is the caller's own pose.
Logic::BK::CPlayerPose& CPlayerCommandStack::Update(Logic::BK::CPlayerPose& pose, float totalSeconds,
                                                    Logic::BK::CPlayerSquad* squad,
                                                    Game::BK::CPlayerControlMouse* mouse,
                                                    const Logic::BK::CCombat* level, bool previewClick,
                                                    std::vector<Game::CWorldViewItem*>& previews) {
  if (m_rebuild) Rebuild(squad, mouse, level);
  Layout(pose, totalSeconds, squad, mouse, level, previewClick);
  m_previews->Submit(previews);
  return pose;
}

}  // namespace Client::Interface
