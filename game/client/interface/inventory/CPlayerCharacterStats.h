// The character sheet's page of condition, morale, attributes, skills, level, experience and traits, where
// the player spends a soldier's training points before applying them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Logic::BK {
class CWorldCharacter;
}

namespace Client::Interface {

class CDesktop;

// The experience a soldier of this level needs for the next; from level 10 on the last threshold.
int32_t GetNextLevelExperience(int32_t level);

// The name and tooltip texts of a trait code; codes the table lacks have their own pair.
struct STraitTexts {
  int32_t name;
  int32_t tooltip;
};
STraitTexts GetTraitTexts(int32_t code);

// What the page shows, element by element, in the order of its names.
struct SStatsView {
  static constexpr uint32_t kCount = 60;
  std::array<std::string, kCount> text;
  std::array<bool, kCount> shown{};
  std::array<bool, kCount> enabled{};
  int32_t moraleText = 0;  // main text of the morale line, also the template colour above the base
  std::array<STraitTexts, 3> traits{};
};

// A window over the whole sheet that takes no input itself: the sheet's places beside its page stay
// reachable.
class CPlayerCharacterStats : public CUIWindow, public CUITemplatesVisitor {
 public:
  enum : uint32_t {
    kHealth = 0,
    kHealthWound = 1,
    kStamina = 2,
    kMorale = 3,
    kAttributes = 4,
    kSkills = 9,
    kLevel = 14,
    kExperience = 15,
    kTrainingPoints = 16,
    kShowTrait = 17,
    kTooltipTrait = 20,
    kTrainFinish = 23,
    kRaiseAttribute = 24,
    kRaiseSkill = 29,
    kLowerAttribute = 34,
    kLowerSkill = 39,
    kAttributeWound = 44,
    kTrain = 49,
    kTabContainer = 59,
  };
  enum : int32_t {
    kCommandApply = 549,
    kCommandRaiseAttribute = 550,
    kCommandRaiseSkill = 560,
    kCommandLowerAttribute = 570,
    kCommandLowerSkill = 580,
  };

  CPlayerCharacterStats(CDesktop* desktop, const CUIRect& rect);
  ~CPlayerCharacterStats() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;

  // The soldier the page shows (null: nothing); refreshes every element, the traits too.
  void SetCharacter(Logic::BK::CWorldCharacter* character);
  Logic::BK::CWorldCharacter* GetCharacter() const { return m_character; }
  // Raising or lowering one of the ten values (0..4 attributes, 5..9 skills); false when refused.
  bool Raise(int32_t index);
  bool Lower(int32_t index);
  void ApplyTraining();

  // Everything but the traits, as the page shows them every frame.
  static void Compute(const Logic::BK::CWorldCharacter& character, SStatsView& view);
  static void ComputeTraits(const Logic::BK::CWorldCharacter& character, SStatsView& view);
  const SStatsView& GetView() const { return m_view; }
  CElementTable& GetElements() { return m_elements; }

 private:
  void Refresh(bool traits);

  CDesktop* m_owner;
  CElementTable m_elements;
  Logic::BK::CWorldCharacter* m_character = nullptr;
  SStatsView m_view;
};

}  // namespace Client::Interface
