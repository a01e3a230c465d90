/*
 * Draws the outcome of soldiers' planned orders as world items: paths, flight curves, aiming
 * lines, sight cones and arrows. CPlayerCommandPreviewCursor replays one soldier's orders on a
 * predicted pose and asks CPlayerCommandPreviews for the shapes that fit each order. The shapes
 * come from pools, one for each kind, whose entries are marked free by Reset and taken again in
 * order, so an entry keeps its object and record between frames. The calls run Reset, then the
 * cursors' AddCommand, then Submit, which hands out the entries taken since that Reset.
 */
#include "game/client/interface/combat/CPlayerCommandPreviews.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CPlayerCommandStack.h"
#include "game/game/tactical/CPlayerAimingPreview.h"
#include "game/game/tactical/CPlayerArrowPreview.h"
#include "game/game/tactical/CPlayerCurvePreview.h"
#include "game/game/tactical/CPlayerPathPreview.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/Trajectory.h"

namespace Client::Interface {

namespace {

// Pi/4 radians, or 45 degrees, the launch angle that carries a drag-free shot furthest over level
// ground.
constexpr float kQuarterTurn = 0.7853982f;
// A launcher of ballistic shots.
constexpr int32_t kLauncherCalibre = 15;
// How far in front of the weapon point, along the facing, a launched shot's curve starts.
constexpr float kLauncherReach = 3.0f;
// The sight check from above the soldier to a throw's start.
constexpr int32_t kSightSegmentKind = 5, kSightMode = 3;
// The blocked throw's colour.
const CMatVector3 kBlockedColour(0.35f, 0.30f, 0.10f);
// Eye heights of the four stances, the height a throw's start is checked from.
constexpr float kStanceHeights[4] = {2.0f, 12.0f, 17.0f, 17.0f};
// The arrow's make and build parameters.
constexpr int kArrowSegments = 30;
constexpr float kArrowWidth = 8.0f, kArrowLift = 2.0f;

// Reads a template text colour, with red, green and blue in its lower three bytes, as floats from
// 0 to 1 and drops the top byte. Scaling works on the bytes and stops at 255: 0xFF804020 with
// factor 2 gives red 255, green 128 and blue 64, about (1.0, 0.5, 0.25). Without a desktop or
// templates the fallback comes back unscaled.
CMatVector3 ColourOf(CDesktop* desktop, int32_t id, float factor, const CMatVector3& fallback) {
  const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr;
  if (templates == nullptr) return fallback;
  uint32_t c = CUITemplatesLookup::GetTextColor(id, *templates).first;
  if (factor != 1.0f) c = ScaleColor(c, factor);
  return CMatVector3(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                     float(c & 0xFF) / 255.0f);
}

CMatVector3 Lerp(const CMatVector3& a, const CMatVector3& b, float t) { return a + (b - a) * t; }

// The clamp keeps a stance outside 0 to 3 from reading past the table.
float StanceHeight(int32_t stance) { return kStanceHeights[std::clamp(stance, 0, 3)]; }

// Tells which orders, when they come later in the queue, make AddCommand leave out the sight cone
// of a turn or stance. Besides the listed types it covers 7 to 20; a later 21 or 25, for example,
// does not suppress the cone.
bool IsLater(int32_t type) {
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 29:
      return true;
    default:
      return type >= 7 && type <= 20;
  }
}

// Answers null both for an empty weapon slot and for a held item of another kind, so AddAiming
// handles the two alike and draws a straight line.
const Logic::BK::CItemDescription* Weapon(const Logic::BK::CWorldCharacter& c) {
  if (c.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).IsEmpty()) return nullptr;
  const Logic::BK::CItemDescription* d = c.inventory.GetItemInSlot(Logic::BK::SLOT_WEAPON, 0);
  return d && d->GetKind() == Logic::BK::ITEM_KIND_WEAPON ? d : nullptr;
}

}  // namespace

