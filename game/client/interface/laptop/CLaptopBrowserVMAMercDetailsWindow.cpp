/*
 * Shows one mercenary of the agency's list and starts the call that hires him. Showing the page,
 * or stepping to a neighbour in the list, leads to SetMercenary, which refills texts, values,
 * equipment, portrait, status and traits from the world's character of that name. The equipment
 * slots are made while the template is built and are reused for each mercenary. Contact works on
 * the name SetMercenary stored last and hands the character to the dialog overlay.
 */
#include "game/client/interface/laptop/CLaptopBrowserVMAMercDetailsWindow.h"

#include <algorithm>

#include "code_shared/base/CBaseString.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/laptop/CLaptopBrowserVMAWindow.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {
// The order matters: the ten values from CD_Agility on are addressed as kAgility plus a number,
// and the trait names and their tooltips as a first element plus 0 to 2.
const char* const kDetailNames[] = {"MDET_Name",
                                    "MDET_Status",
                                    "MDET_Status_Background",
                                    "MDET_Portrait",
                                    "MDET_Desc",
                                    "MDET_DescAdditional",
                                    "MDET_TotalCosts",
                                    "MDET_EquipmentCosts",
                                    "MDET_HiringCosts",
                                    "MDET_ContactButton",
                                    "MDET_Trait1",
                                    "MDET_Trait2",
                                    "MDET_Trait3",
                                    "MDET_Tooltip_Trait1",
                                    "MDET_Tooltip_Trait2",
                                    "MDET_Tooltip_Trait3",
                                    "CD_Level",
                                    "CD_Experience",
                                    "CD_Agility",
                                    "CD_Dexterity",
                                    "CD_Strength",
                                    "CD_Wisdom",
                                    "CD_Perception",
                                    "CD_Medical",
                                    "CD_Explosives",
                                    "CD_Markmanship",
                                    "CD_Stealth",
                                    "CD_Mechanical"};
constexpr int32_t kDetailsTemplate = 24;
constexpr int32_t kUnavailableText = 1017, kHiredText = 1018;
constexpr int32_t kCharacterDescription = 201, kCharacterMore = 402;
// The trait codes 22 to 35 and their name texts; their tooltips stand 100 lower in the help texts.
constexpr int32_t kLaterTraitTexts[] = {772, 780, 781, 773, 775, 771, 768, 769, 777, 770, 774, 776, 778, 779};
constexpr int32_t kWeaponSlots = 3;
}  // namespace

CLaptopBrowserVMAMercDetailsWindow::STraitTexts CLaptopBrowserVMAMercDetailsWindow::GetTraitTexts(
    int32_t code) {
  // Codes 0 to 21 run in step with the texts: code 5 gives name 751 and tooltip 651.
  if (code >= 0 && code <= 21) return {746 + code, 646 + code};
  // Later codes go through the table: code 23 gives name 780 and tooltip 680.
  if (code >= 22 && code <= 35) return {kLaterTraitTexts[code - 22], kLaterTraitTexts[code - 22] - 100};
  // Any other code, negative ones included, gets one common pair of texts.
  return {1463, 1312};
}

CLaptopBrowserVMAMercDetailsWindow::CLaptopBrowserVMAMercDetailsWindow(CDesktop* desktop, const CUIRect& rect,
                                                                       CLaptopBrowserVMAWindow* list)
    : CLaptopBrowserURLWindow(desktop, rect, 0, kDetailNames, kElements), m_list(list) {
  Build(kDetailsTemplate, kHostLayer);
  if (CUIWindowElement* portrait = m_table.GetWindow(kPortrait))
    portrait->m_elementFlags |= kUIElementStretchImage;
}

