/*
 * Fills the character sheet's condition and training page from a live character. Compute and
 * ComputeTraits turn the character into an SStatsView, and Refresh copies that view to the
 * elements, which share its indices. SetCharacter refreshes with traits, while Update repeats the
 * rest each frame, so changes made elsewhere appear without a notice. Training works on pending
 * points inside the character's experience: Raise and Lower change them, and ApplyTraining commits
 * them. The character pointer is not owned and has to stay valid while it is set.
 */
#include "game/client/interface/inventory/CPlayerCharacterStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

// The order has to match the enum in CPlayerCharacterStats, since the index of a name is also the
// index of its text, visibility and enabled state. Skills follow attributes directly in the value,
// raise, lower and pending groups, which lets Compute address both with one k: for k = 7 the value
// is entry 11, raise 31, lower 41 and pending 56.
const char* const kStatsNames[SStatsView::kCount] = {
    "CD_Health",
    "CD_Health_Wound",
    "CD_Stamina",
    "CD_Morale",
    "CD_Agility",
    "CD_Dexterity",
    "CD_Strength",
    "CD_Wisdom",
    "CD_Perception",
    "CD_Medical",
    "CD_Explosives",
    "CD_Markmanship",
    "CD_Stealth",
    "CD_Mechanical",
    "CD_Level",
    "CD_Experience",
    "CD_TrainingPoints",
    "CD_ShowTrait1",
    "CD_ShowTrait2",
    "CD_ShowTrait3",
    "CD_Tooltip_Trait1",
    "CD_Tooltip_Trait2",
    "CD_Tooltip_Trait3",
    "CD_TrainFinish",
    "CD_AttTrain_Agility",
    "CD_AttTrain_Dexterity",
    "CD_AttTrain_Strength",
    "CD_AttTrain_Wisdom",
    "CD_AttTrain_Perception",
    "CD_SkillTrain_Medical",
    "CD_SkillTrain_Explosives",
    "CD_SkillTrain_Marksmanship",
    "CD_SkillTrain_Stealth",
    "CD_SkillTrain_Mechanical",
    "CD_AttTrain_Agility_Minus",
    "CD_AttTrain_Dexterity_Minus",
    "CD_AttTrain_Strength_Minus",
    "CD_AttTrain_Wisdom_Minus",
    "CD_AttTrain_Perception_Minus",
    "CD_SkillTrain_Medical_Minus",
    "CD_SkillTrain_Explosives_Minus",
    "CD_SkillTrain_Marksmanship_Minus",
    "CD_SkillTrain_Stealth_Minus",
    "CD_SkillTrain_Mechanical_Minus",
    "CD_Agility_Wound",
    "CD_Dexterity_Wound",
    "CD_Strength_Wound",
    "CD_Wisdom_Wound",
    "CD_Perception_Wound",
    "CD_Agility_Train",
    "CD_Dexterity_Train",
    "CD_Strength_Train",
    "CD_Wisdom_Train",
    "CD_Perception_Train",
    "CD_Medical_Train",
    "CD_Explosives_Train",
    "CD_Markmanship_Train",
    "CD_Stealth_Train",
    "CD_Mechanical_Train",
    "CD_TabContainer",
};

constexpr int32_t kStatsTemplate = 147;
constexpr int kStatsLayer = 61;
// This and the colour base below are added to a morale level of 0 to 4, giving texts 726 to 730
// and colours 29 to 33.
constexpr int32_t kMoraleText = 726;
constexpr int32_t kMoraleColour = 29;
constexpr int32_t kStrength = 2;

struct STraitRow {
  int32_t code, name, tooltip;
};
// Codes 0..21 run in step with their texts; the later codes were added out of order.
constexpr STraitRow kLateTraits[] = {
    {22, 772, 672}, {23, 780, 680}, {24, 781, 681}, {25, 773, 673}, {26, 775, 675},
    {27, 771, 671}, {28, 768, 668}, {29, 769, 669}, {30, 777, 677}, {31, 770, 670},
    {32, 774, 674}, {33, 776, 676}, {34, 778, 678}, {35, 779, 679},
};

// Halves up, as the sheet rounds its bars.
int32_t RoundHalfUp(float value) { return int32_t(std::floor(double(value) + 0.5)); }

std::string Format(const char* format, int32_t a) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

std::string Pair(int32_t a, int32_t b) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d (%d)", a, b);
  return buffer;
}

}  // namespace

