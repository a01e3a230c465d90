/*
 * Keeps the action buttons' looks in step with the selected soldier. The constructor instantiates
 * a UI template, which calls back with each element it makes, and the element table binds these by
 * name to the indices of EEntry. After that every setter works through the table by index.
 * SetSoldier and SetNoSoldier rewrite the enabled state of all entries, so the narrower setters
 * for leaving the level, roofs and select all have to run after them or their result is
 * overwritten.
 */
#include "game/client/interface/combat/CPlayerCommand.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CInterfaceStore.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSelection.h"

namespace Client::Interface {

namespace {

// The class of a knife, which has no fire modes.
constexpr int32_t kButtonKnifeClass = 3;

}  // namespace

// The order must match EEntry, as an entry's position here is its index in the table: "CMD_Guard"
// stands seventh and so is kGuard, 6.
const char* const CPlayerCommand::kNames[kEntries] = {
    "CMD_LeaveLevel",     "CMD_LeaveLevelUnavailable",
    "CMD_ToggleRoof",     "CMD_ToggleRoofUnavailable",
    "CMD_SelectAll",      "CMD_Trade",
    "CMD_Guard",          "CMD_Halt",
    "CMD_FireModeSingle", "CMD_FireModeBurst",
    "CMD_StanceAiming",   "CMD_StanceStanding",
    "CMD_StanceDucked",   "CMD_StanceProne",
};

CPlayerCommand::CPlayerCommand(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_elements(kNames, kEntries) {
  // This runs in the body, after m_elements is built, because the template's callbacks bind into
  // that table.
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kTemplate, *this, this, 0);
  for (uint32_t n : {uint32_t(kLeaveLevel), uint32_t(kSelectAll), uint32_t(kTrade)})
    if (CUIWindowElement* element = m_elements.GetWindow(n)) element->m_elementFlags |= kUIElementNoOverlay;
}

CPlayerCommand::~CPlayerCommand() = default;

void CPlayerCommand::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CPlayerCommand::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  if (m_owner != nullptr) m_owner->GetStore().Register(name, button);
}

// The two entries are opposites: exactly one of the pair is left enabled, whichever way the flag
// goes.
void CPlayerCommand::SetLeaveLevelAvailable(bool available) {
  m_elements.SetEnabled(kLeaveLevel, available);
  m_elements.SetEnabled(kLeaveLevelUnavailable, !available);
}

void CPlayerCommand::SetRoofToggleAvailable(bool available) {
  m_elements.SetEnabled(kToggleRoof, available);
  m_elements.SetEnabled(kToggleRoofUnavailable, !available);
}

void CPlayerCommand::SetNoSoldier() {
  m_elements.SetEnabledAll(false);
  // The loop relies on the first four enumerators being the leave and roof pairs. It enables both
  // halves of each pair, leaving the choice between them to the availability setters.
  for (uint32_t n = kLeaveLevel; n <= kToggleRoofUnavailable; ++n) m_elements.SetEnabled(n, true);
}

void CPlayerCommand::SetSelectAllAvailable(bool available) { m_elements.SetEnabled(kSelectAll, available); }

void CPlayerCommand::SetSoldier(const Logic::BK::CPlayerControl& control) {
  const Logic::BK::CPlayer& soldier = control.GetPlayer();
  const Logic::BK::CWorldCharacter& character = soldier.GetCharacter();
  const bool able = Logic::BK::IsControlAble(control);
  m_elements.ShowAll(true);
  // This also touches the unavailable variants, so the two pairs need their setters again after
  // each call.
  m_elements.SetEnabledAll(able);
  m_elements.SetEnabled(kLeaveLevel, true);
  m_elements.SetEnabled(kToggleRoof, true);
  m_elements.SetSelected(kGuard, soldier.GetGuardFlag());
  const int32_t stance = soldier.GetStance();
  m_elements.SetSelected(kStanceAiming, stance == Logic::BK::STANCE_AIMING);
  m_elements.SetSelected(kStanceStanding, stance == Logic::BK::STANCE_UPRIGHT);
  m_elements.SetSelected(kStanceDucked, stance == Logic::BK::STANCE_CROUCHING);
  m_elements.SetSelected(kStanceProne, stance == Logic::BK::STANCE_LYING);
  // Both fire modes start off and unselected, so each early return below leaves no mode from the
  // previous soldier showing.
  for (uint32_t n : {uint32_t(kFireModeSingle), uint32_t(kFireModeBurst)}) {
    m_elements.SetEnabled(n, false);
    m_elements.SetSelected(n, false);
  }
  // A soldier out of the fight has no fire mode to choose, whatever he holds.
  if (!able) return;
  const Logic::BK::CItemDescription* weapon = character.inventory.GetItemInSlot(Logic::BK::SLOT_WEAPON, 0);
  if (weapon == nullptr || weapon->GetKind() != Logic::BK::ITEM_KIND_WEAPON ||
      weapon->GetWeapon().weaponClass == kButtonKnifeClass)
    return;
  m_elements.SetEnabled(kFireModeSingle, true);
  m_elements.SetSelected(kFireModeSingle, character.fireMode == 0);
  // Without burst the second button keeps the cleared state from the loop, even if the character's
  // fireMode is still 1.
  if (weapon->GetWeapon().burst != 0) {
    m_elements.SetEnabled(kFireModeBurst, true);
    m_elements.SetSelected(kFireModeBurst, character.fireMode == 1);
  }
}

}  // namespace Client::Interface