// Passing a member as its own fallback works because the defaults in the class are set before this
// body runs. Without templates the three colours stay at those defaults.
CPlayerCommandPreviews::CPlayerCommandPreviews(CDesktop* desktop) {
  m_normal = ColourOf(desktop, kNormalColour, 1.0f, m_normal);
  m_highlight = ColourOf(desktop, kHighlightColour, 1.0f, m_highlight);
  m_far = ColourOf(desktop, kFarColour, 2.0f, m_far);
}

CPlayerCommandPreviews::~CPlayerCommandPreviews() = default;

void CPlayerCommandPreviews::Reset() {
  m_paths.Reset();
  m_curves.Reset();
  m_aiming.Reset();
  m_sights.Reset();
  m_arrows.Reset();
}

// Appends to items without clearing it. The pointers are borrowed: the pools keep ownership, so
// the list must not be used after this object is gone.
void CPlayerCommandPreviews::Submit(std::vector<Game::CWorldViewItem*>& items) const {
  for (const auto& e : m_paths.entries)
    if (e.used) items.push_back(e.preview.get());
  for (const auto& e : m_curves.entries)
    if (e.used) items.push_back(e.preview.get());
  for (const auto& e : m_aiming.entries)
    if (e.used) items.push_back(e.preview.get());
  for (const auto& e : m_sights.entries)
    if (e.used) items.push_back(e.preview.get());
  for (const auto& e : m_arrows.entries)
    if (e.used) items.push_back(e.preview.get());
}

void CPlayerCommandPreviews::AddPath(const std::vector<Navigation::CNavPathPoint>& path, bool highlighted,
                                     float time) {
  // An empty path takes no entry from the pool, and path.back() below needs at least one point.
  if (path.empty()) return;
  // The reference points into the pool's vector, where another Take on the same pool could move
  // the entry. Finish with it before taking the next one.
  auto& e = m_paths.Take([] { return std::make_unique<Game::BK::CPlayerPathPreview>(); });
  Logic::BK::CPathPreview samples;
  samples.Build(path, nullptr);
  Logic::BK::CPathPreviewPoints& record = e.record;
  // A reused entry still holds the points of its last use.
  record.points.clear();
  for (const auto& s : samples.GetSamples()) record.points.push_back({s.position, s.yaw, s.index});
  record.end = path.back().position;
  e.preview->SetColor(highlighted ? m_highlight : m_normal, highlighted ? kPathAlpha : kPathAlphaOther);
  e.preview->SetTime(time);
  e.preview->Build(record);
  e.preview->SetVisible(true);
}

// Draws the curve even when the shot cannot succeed. The blocked colour takes precedence over the
// highlight, and IsTrajectoryFree runs only if the caller found the shot possible.
void CPlayerCommandPreviews::AddCurve(const CMatVector3& start, const CMatVector3& target, float angle,
                                      bool possible, bool highlighted) {
  auto& e = m_curves.Take([] { return std::make_unique<Game::BK::CPlayerCurvePreview>(false); });
  e.record.clear();
  // The points must be built first, because both the test for a free trajectory and the preview
  // read them from the record.
  Logic::BK::BuildTrajectory(e.record, start, target, angle);
  const bool free = possible && Logic::BK::IsTrajectoryFree(e.record);
  if (!free) {
    e.preview->SetColor(kBlockedColour, kBlockedAlpha);
  } else if (highlighted) {
    e.preview->SetColor(m_highlight, kCurveAlpha);
  } else {
    e.preview->SetColor(m_normal * kCurveFactorOther, kCurveAlphaOther);
  }
  e.preview->SetPoints(e.record);
  e.preview->SetVisible(true);
}

