/*
 * Fills a small panel of label and value rows with what an action on a soldier, vehicle or level
 * item would achieve for the controlled soldier. ShowPlayer, ShowVehicle, ShowCombatItem and
 * ShowSkillChance start by clearing the rows, write those that apply and finish in Layout, which
 * closes the gaps and resizes the panel. Shots are judged by tracing a fixed pattern of rays
 * through the weapon's spread, skill actions by a derived value of the character. Both results
 * become a small step number that selects a text and a colour together.
 */
#include "game/client/interface/combat/CPlayerTargetInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/CPskActor.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowImageView.h"
#include "engine/ui/CUIWindowTextView.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tactical/ProjectToGround.h"

namespace Client::Interface {

namespace {

constexpr const char* kInfoStyle = "TextToolTip";
constexpr uint8_t kInfoLayer = 4;
constexpr float kNothingVisible = 1.1920929e-7f;
constexpr int32_t kEvaluateLines = 3;
// Texts of the help context.
constexpr int32_t kShotText = 381, kAimText = 382, kDamageText = 383, kPartLabel = 395, kPartText = 396;
constexpr int32_t kNoChanceText = 404, kNoSkillText = 391, kDoorOpenText = 49, kDoorLockedText = 53;
// Muzzle height and reach along the facing by stance.
constexpr float kMuzzle[4][2] = {{2.8f, 9.0f}, {11.6f, 3.0f}, {12.2f, 3.0f}, {15.3f, 3.0f}};
constexpr float kPartFactor[4] = {1.0f, 0.75f, 0.5f, 0.5f};
// Armour zones of the body parts: the legs' armour also guards the fourth part, which has no zone of its own.
constexpr int32_t kArmourZone[4] = {0, 1, 2, 2};
constexpr int32_t kTypeNoFallOff1 = 14, kTypeNoFallOff2 = 15;
// Keeps the low 24 bits of an actor's user id, so 0x02000011 and 0x00000011 both give 17.
constexpr uint32_t kIdMask = 0x00FFFFFFu;
// GetLabel and GetValue return this by reference for a row out of range, so it has to outlive the
// call.
const std::u16string kNoText;

// Widens byte by byte. The step through unsigned char stops a byte above 127 from being
// sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string Narrow(const char* text) {
  std::u16string out;
  for (const char* c = text; *c; ++c) out.push_back(char16_t(static_cast<unsigned char>(*c)));
  return out;
}

// The stance is clamped because it indexes the table. Stance 3, for example, lifts the point by
// 15.3 and moves it 3 along the facing.
CMatVector3 Muzzle(const Logic::BK::CPlayerPose& pose) {
  const int s = std::clamp(pose.GetStance(), 0, 3);
  return pose.GetPosition() + CMatVector3(0.0f, kMuzzle[s][0], 0.0f) + pose.GetFacing() * kMuzzle[s][1];
}

// Null for an empty slot, a missing description or an item of another kind, so callers may read
// the kind's own data (GetWeapon, GetItem, GetAmmunition) after a single null check.
const Logic::BK::CItemDescription* SlotItem(const Logic::BK::CWorldCharacter& c, int32_t slot, int32_t kind) {
  if (c.inventory.GetSlotStack(slot, 0).IsEmpty()) return nullptr;
  const Logic::BK::CItemDescription* d = c.inventory.GetItemInSlot(slot, 0);
  return d != nullptr && d->GetKind() == kind ? d : nullptr;
}

// Maps an action kind to the derived value that holds its chance. With -1 ShowSkillChance leaves
// the chance row blank.
int32_t SkillOfKind(int32_t kind) {
  switch (kind) {
    case 3:
    case 4:
      return Logic::BK::DERIVED_CHARGE_CHANCE;
    case 5:
      return Logic::BK::DERIVED_MINE_CHANCE;
    case 13:
      return Logic::BK::DERIVED_DISARM_CHANCE;
    case 16:
      return Logic::BK::DERIVED_HEAL_CHANCE;
    case 17:
      return Logic::BK::DERIVED_REPAIR_CHANCE;
    case 20:
      return Logic::BK::DERIVED_FORCE_CHANCE;
    case 21:
      return Logic::BK::DERIVED_PICK_CHANCE;
    default:
      return -1;
  }
}

// The range fall-off of the damage: full up to the soldier's reach, none at twice it.
float FallOff(float distance, const Logic::BK::CWorldCharacter& c) {
  // A derived range of 30 gives a reach of 300: at 450 the ratio is 1.5 and the factor 0.5, at 600
  // it is 0.
  const float reach = 10.0f * c.GetDerivedValue(Logic::BK::DERIVED_WEAPON_RANGE, nullptr);
  // Written as a negation so that NaN is caught along with zero and negative reach, before the
  // division.
  if (!(reach > 0.0f)) return 0.0f;
  return std::max(0.0f, 1.0f - std::max(0.0f, distance / reach - 1.0f));
}

}  // namespace