CUIWindowElement* CLaptopBrowserVMAMercDetailsWindow::CreateImageButton(const std::string& name,
                                                                        const CUIRect& rect, CUIStyle* style,
                                                                        int32_t command) {
  // Only the inventory buttons of the template become item slots; other names get the base's usual
  // button.
  if (name != "MDET_Inventory") return CLaptopBrowserURLWindow::CreateImageButton(name, rect, style, command);
  // A preview: no item is taken out of these slots.
  auto* slot = new CPlayerInventorySlot(style, this, kSlotKind, rect, int32_t(m_slots.size()), false);
  m_slots.push_back(slot);
  return slot;
}

void CLaptopBrowserVMAMercDetailsWindow::OnShow(bool shown) {
  CLaptopBrowserURLWindow::OnShow(shown);
  // The page name carries the chosen mercenary, so it must be set before the page is shown.
  if (shown) SetMercenary(m_pageName);
}

bool CLaptopBrowserVMAMercDetailsWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case kCommandNext:
    case kCommandPrevious:
      if (m_list != nullptr) {
        // An empty answer means there is no neighbour to go to, and the page stays on the present
        // mercenary.
        const std::string next = m_list->GetNeighbour(m_name, command == kCommandNext);
        if (!next.empty()) SetMercenary(next);
      }
      return true;
    case kCommandContact:
      Contact();
      return true;
    default:
      return CLaptopBrowserURLWindow::OnCommand(secondary, command, parameter);
  }
}