// Entry level + 1 holds the threshold of the next level: level 1 reads entry 2, which is 500, and
// levels from 9 up read 23000. The sum is 64-bit so that the largest level cannot overflow before
// the clamp; negative levels read 0.
int32_t GetNextLevelExperience(int32_t level) {
  static constexpr int32_t kThresholds[11] = {0, 0, 500, 1300, 2500, 4300, 7000, 10000, 13500, 18000, 23000};
  const int64_t index = std::clamp<int64_t>(int64_t(level) + 1, 0, 10);
  return kThresholds[index];
}

// Code 3 gives name 749 and tooltip 649; code 25 comes from the late table as 773 and 673; codes
// below 0 or above 35 get 1463 and 1312.
STraitTexts GetTraitTexts(int32_t code) {
  if (code >= 0 && code <= 21) return {746 + code, 646 + code};
  for (const STraitRow& row : kLateTraits)
    if (row.code == code) return {row.name, row.tooltip};
  return {1463, 1312};
}

CPlayerCharacterStats::CPlayerCharacterStats(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_elements(kStatsNames, SStatsView::kCount) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kStatsTemplate, *this, this, kStatsLayer);
}

CPlayerCharacterStats::~CPlayerCharacterStats() = default;

void CPlayerCharacterStats::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CPlayerCharacterStats::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
}

void CPlayerCharacterStats::Compute(const Logic::BK::CWorldCharacter& c, SStatsView& view) {
  const Logic::BK::CWorldCharacterExperience& e = c.experience;
  const int32_t strength = c.values[kStrength];
  const int32_t health = RoundHalfUp(c.health);
  view.text[kHealth] = Format("%d", strength);
  view.shown[kHealth] = true;
  view.text[kHealthWound] = Format("%d", health);
  view.shown[kHealthWound] = health < strength;
  view.text[kStamina] = Pair(RoundHalfUp(c.stamina), c.values[0]);
  view.shown[kStamina] = true;
  view.moraleText = std::clamp(c.GetMoraleLevel(), 0, 4);
  view.shown[kMorale] = true;
  bool pending = false;
  for (uint32_t k = 0; k < 10; ++k) {
    view.text[kAttributes + k] = Format("%d", c.values[k]);
    view.shown[kAttributes + k] = true;
    view.text[kTrain + k] = Format("%+d", e.pending[k]);
    view.shown[kTrain + k] = e.pending[k] != 0;
    pending = pending || e.pending[k] != 0;
    // A raise needs a free point and a sum still below 100: an effective 97 with 2 pending is 99
    // and may rise, with 3 pending it may not. Attributes are judged by GetEffectiveValue, skills
    // by the stored value.
    const bool raise =
        e.freePoints >= 1 &&
        (k < 5 ? int64_t(c.GetEffectiveValue(int32_t(k))) : int64_t(c.values[k])) + e.pending[k] < 100;
    view.enabled[kRaiseAttribute + k] = raise;
    view.enabled[kLowerAttribute + k] = e.pending[k] != 0;
    view.shown[kRaiseAttribute + k] = view.shown[kLowerAttribute + k] = true;
  }
  for (uint32_t k = 0; k < 5; ++k) {
    // Shown as a loss: a penalty of 5 reads -5.
    view.text[kAttributeWound + k] = Format("%d", -c.penalties[k]);
    view.shown[kAttributeWound + k] = c.penalties[k] != 0;
  }
  view.text[kLevel] = Format("%d", e.level);
  view.text[kExperience] = Pair(e.points, GetNextLevelExperience(e.level));
  view.text[kTrainingPoints] = Format("%d", e.freePoints);
  view.shown[kLevel] = view.shown[kExperience] = view.shown[kTrainingPoints] = true;
  // Appears as soon as one of the ten values has pending points.
  view.shown[kTrainFinish] = pending;
  view.enabled[kTrainFinish] = pending;
}

void CPlayerCharacterStats::ComputeTraits(const Logic::BK::CWorldCharacter& c, SStatsView& view) {
  // The view is reused between characters, so traits of the last one are hidden before up to three
  // new ones are set.
  for (uint32_t k = 0; k < 3; ++k) view.shown[kShowTrait + k] = view.shown[kTooltipTrait + k] = false;
  const std::vector<int32_t>& traits = c.GetDefinition().traits;
  for (uint32_t k = 0; k < 3 && k < traits.size(); ++k) {
    view.traits[k] = GetTraitTexts(traits[k]);
    view.shown[kShowTrait + k] = view.shown[kTooltipTrait + k] = true;
  }
}