int HitChanceSteps(float chance) {
  // Subtracting 0.3 until nothing is left drifts in floating point (0.3 itself may leave a remainder):
  // the count is the quotient rounded up, with a tolerance below it.
  if (!(chance > 0.0f)) return 0;
  // 0.3 gives 1, 0.31 gives 2 and 1.0 (3.33 rounded up) gives 4. For a tiny positive chance the
  // tolerance pulls the quotient below zero, and the lower clamp brings it back to 1.
  const int n = int(std::ceil(double(chance) / 0.3 - 1e-6));
  return std::clamp(n, 1, 4);
}

// Each comparison adds 0 or 1: 0 gives 0, 65 gives 1, 66 gives 2 and 91 gives 3.
int SkillChanceSteps(int32_t chance) { return (chance > 90) + (chance > 0) + (chance > 65); }

// Returns the share of traced rays that meet the target. The parameter samples counts rings, not
// rays: 3 means 1 + 3 * 8 = 25 rays, 4 means 33. The last parameter is not read; the target is
// recognised by its id alone.
float PredictHitChance(const Logic::BK::CPlayerControl& control, const Logic::BK::CPlayerPose& pose,
                       const CMatVector3& aim, int samples, int32_t targetId, const Logic::BK::CPlayer*) {
  const Logic::BK::CWorldCharacter& c = control.GetPlayer().GetCharacter();
  const Logic::BK::CItemDescription* weapon =
      SlotItem(c, Logic::BK::SLOT_WEAPON, Logic::BK::ITEM_KIND_WEAPON);
  // The check on samples also protects the division by it in the ring radius.
  if (weapon == nullptr || samples < 1) return 0.0f;
  // Works on a copy, so the caller's pose stays as it was. Position and aim point are set before
  // the turn, and the spread and the start point are read only from the turned pose.
  Logic::BK::CPlayerPose shooter = pose;
  shooter.SetPosition(Logic::BK::ProjectToGround(pose.GetPosition()));
  shooter.SetAimPoint(aim);
  shooter.FaceAimPoint();
  const float spread = Logic::BK::GetSpread(shooter, 1, c);
  if (spread < 0.0f) return 0.0f;
  const CMatVector3 start = shooter.GetSamplePoint(true, Logic::BK::CRaycast::RAY_EVALUATE, 0);
  const CMatVector3 d = (aim - start).Normalized();
  // A fixed pattern over the cone: the centre and rings of eight, so the same aim gives the same answer.
  const float t = std::tan(spread);
  int hits = 0, shots = 0;
  for (int ring = 0; ring <= samples; ++ring) {
    const int count = ring == 0 ? 1 : 8;
    // The square root makes the squared radii grow evenly, so the equal ray count of each ring
    // stands for an equal area of the cone. With 3 rings the radii are 0.58, 0.82 and 1.0 of t.
    const float radius = t * std::sqrt(float(ring) / float(samples));
    for (int k = 0; k < count; ++k) {
      // Odd rings are turned by half a step (22.5 degrees), so the rays of neighbouring rings do
      // not line up on the same spokes.
      const float phi = 6.2831853f * (float(k) + 0.5f * float(ring & 1)) / float(count);
      // The offset has no X part: it lies in the plane across the X axis, and turning that axis
      // onto d puts it across the line of fire.
      const CMatVector3 offset(0.0f, radius * std::cos(phi), radius * std::sin(phi));
      const CMatVector3 direction = (d + Logic::BK::RotateXAxisOnto(d, offset)).Normalized();
      const CPskRaycastHit hit = Logic::BK::TraceProjectileRay(*weapon, 0, shooter, direction);
      ++shots;
      // A body part's actor carries its zone above the soldier's id (a vehicle's box its id alone).
      if (hit.m_hit && hit.m_userObject != nullptr &&
          (uint32_t(hit.m_userObject->m_userId) & kIdMask) == uint32_t(targetId))
        ++hits;
    }
  }
  // 10 hits of 25 rays give 0.4, which HitChanceSteps turns into step 2.
  return shots > 0 ? float(hits) / float(shots) : 0.0f;
}