// Colours the line by distance from its start: highlight up to nearDistance, a fade to the far
// colour at farDistance, and the far colour beyond. Depending on the length this takes one, two or
// three segments from the pool.
void CPlayerCommandPreviews::AddAimingLine(const CMatVector3& a, const CMatVector3& b, float nearDistance,
                                           float farDistance, float time) {
  const CMatVector3 delta = b - a;
  const float length = delta.Length();
  // A line of zero length gets a zero direction, which avoids dividing by zero.
  const CMatVector3 d = length > 0.0f ? delta * (1.0f / length) : CMatVector3();
  if (length <= nearDistance) {
    AddAimingSegment(a, b, m_highlight, m_highlight, time);
    return;
  }
  const CMatVector3 n = a + d * nearDistance;
  AddAimingSegment(a, n, m_highlight, m_highlight, time);
  if (length <= farDistance) {
    // The share of the fade that the target reaches. With near 300, far 1000 and a length of 650,
    // t is 350 / 700 = 0.5, so the line ends halfway between the highlight and far colours.
    const float t =
        farDistance > nearDistance ? (length - nearDistance) / (farDistance - nearDistance) : 1.0f;
    AddAimingSegment(n, b, m_highlight, Lerp(m_highlight, m_far, t), time);
    return;
  }
  // Neighbouring segments share both the end point and its colour, so the line shows no colour
  // step at the joins.
  const CMatVector3 f = a + d * farDistance;
  AddAimingSegment(n, f, m_highlight, m_far, time);
  AddAimingSegment(f, b, m_far, m_far, time);
}

// Starts at three quarters of the normal colour and reaches it in full at the target. Distance
// plays no part here.
void CPlayerCommandPreviews::AddPlainAimingLine(const CMatVector3& a, const CMatVector3& b, float time) {
  AddAimingSegment(a, b, m_normal * 0.75f, m_normal, time);
}

void CPlayerCommandPreviews::AddAimingSegment(const CMatVector3& a, const CMatVector3& b,
                                              const CMatVector3& colourA, const CMatVector3& colourB, float) {
  // The aiming ribbon has no animation of its own: the time is only the walk's.
  auto& e = m_aiming.Take([] { return std::make_unique<Game::BK::CPlayerAimingPreview>(kAimingParameter); });
  e.preview->SetEnds(a, b);
  e.preview->SetColor(0, colourA, kAimingAlpha);
  e.preview->SetColor(1, colourB, kAimingAlpha);
  e.preview->SetVisible(true);
}

// Sights meet their cached cones by order alone: Reset leaves the records in place and Take gives
// out the first free entry, so the n-th sight of a frame gets the entry the n-th sight had before.
// If an earlier sight drops out, those behind it shift by one and are set again wherever the
// values differ.
void CPlayerCommandPreviews::AddSight(const Game::BK::CSightPreviewRecord& record, float alpha,
                                      bool highlighted) {
  auto& e = m_sights.Take([] { return std::make_unique<Game::BK::CPlayerSightPreview>(); });
  // Casting the fan's rays is the costly part: an unchanged cone keeps the rays it has.
  const Game::BK::CSightPreviewRecord& last = e.record.record;
  // A new entry has valid false, as its record describes no cone yet. The floats are compared
  // exactly, so even the smallest turn or shift of the eye counts as a change.
  if (!e.record.valid || last.eye.x != record.eye.x || last.eye.y != record.eye.y ||
      last.eye.z != record.eye.z || last.heading != record.heading ||
      last.viewDistance != record.viewDistance || last.halfViewAngle != record.halfViewAngle) {
    e.preview->Set(record);
    e.record.valid = true;
    e.record.record = record;
  }
  const CMatVector3& c = highlighted ? m_highlight : m_normal;
  // Colour and alpha are set outside the cache test, because the selection or the guard flag can
  // change them while the cone stays the same.
  const float rgb[3] = {c.x, c.y, c.z};
  e.preview->GetMaterial().SetColor(rgb);
  e.preview->GetMaterial().SetAlpha(alpha);
  e.preview->SetVisible(true);
}

