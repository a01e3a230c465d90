/*
 * Turns the pointer and the keys into selections, orders, cursor shapes and previews for the
 * player's soldiers. UpdateLevel runs one frame: it handles the keys, then the left button, which
 * selects by click or band, then builds a target context for the current soldier and lets
 * GiveOrders turn the right button into commands. m_current is the soldier that acts; outside
 * planning mode it is taken from the selection again each frame. GiveOrders leaves its move
 * destinations for UpdateMarkers, and the previews it shows are gathered by CollectPreviews, so
 * both belong after the frame's update. The see-through groups are kept up separately and are
 * passed into each target context.
 */
#include "game/game/tactical/CPlayerControlMouse.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CCamTarget.h"
#include "engine/input/CCntrlMain.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/game/CCursor.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerArrowPreview.h"
#include "game/game/tactical/CPlayerCurvePreview.h"
#include "game/game/tactical/CWorldMarker.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CPlayerSelection.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/Trajectory.h"
#include "game/visual/CGroups.h"
#include "game/visual/CLevel.h"
#include "game/visual/bk/CSystem.h"

namespace Game::BK {

namespace {

using Logic::BK::IsControlAble;
using LogicControl = Logic::BK::CPlayerControl;

constexpr float kMouseTwoPi = 6.2831853f;
// A mine's point is snapped onto the planter's mesh with the search box the ladder approach uses, and may
// move no further than this.
constexpr int kMineSnapExtents = 8;
constexpr float kMineSnapDistance = 1.0f;
constexpr char kBuildingPrefix[] = "building";
constexpr char kRoofPrefix[] = "roof";

// The building of the floor straight under the point: a ray from 10 units above down against the
// buildings' collision group 8. Null when none of them holds it.
Visual::CGroup* BuildingUnder(const std::vector<Visual::CGroup*>& buildings, const CMatVector3& p) {
  const CPskRaycastHit floor = g_pPskMain->Raycast(p + CMatVector3(0, 10.0f, 0), CMatVector3(0, -1, 0),
                                                   Game::BK::CPlayer::kFloorGroups, 1000.0f, false);
  // One floor hit is compared with each building in turn, so the first building that holds it
  // wins.
  for (Visual::CGroup* b : buildings)
    if (CPlayerTargetContext::HitInGroups(floor, {b})) return b;
  return nullptr;
}

// "building_customs" has the roof "roof_customs".
std::string RoofOf(const Visual::CGroup& building) {
  // sizeof counts the closing zero, hence the - 1: the first 8 characters go and "_customs" stays.
  // The name must have at least those 8 characters, or substr throws.
  return kRoofPrefix + building.GetName().substr(sizeof(kBuildingPrefix) - 1);
}

bool MouseAble(const LogicControl* c) { return c && IsControlAble(*c); }

CMatMatrix43 MarkerAt(const CMatVector3& p) {
  CMatMatrix43 m;
  m.translation = p + CMatVector3(0, CPlayerControlMouse::kMarkerLift, 0);
  return m;
}

}  // namespace

// --- Cursor projection ----------------------------------------------------------------------------

CMatVector3 CCursorProjection::RayThrough(const CCamBase& camera, float x, float y) const {
  CMatMatrix43 transform;
  camera.GetCameraTransform(transform);
  // A ray through the top edge of the window tilts by angle / 4 from the view axis. ScreenPoint
  // uses the same two factors and must keep doing so, as it is the inverse of this method.
  const float m11 = 1.0f / std::tan(angle / 4.0f);
  const float m00 = m11 / (width > 0 && height > 0 ? width / height : 1.0f);
  // Pixels become -1 to 1 with y pointing up. In a window of 800 by 600, the pixel (600, 300)
  // gives nx = 0.5 and ny = 0. A window without size gives the ray through the middle.
  const float nx = width > 0 ? 2.0f * x / width - 1.0f : 0.0f;
  const float ny = height > 0 ? 1.0f - 2.0f * y / height : 0.0f;
  return transform.rotation.Transform(CMatVector3(nx / m00, ny / m11, 1.0f)).Normalized();
}

bool CCursorProjection::ScreenPoint(const CCamBase& camera, const CMatVector3& point, float& x,
                                    float& y) const {
  CMatMatrix43 transform;
  camera.GetCameraTransform(transform);
  const CMatVector3 c = transform.InverseTransformPoint(point);
  // A point at or behind the eye has no place on the screen: x and y stay untouched, and the
  // division by c.z below never meets zero. A point in front may still land outside the window.
  if (c.z <= 1e-4f) return false;
  const float m11 = 1.0f / std::tan(angle / 4.0f);
  const float m00 = m11 / (width > 0 && height > 0 ? width / height : 1.0f);
  x = (c.x * m00 / c.z + 1.0f) * 0.5f * width;
  y = (1.0f - c.y * m11 / c.z) * 0.5f * height;
  return true;
}

// --- Life ------------------------------------------------------------------------------------------

CPlayerControlMouse::CPlayerControlMouse(Logic::BK::CPlayerSquadManager* squads, CCameraController* camera,
                                         CAudio* audio, CCursor* cursor)
    : m_squads(squads),
      m_camera(camera),
      m_audio(audio),
      m_cursor(cursor),
      m_curvePreview(std::make_unique<CPlayerCurvePreview>(false)),
      m_arrowPreview(std::make_unique<CPlayerArrowPreview>(false, kArrowSegments)) {
  // Squads, camera, audio and cursor may each be null; the methods that use them test for it.
  FetchSquad();
}

CPlayerControlMouse::~CPlayerControlMouse() = default;

void CPlayerControlMouse::CreateMarkers(Visual::CTemplateManager* templates) {
  // Each set has three entries: 0 marks a selected soldier, 1 a destination under the cursor, 2 a
  // move that was ordered. They start inactive because UpdateMarkers and PlaceConfirmed find a
  // free set by asking whether its entry is active.
  for (auto& set : m_markers) {
    set = std::make_unique<CWorldMarkerSet>(templates);
    for (uint32_t e = 0; e < 3; ++e) set->Get(e).SetActive(false);
  }
}

// The hidden groups are shown again before the list is cleared, since the list is the only record
// of what was hidden. The index must be back at 0 before FetchSquad looks the squad up.
void CPlayerControlMouse::Reset() {
  for (Visual::CGroup* g : m_seeThrough)
    if (g) g->SetHidden(false);
  m_seeThrough.clear();
  m_seeThroughBuildings.clear();
  m_context.reset();
  m_current = nullptr;
  m_voice = nullptr;
  m_squadIndex = 0;
  FetchSquad();
  for (auto& set : m_markers)
    if (set)
      for (uint32_t e = 0; e < 3; ++e) set->Get(e).SetActive(false);
}

int32_t CPlayerControlMouse::GetCurrentCharacterId() const {
  return m_current ? m_current->GetPlayer().GetId() : -1;
}

// UpdateLevel calls this each frame, so m_squad lasts only as long as m_squadIndex agrees with it.
// Code that changes the squad has to set both, as MakeSquadCurrent does.
void CPlayerControlMouse::FetchSquad() {
  m_squad = m_squads ? m_squads->GetSquadAt(size_t(std::max(0, m_squadIndex))) : nullptr;
}

// The shape is passed on only when it changes, so callers may set the same kind every frame.
void CPlayerControlMouse::SetCursorKind(int kind) {
  if (kind == m_cursorKind) return;
  m_cursorKind = kind;
  if (m_cursor) m_cursor->SetShape(kind);
}

// Has to follow a change of m_current, or PlayVoice would speak with the voice of the soldier
// before. A negative voice type leaves the soldier silent.
void CPlayerControlMouse::UpdateCurrentVoice() {
  m_voice = nullptr;
  if (!m_current || !m_audio) return;
  const int32_t voice =
      m_current->GetPlayer().GetCharacter().GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
  if (voice >= 0) m_voice = m_audio->FindVoice(voice);
}

// Gives the gesture that goes with a voice event and, in always, whether the event may cut into a
// line still playing. Events outside the table, such as 7 or 10, get gesture 6 and may cut in.
int32_t CPlayerControlMouse::GestureOf(int32_t event, bool& always) {
  struct Row {
    int32_t event, gesture;
    bool always;
  };
  static const Row kTable[] = {{0, 6, false}, {1, 8, true},  {2, 9, false}, {3, 9, false}, {4, 9, false},
                               {5, 9, false}, {6, 8, true},  {8, 6, false}, {9, 8, true},  {11, 7, true},
                               {12, 7, true}, {13, 8, true}, {14, 7, true}, {15, 8, true}, {16, 8, true}};
  for (const Row& r : kTable)
    if (r.event == event) {
      always = r.always;
      return r.gesture;
    }
  always = true;
  return 6;
}

void CPlayerControlMouse::PlayVoice(int32_t event) {
  if (!m_voice || !MouseAble(m_current)) return;
  bool always = true;
  const int32_t gesture = GestureOf(event, always);
  // The selection line (event 0) and the order reply (event 8) are dropped while a line still
  // runs, and the listeners hear nothing of them. Event 1 would play at once.
  if (!always && m_voiceBusy > 0.0f) return;
  const float seconds = m_voice->PlayLine(event, -1);
  // A line that did not play leaves the remaining time as it was, yet the listeners are still told
  // of the gesture.
  if (seconds > 0.0f) m_voiceBusy = seconds;
  for (CPlayerControlListener* listener : m_listeners) listener->OnGesture(gesture, seconds);
}

void CPlayerControlMouse::FocusOn(LogicControl& control) {
  const Logic::BK::CPlayer& p = control.GetPlayer();
  if (m_camera) m_camera->Focus(p.GetPosition(), p.GetId());
}

void CPlayerControlMouse::MakeSquadCurrent(Logic::BK::CPlayerSquad* squad) {
  if (!squad || !m_squads) return;
  // Clearing the squad that is left keeps soldiers of two squads from being selected together.
  if (m_squad && m_squad != squad) m_squad->selection.Clear();
  m_squad = squad;
  // A squad the manager does not list gets index 0, so the next FetchSquad goes to the first
  // squad.
  m_squadIndex = std::max(0, m_squads->IndexOfSquad(squad));
}

LogicControl* CPlayerControlMouse::ControlOf(int32_t id) const {
  return m_controls && *m_controls ? (*m_controls)(id) : nullptr;
}

// --- Selection ------------------------------------------------------------------------------------

bool CPlayerControlMouse::SelectPlayer(int32_t member, bool add, bool focus) {
  // The action mode is dropped before the index is checked, so even a member that does not exist
  // ends it.
  m_actionMode = 0;
  if (m_context) m_context->SetAction(0);
  if (!m_squad || member < 0 || size_t(member) >= m_squad->members.GetCount()) return false;
  LogicControl* m = m_squad->members.GetAt(size_t(member));
  const bool selected = m_squad->selection.ContainsControl(m);
  // A soldier who is already the only one selected is passed over here unless add is set. Pressing
  // 2 once selects member 1; pressing it again falls through to the camera focus below.
  if (MouseAble(m) && (!selected || m_squad->selection.GetCount() > 1 || add)) {
    // Planning mode works on one soldier at a time, so there add is ignored and the selection is
    // replaced.
    if (!IsPlanning() && add) {
      m_squad->selection.Toggle(m);
    } else {
      m_squad->selection.Clear();
      m_squad->selection.Add(m, false);
      m_current = m;
      UpdateCurrentVoice();
      PlayVoice(0);
    }
    // Makes the next UpdateLevel return true even when the selection was made by a call from
    // outside it.
    m_inputConsumed = true;
    return true;
  }
  if (focus && m) {
    FocusOn(*m);
    m_current = m;
  }
  return false;
}

void CPlayerControlMouse::SetCurrentSquad(int32_t index) {
  if (!m_squads || index < 0) return;
  MakeSquadCurrent(m_squads->GetSquadAt(size_t(index)));
}

void CPlayerControlMouse::ClearSelection() {
  if (m_squad) m_squad->selection.Clear();
  m_current = nullptr;
  m_actionMode = 0;
}

void CPlayerControlMouse::ReleasePointer() {
  m_bandActive = false;
  m_leftHold = 0;
  m_rightHold = 0;
  // Both buttons now read as up until UpdateLevel has seen both at 0. With the hold time at zero
  // as well, the press in progress can end neither as a click nor as a band.
  m_pointerReleased = true;
}

// Does nothing in planning mode, which handles one soldier at a time. The first able member
// becomes the current one; soldiers who cannot be controlled are left out.
void CPlayerControlMouse::SelectSquad() {
  if (IsPlanning() || !m_squad) return;
  m_actionMode = 0;
  if (m_context) m_context->SetAction(0);
  m_squad->selection.Clear();
  m_current = nullptr;
  for (LogicControl* c : m_squad->members.GetControls()) {
    if (!MouseAble(c)) continue;
    m_squad->selection.Add(c, false);
    if (!m_current) m_current = c;
  }
  UpdateCurrentVoice();
  PlayVoice(0);
  m_inputConsumed = true;
}

// Applies the chosen trade, heal or repair mode to a member of the squad by his index instead of
// to a target in the world. The mode is used up by one order. Trading with oneself is refused and
// keeps the mode, while healing or repairing oneself is allowed.
void CPlayerControlMouse::UseModeOnMember(int32_t member) {
  if (!m_squad || member < 0 || size_t(member) >= m_squad->members.GetCount() || !MouseAble(m_current))
    return;
  LogicControl* m = m_squad->members.GetAt(size_t(member));
  if (!m) return;
  const int32_t id = m->GetPlayer().GetId();
  switch (m_actionMode) {
    case Trade:
      if (m == m_current) return;
      m_current->QueueTrade(id);
      break;
    case Heal:
      m_current->QueueHeal(id);
      break;
    case Repair:
      m_current->QueueRepair(id);
      break;
    default:
      return;
  }
  PlayVoice(8);
  m_actionMode = 0;
}

int32_t CPlayerControlMouse::PickOwnSoldier(Logic::BK::CCombat& combat, const CMatVector3& origin,
                                            const CMatVector3& direction) {
  if (!g_pPskMain) return -1;
  // With a view straight up or down the cross product is zero, and the ring of rays below falls
  // together with the middle one.
  CMatVector3 perpendicular = Cross(CMatVector3(0, 1, 0), direction);
  perpendicular = perpendicular.LengthSquared() > 0.0f ? perpendicular.Normalized() : CMatVector3(0, 0, 0);
  // The first ray goes through the cursor, the other eight start on a circle of radius 2 around
  // it, 45 degrees apart, so a near miss still picks a soldier. i = 2, for example, turns by 0.25
  // of a full circle. The first fitting soldier ends the search.
  for (int i = -1; i < 8; ++i) {
    const CMatVector3 from =
        i < 0 ? origin
              : origin + CMatMatrix33::FromAxisAngle(direction, float(i) * 0.125f * kMouseTwoPi)
                                 .Transform(perpendicular) *
                             2.0f;
    const CPskRaycastHit hit = g_pPskMain->Raycast(from, direction, 8, 1000.0f, false);
    // Soldiers are the bodies of collision group 3.
    if (!hit.m_hit || hit.m_shapeGroup != 3 || !hit.m_userObject) continue;
    // Only the low 24 bits of the user id name the player.
    const int32_t id = hit.m_userObject->m_userId & 0xFFFFFF;
    const Logic::BK::CPlayer* p = combat.GetPlayer(id);
    // An unfit body does not end the search: a later ray may pass it and find a living soldier.
    if (!p || !p->IsActive() ||
        (p->GetCharacter().flags & (Logic::BK::CHARFLAG_DYING | Logic::BK::CHARFLAG_DEAD)))
      continue;
    if (p->GetSide() == 0 || p->GetSide() == 1) return id;
  }
  return -1;
}

// --- The frame ------------------------------------------------------------------------------------

bool CPlayerControlMouse::Update(const std::map<int32_t, std::unique_ptr<CPlayer>>& visuals, float seconds,
                                 const CCamBase* camera, Logic::BK::CSystem* rules, bool mouseEnabled,
                                 bool keysEnabled) {
  CShownSoldiers shown;
  for (const auto& [id, visual] : visuals)
    if (visual) shown[id] = visual->IsShown();
  Logic::BK::CSystemLevelInstance* level = rules ? rules->GetLevelInstance() : nullptr;
  const ControlFinder controls = [rules](int32_t id) -> LogicControl* {
    return rules ? rules->GetArmy().FindControl(id) : nullptr;
  };
  // Without a level the combat is null; UpdateLevel then still runs its timers and keys but skips
  // all work with the pointer.
  return UpdateLevel(shown, seconds, camera, level ? &level->GetCombat() : nullptr, controls, mouseEnabled,
                     keysEnabled);
}

bool CPlayerControlMouse::UpdateLevel(const CShownSoldiers& shown, float dt, const CCamBase* camera,
                                      Logic::BK::CCombat* combat, const ControlFinder& controls,
                                      bool overWorld, bool inputEnabled) {
  CCntrlMain* input = m_input ? m_input : CCntrlMain::Get();
  m_combat = combat;
  m_controls = &controls;
  m_shown = &shown;
  m_dt = dt;
  // A counter is read as 1 on the frame of the press, above 0 while held, -1 on the frame of the
  // release and 0 when up. The mouse buttons follow the same scheme.
  const auto counter = [input](int key) { return input ? input->m_keys[key] : 0; };
  const bool shift = counter(kKeyLeftShift) > 0 || counter(kKeyRightShift) > 0;
  bool selected = false;

  m_voiceBusy = std::max(0.0f, m_voiceBusy - dt);
  m_rememberedTime -= dt;
  if (m_rememberedTime < 0.0f) m_rememberedId = -1;
  // Both previews start each frame hidden and the destinations empty; GiveOrders brings them back
  // only while the cursor still calls for them.
  m_curvePreview->SetVisible(false);
  m_arrowPreview->SetVisible(false);
  FetchSquad();
  m_groupDestinations.clear();

  // Escape acts when the key is let go, not when it goes down.
  if (inputEnabled && counter(kKeyEscape) == -1 && m_squad) {
    m_squad->selection.Clear();
    m_current = nullptr;
    m_actionMode = 0;
  }
  // The selection may have changed, or its first soldier may have become unable to act, since the
  // last frame. In planning mode the current soldier stays until another is picked.
  if (!IsPlanning()) {
    m_current = m_squad ? m_squad->selection.GetFirstAble() : nullptr;
    UpdateCurrentVoice();
  }
  if (inputEnabled) {
    for (int digit = 1; digit <= 6; ++digit) {
      if (counter(digit) != 1) continue;
      // Digit 3 stands for member 2, as members count from 0.
      const bool result = SelectPlayer(digit - 1, shift, true);
      const bool consumed = m_inputConsumed;
      m_inputConsumed = false;
      return result || consumed;
    }
  }

  // The frame of a release reads -1 and so does not lift the block yet; otherwise that release
  // could still finish an order.
  if (m_pointerReleased && input && input->m_buttons[0] == 0 && input->m_buttons[1] == 0)
    m_pointerReleased = false;
  if (overWorld && inputEnabled && input && camera && combat) {
    const CMatVector2 cursor(float(input->m_cursorX), float(input->m_cursorY));
    CMatMatrix43 eye;
    camera->GetCameraTransform(eye);
    const CMatVector3 origin = eye.translation;
    const CMatVector3 direction = m_projection.RayThrough(*camera, cursor.x, cursor.y);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives no
    // number and the comparison below would never drop the target; hence the clamp.
    const float turn = std::acos(std::clamp(direction.Dot(m_rememberedDirection), -1.0f, 1.0f));
    // The remembered target holds only while the view ray is almost still: a turn of more than
    // 0.004 radians, about 0.23 degrees, or a shift of the eye by more than 0.001 forgets it.
    if (turn > 0.004f || CMatVector3::Distance(origin, m_rememberedOrigin) > 0.001f) m_rememberedId = -1;

    bool click = false;
    if (HandleLeftButton(dt, shift, cursor, *camera, click)) {
      selected = true;
    } else if (m_bandActive) {
      m_band = CMatRect(std::min(m_leftPress.x, cursor.x), std::min(m_leftPress.y, cursor.y),
                        std::fabs(cursor.x - m_leftPress.x), std::fabs(cursor.y - m_leftPress.y));
      SetCursorKind(kCursorBand);
      m_hoveredId = -1;
      // While the band is open there is no hovering and no order. The jump still passes the common
      // end of the frame.
      goto done;
    }
    // Picked in the same frame as the click, so the click goes to the soldier under the cursor
    // now.
    m_hoveredId = PickOwnSoldier(*combat, origin, direction);
    if (m_hoveredId != -1) SetCursorKind(kCursorOwnSoldier);
    if (click && m_hoveredId != -1) {
      ClickOwnSoldier(m_hoveredId, shift);
      selected = true;
    }

    if (MouseAble(m_current)) {
      // An action mode belongs to the soldier it was chosen for; when the last context was made
      // for another one, the mode ends.
      if (m_context && m_context->GetActing() != &m_current->GetPlayer()) m_actionMode = 0;
      // The old context is destroyed before the new one is built. With the assignment alone, both
      // would exist for a moment.
      m_context.reset();
      m_context = std::make_unique<CPlayerTargetContext>(m_seeThrough, &m_current->GetPlayer(), shown, combat,
                                                         direction, origin, m_seeThroughSwitch, m_actionMode,
                                                         m_rememberedId, m_rememberedPart);
      // Only a newly found target is stored and starts the timer. A reused one does not renew its
      // time, so it lapses even if the mouse never moves.
      if (!m_context->IsRemembered()) {
        m_rememberedId = m_context->GetTargetId();
        m_rememberedPart = m_context->GetBodyPart();
        m_rememberedTime = kRememberSeconds;
        m_rememberedOrigin = origin;
        m_rememberedDirection = direction;
      }
      CButtons right;
      const int32_t r = m_pointerReleased ? 0 : input->m_buttons[1];
      if (r == 1) {
        m_rightHold = 0;
        // The point of the press is kept because a drag leaves the destination there and uses the
        // cursor only for the facing.
        m_rightPress = m_context->GetPoint();
        right.pressed = true;
      } else if (r > 0) {
        m_rightHold += dt;
        right.dragged = m_rightHold > kDragSeconds;
      } else if (r == -1) {
        right.released = true;
        // The hold time is reset by the next press and not by the release, so this frame can still
        // tell a drag from a short click.
        right.dragged = m_rightHold > kDragSeconds;
      }
      std::vector<LogicControl*> acting;
      if (IsPlanning()) {
        acting.push_back(m_current);
      } else if (m_squad) {
        for (LogicControl* c : m_squad->selection.GetControls())
          if (MouseAble(c)) acting.push_back(c);
      }
      GiveOrders(shift, right, acting);
      // The mode has to last from the press to the release, since moves are ordered only on
      // release.
      if (right.released) m_actionMode = 0;
    }
  }
done:
  m_combat = nullptr;
  m_controls = nullptr;
  m_shown = nullptr;
  if (m_inputConsumed) {
    m_inputConsumed = false;
    return true;
  }
  return selected;
}

// Returns true only on the frame in which a band ends and sets the selection. A press that was
// short, or whose band is too narrow in either direction, sets click instead, as does any press in
// planning mode.
bool CPlayerControlMouse::HandleLeftButton(float dt, bool shift, const CMatVector2& cursor,
                                           const CCamBase& camera, bool& click) {
  CCntrlMain* input = m_input ? m_input : CCntrlMain::Get();
  const int32_t left = m_pointerReleased ? 0 : input->m_buttons[0];
  if (left > 0) {
    m_leftHold += dt;
    if (left == 1) m_leftPress = cursor;
    if (!IsPlanning() && m_leftHold > kBandDelay) m_bandActive = true;
    if (m_bandActive)
      m_band = CMatRect(std::min(m_leftPress.x, cursor.x), std::min(m_leftPress.y, cursor.y),
                        std::fabs(cursor.x - m_leftPress.x), std::fabs(cursor.y - m_leftPress.y));
    return false;
  }
  // The end of a press is known by the hold time left over, not by the counter's -1. Idle frames
  // leave here.
  if (m_leftHold <= 0.0001f) return false;
  const float w = std::fabs(cursor.x - m_leftPress.x), h = std::fabs(cursor.y - m_leftPress.y);
  bool selectedByBand = false;
  if (IsPlanning() || m_leftHold < kBandDelay || w < kBandPixels || h < kBandPixels) {
    click = true;
  } else if (m_bandActive && m_squad) {
    // The band's four side planes through the eye, and the plane at the eye facing along the view.
    const float x0 = std::min(m_leftPress.x, cursor.x), x1 = std::max(m_leftPress.x, cursor.x);
    const float y0 = std::min(m_leftPress.y, cursor.y), y1 = std::max(m_leftPress.y, cursor.y);
    CMatMatrix43 eyeTransform;
    camera.GetCameraTransform(eyeTransform);
    const CMatVector3 eye = eyeTransform.translation;
    const CMatVector3 corners[4] = {
        m_projection.RayThrough(camera, x0, y0), m_projection.RayThrough(camera, x1, y0),
        m_projection.RayThrough(camera, x1, y1), m_projection.RayThrough(camera, x0, y1)};
    const CMatVector3 forward = m_projection.RayThrough(camera, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
    CMatVector3 normals[4];
    for (int i = 0; i < 4; ++i) {
      CMatVector3 n = Cross(corners[i], corners[(i + 1) % 4]).Normalized();
      // The sign of the cross product is settled by the ray through the middle of the band, so
      // that all four normals point inwards.
      if (n.Dot(forward) < 0.0f) n = -n;
      normals[i] = n;
    }
    // With shift the band toggles: a soldier who was already selected and lies inside it is taken
    // out.
    if (!shift) m_squad->selection.Clear();
    for (LogicControl* c : m_squad->members.GetControls()) {
      if (!MouseAble(c)) continue;
      Logic::BK::CPlayerBodyPoints& points = c->GetPlayer().GetBodyPoints();
      for (int i = 0; i <= 10; ++i) {
        // Each body point counts as a sphere, so a soldier at the edge is still caught. At -5 from
        // a side plane, point 0 with its radius of 10 is inside and point 1 with 3 is outside.
        const float radius = i == 1 ? 3.0f : 10.0f;
        const CMatVector3 d = points.GetPoint(i) - eye;
        bool outside = d.Dot(forward) < -radius;
        for (const CMatVector3& n : normals) outside = outside || n.Dot(d) < -radius;
        if (!outside) {
          m_squad->selection.Toggle(c);
          // One point is enough, and a second Toggle would undo the first.
          break;
        }
      }
    }
    if (!m_squad->selection.ContainsControl(m_current)) m_current = m_squad->selection.GetFirst();
    UpdateCurrentVoice();
    PlayVoice(0);
    selectedByBand = true;
  }
  m_bandActive = false;
  m_leftHold = 0;
  return selectedByBand;
}

// Outside planning mode, shift toggles a member of the current squad and does nothing to the
// selection for others; a plain click selects the soldier alone and changes squad if needed. In
// planning mode, one who is already selected is only added anew, so the others stay selected.
void CPlayerControlMouse::ClickOwnSoldier(int32_t id, bool shift) {
  LogicControl* control = ControlOf(id);
  if (!control || !m_squads) return;
  Logic::BK::CPlayerSquad* own = m_squads->FindSquadOfPlayer(id);
  const bool inCurrent = m_squad && m_squad->members.ContainsControl(control);
  if (IsPlanning()) {
    if (m_squad && m_squad->selection.ContainsControl(control)) {
      m_squad->selection.Remove(control);
      m_squad->selection.Add(control, true);
    } else {
      if (!inCurrent && own) MakeSquadCurrent(own);
      if (m_squad) {
        m_squad->selection.Clear();
        m_squad->selection.Add(control, false);
      }
    }
  } else if (shift) {
    if (inCurrent) m_squad->selection.Toggle(control);
  } else if (inCurrent) {
    m_squad->selection.Clear();
    m_squad->selection.Add(control, false);
  } else if (own) {
    MakeSquadCurrent(own);
    m_squad->selection.Clear();
    m_squad->selection.Add(control, false);
  }
  // Outside planning mode this holds until the next frame, when UpdateLevel takes the first able
  // soldier of the selection again.
  m_current = control;
  UpdateCurrentVoice();
  PlayVoice(0);
}

// --- Orders ---------------------------------------------------------------------------------------

void CPlayerControlMouse::Order(LogicControl& control, const Logic::BK::CPlayerCommand& command) {
  // The flag has to be set before the command is queued, so that the control handles it in the
  // mode in force at this moment.
  control.SetPlanning(IsPlanning());
  control.QueueCommand(command);
}

// Uses the first set whose entry 2 is idle. When all are busy, the order stands but gets no
// marker.
void CPlayerControlMouse::PlaceConfirmed(const CMatVector3& destination) {
  for (auto& set : m_markers) {
    if (!set || set->Get(2).IsActive()) continue;
    set->Place(2, MarkerAt(destination), false);
    return;
  }
}

// Picks the cursor shape for the context's action every frame and queues the order when the button
// calls for it: most actions on the press, a move on the release. An attack on a target and a move
// go to all acting soldiers, the rest to the current one alone. m_context and m_current must be
// set.
void CPlayerControlMouse::GiveOrders(bool shift, const CButtons& right,
                                     const std::vector<LogicControl*>& acting) {
  const CPlayerTargetContext& c = *m_context;
  if (!c.IsValid()) {
    // Over an own soldier the cursor that UpdateLevel has just set is kept.
    if (m_hoveredId == -1) SetCursorKind(c.GetAction() == HandleDoor ? kCursorDoorRefused : kCursorSelected);
    return;
  }
  LogicControl& me = *m_current;
  const CMatVector3 point = c.GetPoint();
  const auto said = [this] { PlayVoice(8); };
  const auto planningFashion = [&](LogicControl& control, auto&& queue) {
    control.SetPlanning(IsPlanning());
    queue();
  };
  switch (c.GetAction()) {
    case Shoot:
      SetCursorKind(kCursorAttack);
      if (!right.pressed) break;
      if (c.GetTargetId() >= 0) {
        for (LogicControl* a : acting)
          planningFashion(*a, [&] {
            // Planning without shift queues a single attack. With shift, or outside planning mode,
            // the attack is a repeated one.
            if (IsPlanning() && !shift)
              a->QueueAttackPlayer(c.GetTargetId(), c.GetBodyPart());
            else
              a->QueueAttackRepeated(c.GetTargetId(), c.GetBodyPart());
          });
        said();
      } else {
        const CMatVector3 d = point - me.GetPlayer().GetPosition();
        // Ground nearer than 10 units is refused without a reply. Height does not count: an offset
        // of (6, 50, 8) measures exactly 10 and is still too near.
        if (std::sqrt(d.x * d.x + d.z * d.z) > 10.0f) {
          planningFashion(me, [&] { me.QueueAttackPosition(point); });
          said();
        }
      }
      break;
    case Melee:
      SetCursorKind(kCursorAttack);
      if (!right.pressed) break;
      planningFashion(me, [&] {
        const bool once = IsPlanning() && !shift;
        if (c.GetTargetId() >= 0) me.QueueMeleeAttack(1, c.GetTargetId(), !once);
        if (c.GetVehicleId() >= 0) me.QueueMeleeAttack(2, c.GetVehicleId(), !once);
      });
      said();
      break;
    case PlantExplosives1:
    case PlantExplosives2:
      SetCursorKind(kCursorExplosives);
      if (!right.pressed) break;
      planningFashion(
          me, [&] { me.QueuePlantExplosives(c.GetItemId(), c.GetAction() == PlantExplosives1 ? 1 : 2); });
      said();
      break;
    case PlantMine: {
      // The soldier plants the mine where he can walk: the point snapped onto his mesh lies within 1.0 of
      // the cursor's and he has a path to it; anywhere else (a roof, a crate, ground he cannot reach) is
      // refused.
      Navigation::CNavMoveEntity* agent = me.GetPlayer().GetAgent();
      CMatVector3 snapped = point;
      // FindNearestPoint moves snapped itself, so the distance and path tests must come after it.
      // The test runs on every frame, so the cursor shows a refusal before the button is pressed.
      const bool reachable =
          agent && Navigation::CNavMoveEntity::FindNearestPoint(*agent, snapped, kMineSnapExtents) &&
          CMatVector3::Distance(snapped, point) <= kMineSnapDistance &&
          Navigation::CNavMoveEntity::HasPathTo(*agent, snapped);
      if (!reachable) {
        SetCursorKind(kCursorUnreachable);
        break;
      }
      SetCursorKind(kCursorMine);
      if (!right.pressed) break;
      Logic::BK::CPlayerCommand mine;
      // The snapped point serves only the test above; the order takes the cursor's own point.
      mine.InitPlantMine(point);
      Order(me, mine);
      said();
      break;
    }
    case Throw1:
    case Throw2:
    case Throw3:
    case Throw4: {
      SetCursorKind(kCursorThrow);
      Logic::BK::CPlayerPose pose;
      pose.InitFromPlayer(me.GetPlayer());
      // When planning, the pose first goes through PredictPose. The elevation, the curve and the
      // position in the order all come from this one pose, so they agree with each other.
      if (IsPlanning()) me.PredictPose(pose);
      pose.SetAimPoint(point);
      const float elevation = Logic::BK::FindThrowAngle(pose, point);
      ShowThrow(me, pose, point, elevation);
      if (!right.pressed) break;
      planningFashion(me, [&] { me.QueueThrowGrenade(point, pose.GetPosition(), elevation); });
      said();
      break;
    }
    case Move: {
      // During a drag the destination stays at the point of the press while the cursor moves on to
      // set the facing.
      const CMatVector3 target = right.dragged ? m_rightPress : point;
      const bool ok = m_squads && m_squads->ComputeGroupDestinations(acting, target, c.IsSeeThroughHit(),
                                                                     m_groupDestinations);
      if (!ok) {
        SetCursorKind(kCursorUnreachable);
        break;
      }
      // Only a single soldier can be turned, and only once the cursor has left the point of the
      // press, as the arrow needs a direction.
      const bool rotating =
          right.dragged && acting.size() == 1 && CMatVector3::Distance(point, m_rightPress) > 0.0f;
      if (rotating) {
        SetCursorKind(kCursorRotate);
        // c refers to the same context, so its action reads Rotate from here on. The switch has
        // already chosen this case, and the move below still runs.
        m_context->SetAction(Rotate);
        m_arrowPreview->SetColor(m_previewColor, kArrowAlpha);
        m_arrowPreview->Build(m_rightPress, point, kArrowWidth, kArrowLift);
        m_arrowPreview->SetVisible(true);
      } else {
        SetCursorKind(kCursorMove);
      }
      // A move waits for the release, because only then is it known whether the drag asks for a
      // turn.
      if (!right.released || m_groupDestinations.empty()) break;
      if (acting.size() == 1) {
        LogicControl& a = *acting[0];
        const CMatVector3 destination = m_groupDestinations[0];
        a.SetPlanning(IsPlanning());
        a.QueueGoto(destination);
        if (right.dragged) {
          // The turn goes behind the move even outside planning mode.
          Logic::BK::CPlayerCommand turn;
          // The facing runs from the destination, not from where the soldier stands now, towards
          // the cursor.
          turn.InitRotateTo(point, destination);
          a.SetPlanning(true);
          a.QueueCommand(turn);
          // Puts the flag back to the real mode; UseModeOnMember, for one, queues its orders
          // without setting it.
          a.SetPlanning(IsPlanning());
        }
        if (!IsPlanning()) PlaceConfirmed(destination);
      } else if (m_squad) {
        // A group gets no turn, however long the drag was.
        Logic::BK::CPlayerSelection selection;
        for (LogicControl* a : acting) {
          a->SetPlanning(IsPlanning());
          selection.Append(a);
        }
        m_squads->OrderGroupMove(selection, m_rightPress, c.IsSeeThroughHit());
        if (!IsPlanning())
          for (const CMatVector3& d : m_groupDestinations) PlaceConfirmed(d);
      }
      said();
      break;
    }
    case Disarm:
    case AccessContainer:
    case AccessLadder:
    case UseActivator: {
      SetCursorKind(c.GetAction() == Disarm            ? kCursorDisarm
                    : c.GetAction() == AccessContainer ? kCursorContainer
                    : c.GetAction() == AccessLadder    ? kCursorLadder
                                                       : kCursorActivator);
      if (!right.pressed) break;
      planningFashion(me, [&] {
        switch (c.GetAction()) {
          case Disarm:
            me.QueueDisarm(c.GetItemId());
            break;
          case AccessContainer:
            me.QueueAccessContainer(c.GetItemId());
            break;
          case AccessLadder:
            me.QueueAccessLadder(c.GetItemId());
            break;
          default:
            me.QueueUseActivator(c.GetItemId());
            break;
        }
      });
      said();
      break;
    }
    case Trade:
    case Heal:
    case Repair:
    case Communicate: {
      SetCursorKind(c.GetAction() == Trade    ? kCursorTrade
                    : c.GetAction() == Heal   ? kCursorHeal
                    : c.GetAction() == Repair ? kCursorRepair
                                              : kCursorCommunicate);
      if (!right.pressed || c.GetTargetId() < 0) break;
      // A soldier cannot trade with himself, but healing and repairing himself pass.
      if (c.GetAction() == Trade && c.GetTargetId() == me.GetPlayer().GetId()) break;
      planningFashion(me, [&] {
        switch (c.GetAction()) {
          case Trade:
            me.QueueTrade(c.GetTargetId());
            break;
          case Heal:
            me.QueueHeal(c.GetTargetId());
            break;
          case Repair:
            me.QueueRepair(c.GetTargetId());
            break;
          default:
            me.QueueCommunicate(c.GetTargetId());
            break;
        }
      });
      said();
      break;
    }
    case HandleDoor: {
      SetCursorKind(kCursorDoor);
      if (!right.pressed || !m_combat) break;
      Logic::BK::CCombatItem* door = m_combat->GetCombatItem(c.GetItemId());
      if (!door) break;
      // A door in state 2 gets the argument 0, a door in any other state 1.
      planningFashion(me, [&] { me.QueueHandleDoor(door->GetState() == 2 ? 0 : 1, c.GetItemId()); });
      said();
      break;
    }
    case UnlockDoor1:
    case UnlockDoor2:
    case UnlockDoor3:
      SetCursorKind(kCursorUnlock);
      if (!right.pressed) break;
      // The three unlock actions become 2, 3 and 4, following the 0 and 1 of the plain door order.
      // This relies on their enum values being consecutive.
      planningFashion(me, [&] { me.QueueHandleDoor(2 + c.GetAction() - UnlockDoor1, c.GetItemId()); });
      said();
      break;
    default:
      break;
  }
}

// --- Markers and groups ---------------------------------------------------------------------------

void CPlayerControlMouse::UpdateMarkers(float scaledSeconds, float frameSeconds) {
  // Entries 0 and 1 are rebuilt on every call. Entry 2 is left alone, so a confirmed move keeps
  // its marker until that goes inactive by itself.
  for (auto& set : m_markers)
    if (set) {
      set->Get(0).SetActive(false);
      set->Get(1).SetActive(false);
    }
  if (m_squad) {
    size_t next = 0;
    for (LogicControl* c : m_squad->selection.GetControls()) {
      while (next < m_markers.size() && (!m_markers[next] || m_markers[next]->Get(0).IsActive())) ++next;
      // With more selected soldiers than sets, the rest go without a marker.
      if (next >= m_markers.size() || !c) break;
      m_markers[next]->Place(0, MarkerAt(c->GetPlayer().GetPosition()), true);
    }
  }
  // Destination i takes set i, whether or not that set also marks a soldier, since the two use
  // different entries.
  for (size_t i = 0; i < m_groupDestinations.size() && i < m_markers.size(); ++i)
    if (m_markers[i]) m_markers[i]->Place(1, MarkerAt(m_groupDestinations[i]), true);
  for (auto& set : m_markers)
    if (set) set->Update(scaledSeconds, frameSeconds);
}

// Gathers the positions of the active soldiers. Without a level the groups are null, and the call
// below then only shows again what was hidden.
void CPlayerControlMouse::UpdateSeeThroughGroups(Visual::BK::CSystem* visual,
                                                 const std::vector<Logic::BK::CPlayer*>& keepVisible) {
  std::vector<CMatVector3> feet;
  for (const Logic::BK::CPlayer* p : keepVisible)
    if (p && p->IsActive()) feet.push_back(p->GetPosition());
  UpdateSeeThroughGroups(visual && visual->GetLevel() ? visual->GetLevel()->GetGroups() : nullptr, feet);
}

void CPlayerControlMouse::UpdateSeeThroughGroups(const Visual::CGroups* groups,
                                                 const std::vector<CMatVector3>& feet) {
  // Starts from a clean state on every call, so a roof comes back once nobody stands beneath it or
  // the switch is off. This must precede the early returns below.
  for (Visual::CGroup* g : m_seeThrough)
    if (g) g->SetHidden(false);
  m_seeThrough.clear();
  m_seeThroughBuildings.clear();
  if (!m_seeThroughSwitch || !groups || !g_pPskMain || feet.empty()) return;
  std::vector<Visual::CGroup*> buildings;
  groups->FindGroupsByPrefix(kBuildingPrefix, buildings);
  std::vector<std::string> roofs;
  // A soldier standing in "building_customs" adds "roof_customs"; one in the open adds nothing.
  for (const CMatVector3& p : feet)
    if (const Visual::CGroup* b = BuildingUnder(buildings, p)) roofs.push_back(RoofOf(*b));
  if (roofs.empty()) return;
  groups->FindGroups(roofs, m_seeThrough);
  for (Visual::CGroup* g : m_seeThrough) g->SetHidden(true);
  // Keeps just the buildings whose roof was really found and hidden. The break enters each
  // building once even if several groups match.
  for (Visual::CGroup* b : buildings)
    for (const Visual::CGroup* g : m_seeThrough)
      if (g->GetName() == RoofOf(*b)) {
        m_seeThroughBuildings.push_back(b);
        break;
      }
}

bool CPlayerControlMouse::IsInsideSeeThrough(const CMatVector3& position) const {
  // Answers from the buildings of the last UpdateSeeThroughGroups; without physics nothing counts
  // as inside.
  return g_pPskMain && CPlayer::StandsInside(*g_pPskMain, position, m_seeThroughBuildings);
}

void CPlayerControlMouse::ShowThrow(const LogicControl& control, const Logic::BK::CPlayerPose& pose,
                                    const CMatVector3& point, float elevation) {
  const Logic::BK::CPlayer& player = control.GetPlayer();
  const CMatVector3 high = pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointThrow, true);
  const CMatVector3 low = pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointThrow, false);
  // Working copies for the fitting, so that the caller can still queue its own point and
  // elevation.
  CMatVector3 target = point;
  float angle = elevation;
  const float reach = player.GetCharacter().GetDerivedValue(Logic::BK::DERIVED_THROW_SPEED, nullptr);
  const bool fitted = Logic::BK::FitTrajectory(high, target, angle, kThrowMaxAngle, reach);
  // Built even when the fitting failed, so the player still sees a curve, in the colour of a
  // blocked throw.
  Logic::BK::BuildTrajectory(m_throwTrajectory, high, target, angle);
  // The throw is clear only if the curve fits, nothing stands in its way and the line between the
  // high and low throw points is open as well. The result sets the colour alone; the order does
  // not depend on it.
  const bool clear = fitted && Logic::BK::IsTrajectoryFree(m_throwTrajectory) &&
                     Logic::BK::IsLineOfSightClear(high, low, Logic::BK::CRaycast::RAY_SAMPLE_LINE,
                                                   player.GetId(), Logic::BK::CRaycast::kSenderSoldier);
  if (clear)
    m_curvePreview->SetColor(m_previewColor, kThrowClearAlpha);
  else
    m_curvePreview->SetColor(CMatVector3(0.35f, 0.3f, 0.1f), kThrowBlockedAlpha);
  m_curvePreview->SetPoints(m_throwTrajectory);
  m_curvePreview->SetVisible(true);
  m_curvePreview->Advance(m_dt);
}

// The items stay owned by this control, so the list must not be used after the control is gone.
void CPlayerControlMouse::CollectPreviews(std::vector<Game::CWorldViewItem*>& items) {
  if (m_curvePreview->IsVisible()) items.push_back(m_curvePreview.get());
  if (m_arrowPreview->IsVisible()) items.push_back(m_arrowPreview.get());
}

void CPlayerControlMouse::CollectMarkers(std::vector<Game::CWorldViewItem*>& items) {
  for (const auto& set : m_markers)
    if (set) set->CollectActive(items);
}

}  // namespace Game::BK