CPlayerTargetInfo::CPlayerTargetInfo(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_desktop(desktop) {
  // Without a desktop or a style the panel still works: the line height keeps its default and the
  // later uses of the style are guarded.
  m_style = desktop ? desktop->GetStyleByName(kInfoStyle) : nullptr;
  if (m_style != nullptr && m_style->m_lineHeight > 0) m_lineHeight = m_style->m_lineHeight;
  m_background = new CUIWindowImageView(rect, m_style);
  m_background->m_layer = kInfoLayer;
  if (m_style != nullptr) m_background->m_imageColour = m_style->GetTextColor(8);
  AddChild(m_background);
  for (int r = 0; r < kRows; ++r) {
    m_labels[size_t(r)] = new CUIWindowTextView(rect, m_style, u"");
    m_values[size_t(r)] = new CUIWindowTextView(rect, m_style, u"");
    m_labels[size_t(r)]->m_layer = kInfoLayer;
    m_values[size_t(r)]->m_layer = kInfoLayer;
    // Layout gives the label and the value of a row the same rectangle; this setting is the one
    // difference between the two views.
    m_values[size_t(r)]->m_horizontal = 1;
    AddChild(m_labels[size_t(r)]);
    AddChild(m_values[size_t(r)]);
  }
  // No row has text yet, so this collapses the panel onto its top left corner.
  Layout();
}

// A negative id or a missing desktop gives an empty string, which Layout treats as nothing to
// show.
std::u16string CPlayerTargetInfo::Text(int32_t id) const {
  return m_desktop != nullptr && id >= 0 ? m_desktop->GetText(kTextHelp, id) : std::u16string();
}

// Move takes a distance, hence the differences; the top left corner ends up on the point.
void CPlayerTargetInfo::MoveTo(CUIPoint point) { Move(int16_t(point.x - m_left), int16_t(point.y - m_top)); }

// Needed before rows are filled, because a row that is not written again would keep its old text.
// The value colours are reset too, since the chance row overwrites its own. The panel's size stays
// unchanged until Layout runs.
void CPlayerTargetInfo::Empty() {
  for (int r = 0; r < kRows; ++r) {
    m_labels[size_t(r)]->m_text.clear();
    m_values[size_t(r)]->m_text.clear();
    if (m_style != nullptr) m_values[size_t(r)]->m_textColour = m_style->GetTextColor(kUIStateText);
  }
}

// The row is not checked and must be below kRows. A negative label leaves the label empty; the
// colour is not touched.
void CPlayerTargetInfo::SetRow(int row, int32_t label, const std::u16string& value) {
  m_labels[size_t(row)]->m_text = label >= 0 ? Text(label) : std::u16string();
  m_values[size_t(row)]->m_text = value;
}

// The texts count down from 404 while the colours count up from kChanceColour. A chance of 0.5 is
// step 2: text 402 and colour 31.
void CPlayerTargetInfo::SetChanceRow(float chance) {
  const int n = HitChanceSteps(chance);
  m_values[2]->m_text = Text(kNoChanceText - n);
  if (const CUITemplates* t = m_desktop ? m_desktop->GetTemplates() : nullptr)
    m_values[2]->m_textColour = CUITemplatesLookup::GetTextColor(kChanceColour + n, *t);
}

void CPlayerTargetInfo::SetDamageRows(int32_t damage, int32_t expected, float aimSeconds) {
  char text[32];
  // Integer division drops the fraction: 25 expected of 40 shows 62%. Damage below 1 shows 0%
  // instead of dividing by zero.
  std::snprintf(text, sizeof text, "%d%%", damage < 1 ? 0 : expected * 100 / damage);
  SetRow(3, kDamageText, Narrow(text));
  std::snprintf(text, sizeof text, "%.2f s", double(aimSeconds));
  SetRow(4, kAimText, Narrow(text));
}

// Kinds 16 and 17 show the chance of using the item in hand, kind 1 shows the shot. Other kinds,
// or a missing item, leave the panel collapsed.
void CPlayerTargetInfo::ShowPlayer(const Logic::BK::CPlayerPose& shooter, const Logic::BK::CPlayer& target,
                                   const Logic::BK::CPlayerControl& control, int32_t kind, int32_t bodyPart) {
  Empty();
  const Logic::BK::CWorldCharacter& c = control.GetPlayer().GetCharacter();
  if (kind == 16 || kind == 17) {
    if (const Logic::BK::CItemDescription* item =
            SlotItem(c, Logic::BK::SLOT_ITEM, Logic::BK::ITEM_KIND_ITEM)) {
      float v = float(item->GetItem().requirement);
      if (kind == 17) {
        const Logic::BK::CWorldCharacter& t = target.GetCharacter();
        const Logic::BK::CItemStack& stack = t.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0);
        const Logic::BK::CItemDescription* w =
            SlotItem(t, Logic::BK::SLOT_WEAPON, Logic::BK::ITEM_KIND_WEAPON);
        // The right side is the share of its quality the target's weapon has lost: condition 20 of
        // quality 80 gives 75. An item with an efficiency below that has its requirement replaced
        // by 200 before the chance is asked for. The test for a positive quality keeps the
        // division valid.
        if (w != nullptr && w->GetWeapon().quality > 0 &&
            float(item->GetItem().efficiency) <
                100.0f - float(stack.condition) * 100.0f / float(w->GetWeapon().quality))
          v = 200.0f;
      }
      ShowSkillChance(control, kind, v);
      return;
    }
    Layout();
    return;
  }
  if (kind != 1) {
    Layout();
    return;
  }
  // The part indexes the factor and armour tables and is added to a text id, so it must stay
  // within 0 to 3.
  const int32_t d = std::clamp(bodyPart, 0, 3);
  SetRow(0, kShotText, kNoText);
  SetRow(1, kPartLabel, Text(kPartText + d));
  Logic::BK::CPlayerPose targetPose;
  targetPose.InitFromPlayer(target);
  float fraction = 0.0f;
  CMatVector3 aim;
  int32_t line = 0;
  // The first evaluation, from the pose as it stands, serves to find the aim point. If nothing is
  // visible the body part's own point takes its place, so distance and turning still have a
  // target.
  Logic::BK::EvaluateLineOfFire(kEvaluateLines, shooter, targetPose, d, fraction, aim, line);
  if (fraction < kNothingVisible) aim = targetPose.GetBodyPartPoint(d);
  const float distance = (aim - Muzzle(shooter)).Length();
  // The second evaluation asks what is open once the shooter has turned to the aim point, and it
  // alone decides whether rays are traced. Its point goes into a separate variable so that the aim
  // already chosen is kept.
  Logic::BK::CPlayerPose turned = shooter;
  turned.SetAimPoint(aim);
  turned.FaceAimPoint();
  float open = 0.0f;
  CMatVector3 unused;
  Logic::BK::EvaluateLineOfFire(kEvaluateLines, turned, targetPose, d, open, unused, line);
  // The unturned pose is passed on because PredictHitChance turns its own copy.
  const float chance =
      open > kNothingVisible ? PredictHitChance(control, shooter, aim, 3, target.GetId(), &target) : 0.0f;
  SetChanceRow(chance);
  const Logic::BK::CItemDescription* weapon =
      SlotItem(c, Logic::BK::SLOT_WEAPON, Logic::BK::ITEM_KIND_WEAPON);
  const int32_t damage = weapon ? weapon->GetWeapon().damage : 0;
  float dealt = float(damage);
  const int32_t type = weapon ? weapon->GetWeapon().gunType : 0;
  // Gun types 14 and 15 keep their full damage at any distance and on any part. For the others,
  // damage 40 at 1.5 times the reach on part 1 gives 40 * 0.5 * 0.75 = 15.
  if (type != kTypeNoFallOff1 && type != kTypeNoFallOff2)
    dealt = float(damage) * FallOff(distance, c) * kPartFactor[d];
  // The factor scales the armour, not the damage; without ammunition in the slot the armour counts
  // in full.
  float ammunition = 1.0f;
  if (const Logic::BK::CItemDescription* a =
          SlotItem(c, Logic::BK::SLOT_AMMUNITION, Logic::BK::ITEM_KIND_AMMUNITION))
    ammunition = a->GetAmmunition().armorFactor;
  const float armour = float(target.GetCharacter().inventory.GetArmor(kArmourZone[d], 0));
  // Both sides are cut to whole numbers before the subtraction, and armour stronger than the hit
  // gives 0. Dealt 15 against armour 10 with factor 0.5 leaves 10, shown as 25% of 40.
  const int32_t expected = std::max(0, int32_t(dealt) - int32_t(armour * ammunition));
  SetDamageRows(damage, expected, Logic::BK::ComputeAimTime(shooter.GetStance(), c, true, distance));
  Layout();
}

