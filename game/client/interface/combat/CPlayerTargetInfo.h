// The panel beside the pointer that tells what a click on the target would achieve for the current soldier:
// the hit chance as a word, the expected damage and the aiming time for a soldier or vehicle, or the chance
// of a skill action (a lock, a mine, an item). Up to five rows of a label and a value; empty rows are
// skipped and the panel sizes itself to the rows it shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUIWindow.h"

class CUIStyle;
class CUIWindowImageView;
class CUIWindowTextView;

namespace Logic::BK {
class CCombat;
class CCombatItem;
class CPlayer;
class CPlayerControl;
class CPlayerPose;
class CVehicle;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

// The number of chance steps of 0.3 a hit chance makes: 0 for none, 1 up to 0.3, ... 4 for a certain hit.
int HitChanceSteps(float chance);
// The skill chance's step: one for above 0, one more above 65 and above 90.
int SkillChanceSteps(int32_t chance);
// The hit chance of a shot from the pose at the aim point on the target (by id), from deviated rays within
// the soldier's spread; 0 without a weapon or a usable spread.
float PredictHitChance(const Logic::BK::CPlayerControl& control, const Logic::BK::CPlayerPose& pose,
                       const CMatVector3& aim, int samples, int32_t targetId,
                       const Logic::BK::CPlayer* target);

class CPlayerTargetInfo : public CUIWindow {
 public:
  static constexpr int kRows = 5;
  static constexpr int32_t kChanceColour = 29;

  CPlayerTargetInfo(CDesktop* desktop, const CUIRect& rect);

  void MoveTo(CUIPoint point);
  void ShowPlayer(const Logic::BK::CPlayerPose& shooter, const Logic::BK::CPlayer& target,
                  const Logic::BK::CPlayerControl& control, int32_t kind, int32_t bodyPart);
  void ShowVehicle(const Logic::BK::CPlayerPose& shooter, const Logic::BK::CVehicle& vehicle,
                   const Logic::BK::CPlayerControl& control, int32_t kind);
  void ShowCombatItem(int32_t kind, const Logic::BK::CPlayerControl& control, Logic::BK::CCombat& level,
                      Logic::BK::CCombatItem& item);
  void ShowSkillChance(const Logic::BK::CPlayerControl& control, int32_t kind, float value);
  void Layout();
  void Draw(CUIDisplay& display) override;

  const std::u16string& GetLabel(int row) const;
  const std::u16string& GetValue(int row) const;
  uint32_t GetValueColour(int row) const;
  CUIRect GetRowRect(int row) const;
  int16_t GetLineHeight() const { return m_lineHeight; }

 private:
  void Empty();
  void SetRow(int row, int32_t label, const std::u16string& value);
  void SetChanceRow(float chance);
  // Rows 3 and 4: the expected damage and the aiming time.
  void SetDamageRows(int32_t damage, int32_t expected, float aimSeconds);
  std::u16string Text(int32_t id) const;

  CDesktop* m_desktop;
  CUIStyle* m_style = nullptr;
  int16_t m_lineHeight = 14;
  std::array<CUIWindowTextView*, kRows> m_labels{};
  std::array<CUIWindowTextView*, kRows> m_values{};
  CUIWindowImageView* m_background = nullptr;
};

}  // namespace Client::Interface
