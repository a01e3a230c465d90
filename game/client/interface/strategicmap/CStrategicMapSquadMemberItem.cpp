/*
 * Fills one row of a squad panel from a mercenary's world data and draws his face into a texture
 * that the row then shows. SetMember writes the name and the bar widths and marks the portrait
 * stale when the name differs from the last one shown. RenderPortrait does the drawing in a
 * separate call and clears the mark, so an unchanged row costs no drawing. The full bar size is
 * taken from the template, so Build has to run before it is read.
 */
#include "game/client/interface/strategicmap/CStrategicMapSquadMemberItem.h"

#include <cmath>
#include <tuple>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/strategicmap/CStrategicMapRules.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"

namespace Client::Interface {

namespace {
// Entry i names the template element for value i of the header's enum. The assert compares the
// counts alone, so two swapped names would still compile and bind the wrong elements.
const char* const kMemberNames[] = {"MSQM_Name",      "MSQM_InventoryButton", "MSQM_SelectButton",
                                    "MSQM_Portrait",  "MSQM_HealthBar",       "MSQM_HealthBarBG",
                                    "MSQM_EnergyBar", "MSQM_EnergyBarBG"};
static_assert(sizeof(kMemberNames) / sizeof(kMemberNames[0]) == CStrategicMapSquadMemberItem::kElementCount);
constexpr int kMemberLayer = 32;
constexpr int32_t kHealthColour = 26, kEnergyColour = 27;
constexpr uint32_t kPortraitFlag = 0x4;
}  // namespace

// m_row is set before the body runs, and Build is called from this class's own constructor, so a
// virtual call made during it reaches the overrides below with the row number in place.
CStrategicMapSquadMemberItem::CStrategicMapSquadMemberItem(CDesktop* desktop, const CUIRect& rect,
                                                           int32_t row)
    : COptionsSubWindow(desktop, rect, 0, kMemberNames, kElementCount), m_row(row) {
  // Render targets need the display; without one the rows show no faces.
  if (CDspMain::Get() != nullptr)
    m_portrait = std::make_unique<CPortraitRenderer>(kPortraitSize, kPortraitSize);
  Build(kTemplate, kMemberLayer);
  // The background bar's size in the template stands for 100 percent. It is kept here because
  // SetMember resizes that same element afterwards.
  const CUIRect bar = m_table.GetRect(kHealthBarBG);
  m_barWidth = int16_t(bar.right - bar.left);
  m_barHeight = int16_t(bar.bottom - bar.top);
  if (const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr) {
    // Each background gets its bar's colour at half brightness. ScaleBrightness changes the colour
    // in place, so the bar itself must be coloured first.
    for (const auto& [bar, back, colour] : {std::tuple{kHealthBar, kHealthBarBG, kHealthColour},
                                            std::tuple{kEnergyBar, kEnergyBarBG, kEnergyColour}}) {
      CUITextColor full = CUITemplatesLookup::GetTextColor(colour, *templates);
      m_table.SetTextColor(uint32_t(bar), 0, full);
      full.ScaleBrightness(0.5f);
      m_table.SetTextColor(uint32_t(back), 0, full);
    }
  }
  if (CUIWindowElement* portrait = m_table.GetWindow(kPortrait))
    portrait->SetFlags(portrait->GetFlags() | kPortraitFlag);
}

CStrategicMapSquadMemberItem::~CStrategicMapSquadMemberItem() {
  // The portrait element shows the renderer's target: the elements go first.
  DeleteChildren();
  m_portrait.reset();
}

void CStrategicMapSquadMemberItem::OnButtonConfigured(const std::string& name,
                                                      CUIWindowButtonElement* button) {
  // The base goes first, so that the row number is the parameter that stays. The panel uses it as
  // the index of the row or member a click is meant for.
  COptionsSubWindow::OnButtonConfigured(name, button);
  button->m_parameter = m_row;
}

// Truncation is toward zero: 37.4 gives 37 and 37.5 gives 38. Negative values never gain one, so
// -1.7 gives -1.
int32_t CStrategicMapSquadMemberItem::RoundHalfUp(float value) {
  const float whole = std::trunc(value);
  return int32_t(whole) + (value - whole >= 0.5f ? 1 : 0);
}

void CStrategicMapSquadMemberItem::SetMember(const Logic::BK::CWorldObjectPlayer& member) {
  const Logic::BK::CWorldCharacter& character = member.character;
  // The name decides whether the face is still right. A change of health or stamina alone resizes
  // the bars and leaves the portrait untouched.
  if (character.name != m_shownName) {
    Logic::BK::CWorld* world = GetStrategicWorld(m_gameDesktop);
    Game::BK::CSystem* game = m_gameDesktop ? m_gameDesktop->GetGame() : nullptr;
    if (m_portrait && world && game && game->GetCharacterResources())
      m_portrait->SetCharacter(*game->GetCharacterResources(),
                               CPortraitCharacter::From(character, world->GetConfig()), false);
    m_portraitDirty = true;
    m_shownName = character.name;
  }
  m_table.SetTextNarrow(kName, character.name);
  const int32_t w = m_barWidth, h = m_barHeight;
  // The background shows the reachable maximum and the bar the current value, both as a share of
  // the template width. With a width of 90, a maximum of 80 gives 72, and health 55.5 rounds to 56
  // and gives 50. Multiplying before dividing keeps the integer result from collapsing to 0.
  m_table.SetSize(kHealthBarBG, int16_t(w * character.GetConditionMaximum(0) / 100), int16_t(h));
  m_table.SetSize(kHealthBar, int16_t(RoundHalfUp(character.health) * w / 100), int16_t(h));
  m_table.SetSize(kEnergyBarBG, int16_t(w * character.GetConditionMaximum(1) / 100), int16_t(h));
  m_table.SetSize(kEnergyBar, int16_t(RoundHalfUp(character.stamina) * w / 100), int16_t(h));
}

void CStrategicMapSquadMemberItem::SetSelected(bool selected) {
  m_selected = selected;
  m_table.SetSelected(kSelectButton, selected);
}

void CStrategicMapSquadMemberItem::RenderPortrait(float seconds) {
  if (!m_portraitDirty) return;
  Game::BK::CSystem* game = m_gameDesktop ? m_gameDesktop->GetGame() : nullptr;
  if (m_portrait && game && game->GetCharacterResources()) {
    m_portrait->Render(*game->GetCharacterResources(), seconds);
    if (CDspRendertargetTexture* target = m_portrait->GetTexture())
      m_table.SetImage(kPortrait, target, {0, 0, int16_t(kPortraitSize), int16_t(kPortraitSize)});
  }
  // Cleared even when nothing could be drawn, so a row without a renderer does not try again until
  // the name changes or Invalidate is called.
  m_portraitDirty = false;
}

}  // namespace Client::Interface