// Simpler than a soldier: the aim is the vehicle's position, no line of fire is evaluated first,
// and neither body part nor armour enters the damage.
void CPlayerTargetInfo::ShowVehicle(const Logic::BK::CPlayerPose& shooter, const Logic::BK::CVehicle& vehicle,
                                    const Logic::BK::CPlayerControl& control, int32_t kind) {
  Empty();
  if (kind != 1) {
    Layout();
    return;
  }
  const Logic::BK::CWorldCharacter& c = control.GetPlayer().GetCharacter();
  SetRow(0, kShotText, kNoText);
  const CMatVector3 aim = vehicle.GetPosition();
  const float distance = (aim - Muzzle(shooter)).Length();
  SetChanceRow(PredictHitChance(control, shooter, aim, 4, vehicle.GetId(), nullptr));
  const Logic::BK::CItemDescription* weapon =
      SlotItem(c, Logic::BK::SLOT_WEAPON, Logic::BK::ITEM_KIND_WEAPON);
  const int32_t damage = weapon ? weapon->GetWeapon().damage : 0;
  const int32_t type = weapon ? weapon->GetWeapon().gunType : 0;
  // Gun types 14 and 15 count double whatever the distance, so the damage row shows 200% for them.
  const float dealt = type == kTypeNoFallOff1 || type == kTypeNoFallOff2
                          ? 2.0f * float(damage)
                          : float(damage) * FallOff(distance, c);
  const int32_t expected = std::max(0, int32_t(dealt));
  SetDamageRows(damage, expected, Logic::BK::ComputeAimTime(shooter.GetStance(), c, false, distance));
  Layout();
}