void CPlayerCharacterStats::Refresh(bool traits) {
  if (m_character == nullptr) return;
  Compute(*m_character, m_view);
  if (traits) ComputeTraits(*m_character, m_view);
  for (uint32_t n = 0; n < SStatsView::kCount; ++n) {
    // Compute never marks this entry as shown, so going on would hide the container.
    if (n == kTabContainer) continue;
    const bool trait = n >= kShowTrait && n < kTrainFinish;
    // Leaves names, tooltips and visibility as the last full refresh set them.
    if (trait && !traits) continue;
    if (n == kMorale) {
      if (m_owner != nullptr) {
        m_elements.SetText(n, m_owner->GetText(kTextMain, kMoraleText + m_view.moraleText));
        if (m_owner->GetTemplates() != nullptr)
          if (const CUITextColor* colour =
                  m_owner->GetTemplates()->FindTextColor(kMoraleColour + m_view.moraleText))
            m_elements.SetTextColor(n, 1, *colour);
      }
    } else if (trait) {
      // Trait names come from the first text table, their tooltips from the second.
      if (m_owner != nullptr && m_view.shown[n]) {
        if (n < kTooltipTrait)
          m_elements.SetText(n, m_owner->GetText(kTextMain, m_view.traits[n - kShowTrait].name));
        else
          m_elements.SetButtonToolTip(n,
                                      m_owner->GetText(kTextHelp, m_view.traits[n - kTooltipTrait].tooltip));
      }
    } else if (!m_view.text[n].empty()) {
      // Elements without text, such as the raise and lower buttons, are not written to and keep
      // their own.
      m_elements.SetTextNarrow(n, m_view.text[n]);
    }
    m_elements.Show(n, m_view.shown[n]);
    if (n >= kRaiseAttribute && n < kAttributeWound) m_elements.SetEnabled(n, m_view.enabled[n]);
  }
}

void CPlayerCharacterStats::SetCharacter(Logic::BK::CWorldCharacter* character) {
  m_character = character;
  Refresh(true);
}

bool CPlayerCharacterStats::Raise(int32_t index) {
  if (m_character == nullptr) return false;
  // RaiseSkill gets the full index, 5 to 9, not one counted from 0.
  return index < 5 ? Logic::BK::RaiseValue(index, *m_character, m_character->experience)
                   : Logic::BK::RaiseSkill(index, *m_character, m_character->experience);
}

bool CPlayerCharacterStats::Lower(int32_t index) {
  if (m_character == nullptr || index < 0 || index > 9) return false;
  Logic::BK::CWorldCharacterExperience& e = m_character->experience;
  // Without this check, lowering would create free points out of nothing and leave pending
  // negative.
  if (e.pending[index] == 0) return false;
  // One point moves back: 2 pending and 1 free become 1 and 2.
  --e.pending[index];
  ++e.freePoints;
  return true;
}

void CPlayerCharacterStats::ApplyTraining() {
  if (m_character == nullptr) return;
  Logic::BK::CommitPendingValues(*m_character, m_character->experience);
}

bool CPlayerCharacterStats::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  // Each block covers five commands, so 562 raises value 5 + 2 = 7.
  const auto in = [command](int32_t first) { return command >= first && command < first + 5; };
  bool handled = true;
  if (in(kCommandRaiseAttribute))
    Raise(command - kCommandRaiseAttribute);
  else if (in(kCommandRaiseSkill))
    Raise(5 + command - kCommandRaiseSkill);
  else if (in(kCommandLowerAttribute))
    Lower(command - kCommandLowerAttribute);
  else if (in(kCommandLowerSkill))
    Lower(5 + command - kCommandLowerSkill);
  else
    handled = false;
  // A refused raise or lower still counts as handled.
  if (handled) {
    Refresh(false);
    return true;
  }
  if (command == kCommandApply) {
    ApplyTraining();
    Refresh(false);
  }
  // The apply command also goes on to the base window, whose answer is returned.
  return CUIWindow::OnCommand(secondary, command, parameter);
}

bool CPlayerCharacterStats::Update(CUIControls& input, float seconds) {
  Refresh(false);
  return CUIWindow::Update(input, seconds);
}

}  // namespace Client::Interface
