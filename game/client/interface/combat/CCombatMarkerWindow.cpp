/*
 * Points at characters outside the view with a fixed pool of arrow buttons along the window's
 * border. Update walks the presentation's players, gives the next free marker to each one that
 * passes its tests, and hides the markers left over. SetCharacter turns side and squad membership
 * into colour and tooltip, and Draw paints the turned arrow with the icon above it. A marker index
 * belongs to a character just until the next Update, so the position stored in the marker is what
 * links it to a place.
 */
#include "game/client/interface/combat/CCombatMarkerWindow.h"

#include <cmath>
#include <string>

#include "code_shared/base/CMatRect.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerSelection.h"
#include "game/logic/tactical/CPlayerSquadManager.h"

namespace Client::Interface {

namespace {

constexpr int16_t kMarkerSide = 32;
constexpr uint8_t kMarkerLayer = 50;
// Far above the half second at which Draw starts fading, so a freshly set icon shows at full
// strength.
constexpr float kIconSeconds = 100.0f;
constexpr float kBrighten = 1.35f;
// Icons of the interaction kinds 1 to 5: quest, quest, recruitable, trader, militia.
constexpr int32_t kInteractionIcons[5] = {381, 382, 430, 431, 429};

CUIStyle* MarkerStyle(CDesktop* desktop) {
  return desktop ? desktop->GetStyleByName("CombatMarker") : nullptr;
}

}  // namespace

// ---- one marker

CCombatMarkerItemWindow::CCombatMarkerItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t index)
    : CUIWindowButtonElement(rect, MarkerStyle(desktop), kCommand), m_desktop(desktop) {
  // Equals the marker's slot in the pool, so it can be passed to GetMarkerPosition as it is.
  m_parameter = index;
  m_layer = kMarkerLayer;
}

CCombatMarkerItemWindow::~CCombatMarkerItemWindow() = default;

void CCombatMarkerItemWindow::SetCharacter(bool inSquad, const Game::BK::CPlayer& soldier, int32_t icon) {
  m_icon = icon;
  m_iconTime = icon == -1 ? kNoIcon : kIconSeconds;
  m_position = soldier.GetPosition();
  const int side = soldier.GetSide();
  // Defaults for sides other than 0 to 3. Squad membership changes the colour for sides 0, 2 and
  // 3, not for side 1.
  int32_t colour = 34, tip = 313;
  if (side == 0) {
    colour = inSquad ? 16 : 17;
    tip = 311;
  } else if (side == 1) {
    colour = 20;
    tip = 312;
  } else if (side == 2 || side == 3) {
    colour = inSquad ? 19 : 18;
    tip = 310;
  }
  // Icon and position are already stored here; without a desktop the colour and tooltip keep their
  // earlier values.
  if (m_desktop == nullptr) return;
  if (m_desktop->GetTemplates() != nullptr)
    m_colour = CUITemplatesLookup::GetTextColor(colour, *m_desktop->GetTemplates());
  std::u16string text = m_desktop->GetText(1, tip);
  if (side == 0 && soldier.GetLogicPlayer() != nullptr) {
    // The help text is a format with the character's name in it.
    const std::string& name = soldier.GetLogicPlayer()->GetCharacter().GetDefinition().name;
    // Each byte of the name becomes one UTF-16 unit, which fits ASCII text; no decoding takes
    // place.
    const std::u16string wide(name.begin(), name.end());
    const size_t at = text.find(u"%s");
    // "%ls" does not contain "%s", so the two searches cannot hit the same placeholder. The wide
    // form wins if both occur, and a text with neither stays unchanged.
    const size_t atWide = text.find(u"%ls");
    if (atWide != std::u16string::npos)
      text.replace(atWide, 3, wide);
    else if (at != std::u16string::npos)
      text.replace(at, 2, wide);
  }
  m_toolTip = text;
}