void CLaptopBrowserVMAMercDetailsWindow::SetMercenary(const std::string& name) {
  m_name = name;
  // The page name follows each step through the list, so showing the page again brings back the
  // mercenary seen last, not the one it was first opened with.
  m_pageName = name;
  // The slots must be emptied first, because the filling below takes a slot with a description as
  // occupied.
  for (CPlayerInventorySlot* slot : m_slots) slot->Clear();
  Logic::BK::CWorld* world = World();
  Logic::BK::CWorldCharacter* character = world != nullptr ? world->FindCharacter(name) : nullptr;
  if (character != nullptr) {
    const Logic::BK::CCharacterDefinition& definition = character->GetDefinition();
    const int32_t texts = definition.values[Logic::BK::CHARVAL_TEXT_INDEX];
    // The text index is the base of three texts: with 10 the name is 10, the description 211 and
    // the additional text 412. An index of -1 means there are none, and the character's own name
    // is written.
    if (texts != -1) {
      m_table.SetText(kName, Text(kTextCharacter, texts));
      m_table.SetText(kDesc, Text(kTextCharacter, texts + kCharacterDescription));
      m_table.SetText(kDescAdditional, Text(kTextCharacter, texts + kCharacterMore));
    } else {
      m_table.SetTextNarrow(kName, name);
    }
    m_table.SetTextInt(kLevel, character->experience.level);
    m_table.SetTextInt(kExperience, character->experience.points);
    m_table.SetTextNumber(kHiringCosts, definition.values[Logic::BK::CHARVAL_HIRING_FEE]);
    m_table.SetTextNumber(kEquipmentCosts, definition.values[Logic::BK::CHARVAL_EQUIPMENT_VALUE]);
    m_table.SetTextNumber(kTotalCosts, definition.values[Logic::BK::CHARVAL_TOTAL_FEE]);
    // Value k goes to the k-th element from kAgility, so the elements and the character's values
    // must keep the same order.
    for (int32_t k = 0; k < 10; ++k)
      m_table.SetTextInt(uint32_t(kAgility + k), character->GetEffectiveValue(k));
    // The starting equipment: weapons in the first three slots, the rest after them; what finds no slot
    // is not shown.
    const Logic::BK::CConfigDatabase& config = world->GetConfig();
    for (int16_t id : definition.items) {
      const Logic::BK::CItemDescription* description = config.FindItemDescription(id);
      // An id unknown to the database is skipped and takes up no slot.
      if (description == nullptr) continue;
      const bool weapon = description->GetKind() == 0;
      for (CPlayerInventorySlot* slot : m_slots) {
        const int32_t at = slot->m_parameter;
        const bool fits =
            weapon ? at >= 0 && at < kWeaponSlots : at >= kWeaponSlots && at <= int32_t(m_slots.size());
        // The item goes to the first free slot of its range. Two weapons followed by ammunition
        // land in slots 0, 1 and 3, and a fourth weapon is dropped even if later slots are free.
        if (!fits || slot->GetDescription() != nullptr) continue;
        Logic::BK::CItemStack stack;
        // Items of kind 1 are shown as a full stack, all others as a single piece.
        Logic::BK::InitItemStack(stack, *description,
                                 description->GetKind() == 1 ? description->GetStackSize() : 1);
        slot->SetItem(stack, description);
        break;
      }
    }
    // The call may change this rectangle, which then tells SetImage what part of the texture to
    // show.
    CUIRect source{0, 0, 1, 1};
    if (CDspTexture* mugshot =
            m_gameDesktop != nullptr ? m_gameDesktop->GetCharacterMugshot(name, source) : nullptr)
      m_table.SetImage(kPortrait, mugshot, source);
  }
  // A name without a character counts as unavailable, so the page still gets a status and a
  // disabled contact button.
  const bool unavailable = character == nullptr || (character->flags & Logic::BK::CHARFLAG_DEAD) != 0;
  const bool hired = world != nullptr && world->GetTroops().HasPlayerObject(name);
  // Both parts are hidden first, so the status of the mercenary shown before does not stay on for
  // one who is free.
  m_table.Show(kStatus, false);
  m_table.Show(kStatusBackground, false);
  if (unavailable || hired) {
    // Unavailable goes before hired: a dead mercenary still among the troops reads as unavailable.
    m_table.SetText(kStatus, Text(kTextMain, unavailable ? kUnavailableText : kHiredText));
    m_table.Show(kStatus, true);
    m_table.Show(kStatusBackground, true);
  }
  m_table.SetEnabled(kContactButton, !unavailable && !hired);
  // Runs over the three trait names and their three tooltips in one go, which needs the six to
  // stand next to each other in the element order.
  for (uint32_t k = kTrait1; k <= kTooltipTrait3; ++k) m_table.Show(k, false);
  // The traits are read from the character, so an unknown one ends here, with all trait elements
  // hidden.
  if (character == nullptr) return;
  const std::vector<int32_t>& traits = character->GetDefinition().traits;
  // The page has room for three traits; further ones are left out, and with fewer the remaining
  // elements stay hidden.
  for (size_t k = 0; k < traits.size() && k < 3; ++k) {
    const STraitTexts texts = GetTraitTexts(traits[k]);
    m_table.SetText(uint32_t(kTrait1 + k), Text(kTextMain, texts.name));
    m_table.SetButtonToolTip(uint32_t(kTooltipTrait1 + k), Text(kTextHelp, texts.toolTip));
    m_table.Show(uint32_t(kTrait1 + k), true);
    m_table.Show(uint32_t(kTooltipTrait1 + k), true);
  }
}

void CLaptopBrowserVMAMercDetailsWindow::Contact() {
  Logic::BK::CWorld* world = World();
  Logic::BK::CWorldCharacter* character = world != nullptr ? world->FindCharacter(m_name) : nullptr;
  // The conditions that disable the button are tested again on the current state, since the page
  // may have been filled some time ago. The world needs no test of its own: a character was found
  // only if there is one.
  if (character == nullptr || (character->flags & Logic::BK::CHARFLAG_DEAD) != 0 ||
      world->GetTroops().HasPlayerObject(m_name) || m_gameDesktop == nullptr)
    return;
  CDialogWindow* dialog = m_gameDesktop->GetDialogOverlay();
  if (dialog == nullptr) return;
  // The call itself hires: the talk asks the rules once the mercenary agrees.
  dialog->StartHiring(*character);
  // Once the call is over the player is back in the laptop, on the agency's page.
  dialog->m_returnToLaptop = 0;
  // Opened last, when the dialog already knows the character and where to return.
  m_gameDesktop->OpenOverlay(kOverlayDialog);
}

}  // namespace Client::Interface