// Doors get two special cases; whatever remains goes to ShowSkillChance with the item's difficulty
// as the value.
void CPlayerTargetInfo::ShowCombatItem(int32_t kind, const Logic::BK::CPlayerControl& control,
                                       Logic::BK::CCombat& level, Logic::BK::CCombatItem& item) {
  Empty();
  const int32_t value = item.GetDifficulty();
  if (item.GetKind() == Logic::BK::ITEMKIND_DOOR) {
    // A door the side has not seen tells nothing.
    if (!level.GetHumanKnowledge().KnowsItem(item.GetId())) {
      Layout();
      return;
    }
    // For a door, kind 19 is answered by a text alone: a positive derived value for this
    // difficulty selects the open text, otherwise the locked one.
    if (kind == 19) {
      const float d = float(value);
      const float chance =
          control.GetPlayer().GetCharacter().GetDerivedValue(Logic::BK::DERIVED_HOLDS_ITEM, &d);
      SetRow(0, chance > 0.0f ? kDoorOpenText : kDoorLockedText, kNoText);
      Layout();
      return;
    }
  }
  ShowSkillChance(control, kind, float(value));
}

// Clears the rows itself, as it is also called directly and not only through the other Show
// methods.
void CPlayerTargetInfo::ShowSkillChance(const Logic::BK::CPlayerControl& control, int32_t kind, float value) {
  Empty();
  int32_t label = -1;
  switch (kind) {
    case 3:
    case 4:
    case 5:
      label = 380;
      break;
    case 13:
      label = 379;
      break;
    case 16:
      label = 378;
      break;
    case 17:
      label = 386;
      break;
    case 18:
      // Kind 18 has a label but no skill, so it shows one row, and none for a negative value.
      label = value >= 0.0f ? 52 : -1;
      break;
    case 20:
      label = 387;
      break;
    case 21:
      label = 384;
      break;
    default:
      break;
  }
  SetRow(0, label, kNoText);
  if (const int32_t skill = SkillOfKind(kind); skill >= 0) {
    // The value is handed over by pointer as the difficulty. The result is cut to a whole number
    // before the steps: 90.9 counts as 90 and stays at step 2.
    const int32_t chance = int32_t(control.GetPlayer().GetCharacter().GetDerivedValue(skill, &value));
    const int a = SkillChanceSteps(chance);
    // As with the hit chance, the texts run down and the colours up: a chance of 70 is step 2,
    // text 389 and colour 31.
    m_values[2]->m_text = Text(kNoSkillText - a);
    if (const CUITemplates* t = m_desktop ? m_desktop->GetTemplates() : nullptr)
      m_values[2]->m_textColour = CUITemplatesLookup::GetTextColor(kChanceColour + a, *t);
  }
  Layout();
}