void CCombatMarkerItemWindow::Draw(CUIDisplay& display) {
  // Works on a copy, as brightening m_colour itself would add up from frame to frame.
  CUITextColor colour = m_colour;
  int16_t dx = 0, dy = 0;
  uint8_t layer = m_layer;
  const bool disabled = (m_flags & kUIDisabled) != 0;
  if (disabled) {
    if (m_style) colour = GetUIStyleTextColor(*m_style, 11);
  } else if (m_flags & (kUIPressed | kUIHover)) {
    colour.ScaleBrightness(kBrighten);
    if (m_desktop != nullptr && m_style != nullptr) {
      // A marker both pressed and hovered takes the pressed shift.
      const CUIPoint shift = (m_flags & kUIPressed) ? m_style->m_pressedShift : m_style->m_hoverShift;
      dx = shift.x;
      dy = shift.y;
    }
    // Lifts the highlighted marker above neighbours that overlap it.
    ++layer;
  }
  const int cx = (m_left + m_right) / 2 + dx, cy = (m_top + m_bottom) / 2 + dy;
  if (m_style != nullptr) {
    // Hover comes first here, unlike the colour above, and a pressed marker without hover uses
    // image 0.
    const int state = (m_flags & kUIHover) ? 3 : disabled ? 1 : 0;
    CUIRect source;
    if (CDspTexture* face = m_style->GetImage(state, source)) {
      // The target takes the source's size around the marker's centre, so the face is not scaled
      // and turns about its middle.
      const int w = source.right - source.left, h = source.bottom - source.top;
      display.DrawImageRotated(
          CUIRect{int16_t(cx - w / 2), int16_t(cy - h / 2), int16_t(cx - w / 2 + w), int16_t(cy - h / 2 + h)},
          face, source, colour, m_angle, layer);
    }
  }
  if (m_icon != -1 && m_iconTime > 0.0f && m_desktop != nullptr && m_desktop->GetTemplates() != nullptr)
    if (const CUIStyleImage* icon = CUITemplatesLookup::GetImage(m_icon, *m_desktop->GetTemplates())) {
      CUITextColor iconColour = colour;
      // Over the last half second the alpha factor falls from 1 to 0: at 0.25 seconds left it is
      // 0.5. It starts at exactly 1, so there is no jump.
      if (m_iconTime < 0.5f) {
        iconColour.first = CUIDisplay::ScaleAlphaBy(iconColour.first, 2.0f * m_iconTime);
        iconColour.second = CUIDisplay::ScaleAlphaBy(iconColour.second, 2.0f * m_iconTime);
      }
      const int w = icon->source.right - icon->source.left, h = icon->source.bottom - icon->source.top;
      display.DrawImageGradient(
          CUIRect{int16_t(cx - w / 2), int16_t(cy - h / 2), int16_t(cx - w / 2 + w), int16_t(cy - h / 2 + h)},
          icon->texture, icon->source, iconColour, 1, uint8_t(layer + 1));
    }
}

// ---- the markers