void CPlayerCommandPreviews::AddArrow(const CMatVector3& from, const CMatVector3& to, bool highlighted) {
  auto& e =
      m_arrows.Take([] { return std::make_unique<Game::BK::CPlayerArrowPreview>(true, kArrowSegments); });
  e.preview->Build(from, to, kArrowWidth, kArrowLift);
  e.preview->SetColor(highlighted ? m_highlight : m_normal, highlighted ? kArrowAlpha : kArrowAlphaOther);
  e.preview->SetVisible(true);
}

// The previews are separate heap objects, so these pointers survive growth of the pool's vector,
// but the list itself is out of date after the next Reset.
std::vector<const Game::BK::CPlayerPathPreview*> CPlayerCommandPreviews::GetPaths() const {
  std::vector<const Game::BK::CPlayerPathPreview*> out;
  for (const auto& e : m_paths.entries)
    if (e.used) out.push_back(e.preview.get());
  return out;
}
// Unlike the previews, the records sit inside the pool's vector. A later AddPath that adds an
// entry can move them, so use these pointers before adding more paths.
std::vector<const Logic::BK::CPathPreviewPoints*> CPlayerCommandPreviews::GetPathRecords() const {
  std::vector<const Logic::BK::CPathPreviewPoints*> out;
  for (const auto& e : m_paths.entries)
    if (e.used) out.push_back(&e.record);
  return out;
}
std::vector<const Game::BK::CPlayerCurvePreview*> CPlayerCommandPreviews::GetCurves() const {
  std::vector<const Game::BK::CPlayerCurvePreview*> out;
  for (const auto& e : m_curves.entries)
    if (e.used) out.push_back(e.preview.get());
  return out;
}
std::vector<const Game::BK::CPlayerAimingPreview*> CPlayerCommandPreviews::GetAimingSegments() const {
  std::vector<const Game::BK::CPlayerAimingPreview*> out;
  for (const auto& e : m_aiming.entries)
    if (e.used) out.push_back(e.preview.get());
  return out;
}
std::vector<Game::BK::CPlayerSightPreview*> CPlayerCommandPreviews::GetSights() const {
  std::vector<Game::BK::CPlayerSightPreview*> out;
  for (const auto& e : m_sights.entries)
    if (e.used) out.push_back(e.preview.get());
  return out;
}
std::vector<const Game::BK::CPlayerArrowPreview*> CPlayerCommandPreviews::GetArrows() const {
  std::vector<const Game::BK::CPlayerArrowPreview*> out;
  for (const auto& e : m_arrows.entries)
    if (e.used) out.push_back(e.preview.get());
  return out;
}
// A pool grows only when none of its entries is free and never shrinks, so each size is the
// largest number of that kind in use at once so far.
size_t CPlayerCommandPreviews::GetPoolSize() const {
  return m_paths.entries.size() + m_curves.entries.size() + m_aiming.entries.size() +
         m_sights.entries.size() + m_arrows.entries.size();
}

// --- The walk
// -------------------------------------------------------------------------------------------------

CPlayerCommandPreviewCursor::CPlayerCommandPreviewCursor(const Logic::BK::CPlayerControl& control,
                                                         CPlayerCommandPreviews& previews, bool highlighted,
                                                         float time)
    : m_control(control), m_previews(previews), m_highlighted(highlighted), m_time(time) {
  // The walk starts from the soldier as he is now, and AddCommand carries the pose on from there.
  m_pose.InitFromPlayer(control.GetPlayer());
}

// Searches the recorded orders from the newest back, skipping stances, until another type decides.
// Turn then crouch answers true; turn, go, crouch answers false, because the go is met first. An
// order that is neither turn nor stance ends the search even if it moved nobody.
bool CPlayerCommandPreviewCursor::TurnedSinceMove() const {
  for (auto it = m_types.rbegin(); it != m_types.rend(); ++it) {
    if (*it == Logic::BK::CMD_ROTATE_TO) return true;
    if (*it == Logic::BK::CMD_STANCE_UP || *it == Logic::BK::CMD_STANCE_DOWN ||
        *it == Logic::BK::CMD_TAKE_STANCE)
      continue;
    return false;
  }
  return false;
}

