/*
 * Presents the team that will start the campaign. While the template is built, portrait buttons
 * are captured by slot number; afterwards each update collects the living mercenaries from the
 * world and writes them into those slots, the count text and the start button. Nothing is cached
 * between updates, so a change in the troops shows up without any notification.
 */
#include "game/client/interface/gamestart/CGameStartWindow.h"

#include "code_shared/base/CBaseString.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {
const char* const kGameStartNames[] = {"GSTART_StartButton", "GSTART_NumberOfMercs"};
constexpr int32_t kNoTeamText = 1341, kTeamText = 1340;
constexpr size_t kTeamTextLimit = 512;
// Portraits draw their picture over the whole button.
constexpr uint8_t kPortraitImageFlag = kUIElementStretchImage;
}  // namespace

CGameStartWindow::CGameStartWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game,
                                   int32_t templateId)
    : COptionsSubWindow(desktop, rect, 2, kGameStartNames, 2, game), m_template(templateId) {
  // Called from the constructor body, when m_portraits is already zeroed and virtual calls resolve
  // to this class, so OnButtonConfigured can fill the slots.
  Build(templateId, kLayer);
}

int32_t CGameStartWindow::GetTemplateFor(const Logic::BK::SContentPair* content, bool ao) {
  if (!content) return ao ? 185 : 175;
  // A package takes precedence over ao: package 5 in the second campaign still gives 183.
  return content->contentId == 5 ? 183 : content->contentId == 6 ? 184 : 175;
}

void CGameStartWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  COptionsSubWindow::OnButtonConfigured(name, button);
  const int32_t slot = button->m_parameter;
  // The first portrait configured for a slot keeps it; a later one with the same parameter is
  // ignored.
  if (name != "GSTART_Portrait" || slot < 0 || slot >= kPortraits || m_portraits[slot]) return;
  m_portraits[slot] = button;
  button->m_elementFlags |= kPortraitImageFlag;
}

bool CGameStartWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  // Swallowed here so that the base class does not see it.
  if (command == kCommandConsumed) return true;
  return COptionsSubWindow::OnCommand(secondary, command, parameter);
}

bool CGameStartWindow::Update(CUIControls& input, float seconds) {
  const bool handled = COptionsSubWindow::Update(input, seconds);
  ShowTeam(CollectTeam());
  return handled;
}

std::vector<CGameStartWindow::SMember> CGameStartWindow::CollectTeam() const {
  std::vector<SMember> team;
  Logic::BK::CWorld* world = m_game.rules ? m_game.rules->GetWorld() : nullptr;
  if (!world) return team;
  for (const auto& mercenary : world->GetTroops().GetMercenaries()) {
    const Logic::BK::CWorldCharacter& character = mercenary->character;
    // Free: neither dead nor unavailable.
    if (character.flags & Logic::BK::CHARFLAG_DEAD) continue;
    SMember member;
    member.name = character.name;
    // Without a desktop the member keeps its defaults, a null mugshot and a 1 by 1 source
    // rectangle.
    if (m_gameDesktop) member.mugshot = m_gameDesktop->GetCharacterMugshot(character.name, member.source);
    team.push_back(member);
  }
  return team;
}

void CGameStartWindow::ShowTeam(const std::vector<SMember>& team) {
  int32_t filled = 0;
  for (const SMember& member : team) {
    if (filled == kPortraits) break;
    // The slot is used up even if the template has no portrait for it, so filled counts members
    // and not visible buttons. It stops at six: a team of eight gives 6, and that is also the
    // number in the text.
    CUIWindowButtonElement* portrait = m_portraits[filled++];
    if (!portrait) continue;
    NarrowToWide(member.name, portrait->m_toolTip);
    portrait->m_image = member.mugshot;
    portrait->SetImageRect(member.source);
    portrait->Show(true);
  }
  // Slots left over from a larger team are hidden: with four members, slots 4 and 5 disappear.
  for (int i = filled; i < kPortraits; ++i)
    if (m_portraits[i]) m_portraits[i]->Show(false);
  if (filled == 0)
    m_table.SetText(kNumberOfMercs, MainText(kNoTeamText));
  else
    m_table.SetText(kNumberOfMercs, FormatWideIntegers(MainText(kTeamText), &filled, 1, kTeamTextLimit));
  m_table.SetEnabled(kStartButton, filled > 0);
}

}  // namespace Client::Interface