CCombatMarkerWindow::CCombatMarkerWindow(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_desktop(desktop) {
  // The whole pool is built once and hidden; Update then just moves, shows and hides these
  // windows.
  for (int i = 0; i < kMarkers; ++i) {
    m_items[size_t(i)] = new CCombatMarkerItemWindow(desktop, CUIRect{0, 0, kMarkerSide, kMarkerSide}, i);
    m_items[size_t(i)]->Show(false);
    AddChild(m_items[size_t(i)]);
  }
}

CCombatMarkerWindow::~CCombatMarkerWindow() = default;

void CCombatMarkerWindow::Update(Game::BK::CSystem* game) {
  if (game == nullptr) {
    // Null arguments skip the placement and still reach the final loop, which hides every marker.
    Update(nullptr, nullptr, nullptr);
    return;
  }
  Update(game->GetCombat(), &game->GetCameraController(), game->GetMouseControl());
}

void CCombatMarkerWindow::Update(const Game::BK::CCombat* presentation,
                                 const Game::BK::CCameraController* cameraControl,
                                 const Game::BK::CPlayerControlMouse* mouse) {
  m_used = 0;
  if (presentation != nullptr && cameraControl != nullptr && m_desktop != nullptr) {
    // The rectangle takes left, top, width and height. The inset is half a marker's side, so a
    // marker centred on this border stays inside the window: for a window of 800 by 600 at the
    // origin, inner runs from (16, 16) to (784, 584).
    const CMatRect inner(float(m_left + kInset), float(m_top + kInset), float(m_right - m_left - 2 * kInset),
                         float(m_bottom - m_top - 2 * kInset));
    const CMatVector2 centre{inner.RectCenterX(), inner.RectCenterY()};
    // Grown by 40 from inner, so 24 pixels past the window's edge. A character has to be beyond
    // this before it gets a marker, which keeps arrows away from those barely off screen.
    const CMatRect outer(inner.left - kGrowth, inner.top - kGrowth, inner.GetWidth() + 2 * kGrowth,
                         inner.GetHeight() + 2 * kGrowth);
    const CMatVector3& camera = cameraControl->GetViewCamera().target;
    const Logic::BK::CPlayerSquad* squad = mouse != nullptr ? mouse->GetCurrentSquad() : nullptr;
    for (const auto& [id, soldier] : presentation->GetPlayers()) {
      // With the pool used up the remaining characters get no marker; the order of the players
      // decides who is left out, not the distance.
      if (m_used >= kMarkers) break;
      if (!soldier || !(soldier->GetFlags() & Game::BK::CPlayer::kFlagShown) ||
          (soldier->GetFlags() & Game::BK::CPlayer::kFlagDead))
        continue;
      int32_t icon = -1;
      const Logic::BK::CPlayer* logic = soldier->GetLogicPlayer();
      const int32_t kind = logic != nullptr ? logic->GetCharacter().GetDefinition().npcType : 0;
      if (kind == 5 || kind == 1) {
        // The presentation tells no interaction for now (kind 0): a neutral without one gets no marker.
        const int32_t interaction = 0;
        if (interaction >= 1 && interaction <= 5) icon = kInteractionIcons[interaction - 1];
        if (interaction == 0 && soldier->GetSide() == 5) continue;
      }
      const CMatVector3& p = soldier->GetPosition();
      // Height is ignored: offsets of 300 in x and 400 in z give 500, whatever y is.
      const float d = std::hypot(p.x - camera.x, p.z - camera.z);
      if (d >= kRange) continue;
      const CUIPoint screen = m_desktop->WorldToScreen(p);
      if (outer.RectContains(float(screen.x), float(screen.y))) continue;
      // Clipping the line from the centre to the character leaves its end on inner's border, where
      // the marker goes. In the 800 by 600 window a character at (1200, 300) is clipped to (784,
      // 300), giving angle 0 and a marker from (768, 284) to (800, 316).
      CMatVector2 from = centre, to{float(screen.x), float(screen.y)};
      if (ClipLineToRect(inner, from, to) != 1) continue;
      // A slot is taken after the last test that can skip the character, so the used markers stay
      // contiguous from 0.
      CCombatMarkerItemWindow* marker = m_items[size_t(m_used++)];
      // Screen y grows downward, so a positive angle turns clockwise: straight below the centre is
      // a quarter turn.
      marker->m_angle = std::atan2(to.y - centre.y, to.x - centre.x);
      const int16_t x = int16_t(std::lround(to.x)), y = int16_t(std::lround(to.y));
      marker->SetRect(CUIRect{int16_t(x - 16), int16_t(y - 16), int16_t(x + 16), int16_t(y + 16)});
      marker->SetCharacter(squad != nullptr && squad->selection.ContainsId(soldier->GetCharacterId()),
                           *soldier, icon);
      // Fades linearly with distance: 375 units away gives 0.75. The range test above keeps the
      // value over 0.
      marker->SetAlpha(1.0f - d / kRange, true);
      marker->Show(true);
    }
  }
  // Also clears markers that were shown by the previous call and are no longer needed.
  for (int i = m_used; i < kMarkers; ++i) m_items[size_t(i)]->Show(false);
}

bool CCombatMarkerWindow::GetMarkerPosition(int n, CMatVector3& out) const {
  // Checked against the pool, not m_used, so a hidden marker still answers with the last position
  // stored in it.
  if (n < 0 || n >= kMarkers) return false;
  out = m_items[size_t(n)]->m_position;
  return true;
}

void CCombatMarkerWindow::SetMarkerPosition(int n, const CMatVector3& position) {
  if (n >= 0 && n < kMarkers) m_items[size_t(n)]->m_position = position;
}

}  // namespace Client::Interface