// Runs in two passes, because the rows need the final width: the first counts the rows with text
// and measures the widest, the second places them. The top left corner stays fixed.
void CPlayerTargetInfo::Layout() {
  int used = 0, widest = 0;
  for (int r = 0; r < kRows; ++r) {
    const std::u16string& l = m_labels[size_t(r)]->m_text;
    const std::u16string& v = m_values[size_t(r)]->m_text;
    if (l.empty() && v.empty()) continue;
    ++used;
    const int w =
        m_style != nullptr ? m_style->GetOutput().GetLineWidth(l) + m_style->GetOutput().GetLineWidth(v) : 0;
    widest = std::max(widest, w);
  }
  const int16_t x = m_left, y = m_top;
  // With no height left, Draw also omits the frame.
  if (used == 0) {
    m_right = x;
    m_bottom = y;
    m_background->SetRect(GetRect());
    return;
  }
  // Three rows of 14 with a widest line of 120 make a panel 129 wide and 47 high.
  m_right = int16_t(x + widest + 9);
  m_bottom = int16_t(y + used * m_lineHeight + 5);
  m_background->SetRect(GetRect());
  // k counts only the rows shown, so those below an empty row move up.
  int k = 0;
  for (int r = 0; r < kRows; ++r) {
    CUIWindowTextView* label = m_labels[size_t(r)];
    CUIWindowTextView* value = m_values[size_t(r)];
    if (label->m_text.empty() && value->m_text.empty()) continue;
    const CUIRect row{int16_t(x + 5), int16_t(y + 1 + k * m_lineHeight), int16_t(x + widest + 2),
                      int16_t(y + 1 + (k + 1) * m_lineHeight)};
    label->SetRect(row);
    value->SetRect(row);
    ++k;
  }
}

void CPlayerTargetInfo::Draw(CUIDisplay& display) {
  CUIWindow::Draw(display);
  // A collapsed panel would otherwise leave a dot of frame lines at its corner.
  if (m_bottom - m_top < 1 || m_style == nullptr) return;
  const uint32_t c = m_style->GetTextColor(9).first;
  const CUIRect r = GetRect();
  const CUILineVertex tl{r.left, r.top, c}, tr{r.right, r.top, c}, bl{r.left, r.bottom, c},
      br{r.right, r.bottom, c};
  display.DrawLine(tl, tr, CUIPoint{}, kInfoLayer);
  display.DrawLine(tr, br, CUIPoint{}, kInfoLayer);
  display.DrawLine(br, bl, CUIPoint{}, kInfoLayer);
  display.DrawLine(bl, tl, CUIPoint{}, kInfoLayer);
}

// The reference is to the live text, so the next Show call changes what it reads.
const std::u16string& CPlayerTargetInfo::GetLabel(int row) const {
  return row >= 0 && row < kRows ? m_labels[size_t(row)]->m_text : kNoText;
}
const std::u16string& CPlayerTargetInfo::GetValue(int row) const {
  return row >= 0 && row < kRows ? m_values[size_t(row)]->m_text : kNoText;
}
uint32_t CPlayerTargetInfo::GetValueColour(int row) const {
  return row >= 0 && row < kRows ? m_values[size_t(row)]->m_textColour.first : 0;
}
// Layout skips empty rows, so such a row reports the rectangle of its last placement.
CUIRect CPlayerTargetInfo::GetRowRect(int row) const {
  return row >= 0 && row < kRows ? m_labels[size_t(row)]->GetRect() : CUIRect{};
}

}  // namespace Client::Interface