bool CPlayerCommandPreviewCursor::AddCommand(const Logic::BK::CPlayerCommand& order,
                                             const Logic::BK::CPlayerCommand* later, size_t laterCount,
                                             const Logic::BK::CCombat& level) {
  // Recorded before the switch below, because TurnedSinceMove must find the present order as the
  // newest one.
  m_types.push_back(order.type);
  const Logic::BK::CPlayer& soldier = m_control.GetPlayer();
  // A copy, since AdvancePose changes m_pose in place and the path needs the old position as its
  // start.
  const CMatVector3 before = m_pose.GetPosition();
  const bool moved = AdvancePose(level, order, m_pose);
  if (moved && soldier.GetAgent() != nullptr) {
    // The straight path gives FindPath its two ends. If the search fails, no path is drawn, yet
    // the order still answers true, because the pose has moved and the stacks follow the pose.
    std::vector<Navigation::CNavPathPoint> path = Navigation::MakeStraightPath(before, m_pose.GetPosition());
    if (Navigation::CNavMoveEntity::FindPath(*soldier.GetAgent(), path) && !path.empty())
      m_previews.AddPath(path, m_highlighted, m_time);
  }
  switch (order.type) {
    case Logic::BK::CMD_TAKE_STANCE:
    case Logic::BK::CMD_ROTATE_TO: {
      // Only the last pose of a run of turns and stances shows what the soldier will see.
      bool last = true;
      // With laterCount 0 the loop does not run, so later may then be null.
      for (size_t n = 0; n < laterCount; ++n) last = last && !IsLater(later[n].type);
      if (last && TurnedSinceMove()) {
        Logic::BK::CPerceptionParameters perception;
        soldier.GetPerceptionParameters(perception, false);
        Game::BK::CSightPreviewRecord record;
        record.eye = m_pose.GetBodyPoint(1, false);
        const CMatVector3& facing = m_pose.GetFacing();
        // The angle in the horizontal plane: 0 along +x and pi/2 along +z. The facing's height has
        // no influence.
        record.heading = std::atan2(facing.z, facing.x);
        record.viewDistance = perception.viewDistance;
        record.halfViewAngle = perception.halfViewAngle;
        m_previews.AddSight(record,
                            soldier.GetGuardFlag() ? CPlayerCommandPreviews::kSightAlphaGuard
                                                   : CPlayerCommandPreviews::kSightAlpha,
                            m_highlighted);
      }
      // Unlike the cone, the arrow is drawn for each turn, whatever orders follow.
      if (order.type == Logic::BK::CMD_ROTATE_TO)
        m_previews.AddArrow(m_pose.GetPosition(), m_pose.GetAimPoint(), m_highlighted);
      break;
    }
    case Logic::BK::CMD_ATTACK_POSITION:
      AddAiming(order.point0, level);
      break;
    case Logic::BK::CMD_ATTACK_PLAYER:
    case Logic::BK::CMD_ATTACK_REPEATED: {
      const Logic::BK::CPlayer* target = level.GetPlayer(order.first);
      if (target == nullptr) break;
      Logic::BK::CPlayerPose targetPose;
      targetPose.InitFromPlayer(*target);
      std::vector<CMatVector3> candidates;
      targetPose.GetZonePoints(order.second, candidates);
      if (candidates.empty()) break;
      const CMatVector3 from = m_pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointWeapon, true);
      const CMatVector3* chosen = nullptr;
      // Takes the first point of the targeted zone with a clear line to the weapon in its
      // predicted position, so the order of the candidates matters.
      for (const CMatVector3& c : candidates)
        if (Logic::BK::IsLineOfSightClear(c, from, kSightSegmentKind, soldier.GetId(), kSightMode)) {
          chosen = &c;
          break;
        }
      if (chosen == nullptr) {
        // With no clear point the one furthest from the weapon is aimed at: distances 40, 55 and
        // 50 pick the second. Starting below zero lets even a distance of 0 win, so chosen is set
        // before it is dereferenced.
        float best = -1.0f;
        for (const CMatVector3& c : candidates)
          if (const float d = (c - from).Length(); d > best) {
            best = d;
            chosen = &c;
          }
      }
      AddAiming(*chosen, level);
      break;
    }
    case Logic::BK::CMD_THROW_GRENADE: {
      const CMatVector3 start = m_pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointThrow, true);
      // A local copy, because the order is const and the fitting works on target and angle before
      // both go to the curve.
      CMatVector3 target = order.point1;
      float angle = Logic::BK::FindThrowAngle(m_pose, target);
      const float speed = soldier.GetCharacter().GetDerivedValue(Logic::BK::DERIVED_THROW_SPEED, nullptr);
      bool possible = Logic::BK::FitTrajectory(start, target, angle, kQuarterTurn, speed);
      // A point straight above the predicted position at the height for his stance. If the line
      // from there to the throw's start is obstructed, the throw counts as blocked even when the
      // trajectory fits.
      const CMatVector3 above =
          m_pose.GetPosition() + CMatVector3(0.0f, StanceHeight(m_pose.GetStance()), 0.0f);
      possible = possible &&
                 Logic::BK::IsLineOfSightClear(start, above, kSightSegmentKind, soldier.GetId(), kSightMode);
      m_previews.AddCurve(start, target, angle, possible, m_highlighted);
      break;
    }
    default:
      break;
  }
  return moved;
}

// Shows a curve for a launcher and a straight line for anything else, including no weapon. The
// muzzle comes from the predicted pose, so an attack queued after a move is drawn from the
// destination.
void CPlayerCommandPreviewCursor::AddAiming(const CMatVector3& target, const Logic::BK::CCombat&) {
  const Logic::BK::CPlayer& soldier = m_control.GetPlayer();
  const Logic::BK::CWorldCharacter& character = soldier.GetCharacter();
  const Logic::BK::CItemDescription* weapon = Weapon(character);
  const CMatVector3 muzzle = m_pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointWeapon, true);
  if (weapon != nullptr && weapon->GetWeapon().caliber == kLauncherCalibre) {
    const CMatVector3 start = muzzle + m_pose.GetFacing() * kLauncherReach;
    // On level ground a drag-free shot at 45 degrees carries v * v / g, so this speed gives a
    // reach of 20 times bestRange: 600 units for a bestRange of 30. The max keeps a negative range
    // from giving a square root that is not a number.
    const float speed =
        std::sqrt(std::max(0.0f, weapon->GetWeapon().bestRange * 20.0f * Logic::BK::kBallisticGravity));
    CMatVector3 fitted = target;
    float angle = kQuarterTurn;
    bool possible = Logic::BK::FitTrajectory(start, fitted, angle, kQuarterTurn, speed);
    const CMatVector3 above =
        m_pose.GetPosition() + CMatVector3(0.0f, StanceHeight(m_pose.GetStance()), 0.0f);
    possible = possible &&
               Logic::BK::IsLineOfSightClear(start, above, kSightSegmentKind, soldier.GetId(), kSightMode);
    m_previews.AddCurve(start, fitted, angle, possible, m_highlighted);
    return;
  }
  if (m_highlighted) {
    // The weapon's reach in level units: ten times the character's range.
    const float range = 10.0f * character.GetDerivedValue(Logic::BK::DERIVED_WEAPON_RANGE, nullptr);
    // The fade runs from the range to the range divided by 0.3. A derived value of 30 gives 300
    // and 1000.
    m_previews.AddAimingLine(muzzle, target, range, range / 0.3f, m_time);
    return;
  }
  m_previews.AddPlainAimingLine(muzzle, target, m_time);
}

}  // namespace Client::Interface
