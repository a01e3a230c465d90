/*
 * Maps the savegame register onto six reused slot windows. A page number becomes a range of
 * positions, and a position becomes an entry or, at the head of the save list, the new slot. The
 * selection is a savegame number, not a position, so it survives scrolling. The load, save and
 * delete buttons do no file work here: they send the base page a command that carries the selected
 * number, or -1 for a new savegame.
 */
#include "game/client/interface/options/COptionsLoadingWindow.h"

#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/logic/strategic/CSavegames.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {
const char* const kLoadingNames[] = {"LOAD_ListFrame", "LOAD_ButtonDelete", "LOAD_ButtonLoad", "LOAD_Title"};
constexpr int32_t kSaveButtonText = 44, kSaveTitleText = 43;
constexpr int16_t kSlotPitch = 84, kSlotWidth = 344, kSlotHeight = 80;

int GameLanguage() {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  // Without system information the date falls back to the order of language 0, month first.
  return info ? info->GetLanguageIndex() : 0;
}
}  // namespace

COptionsLoadingWindow::COptionsLoadingWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game,
                                             EMode mode)
    : COptionsListPage(desktop, rect, kLoadingNames, 4, game), m_mode(mode) {
  Build(kTemplate);
  const CUIRect frame = m_table.GetRect(kListFrame);
  for (int k = 0; k < kSlots; ++k) {
    const int16_t top = int16_t(frame.top + kSlotPitch * k);
    m_slots[k] = new COptionsLoadingItemWindow(
        desktop, CUIRect{frame.left, top, int16_t(frame.left + kSlotWidth), int16_t(top + kSlotHeight)});
    AddChild(m_slots[k]);
  }
  if (mode == kSave) {
    m_table.SetText(kButtonLoad, MainText(kSaveButtonText));
    m_table.SetText(kTitle, MainText(kSaveTitleText));
  }
}

Logic::BK::CSavegames* COptionsLoadingWindow::Register() const { return m_game.GetSavegames(); }

int32_t COptionsLoadingWindow::CountPositions() const {
  const Logic::BK::CSavegames* saves = Register();
  if (m_mode == kLoad) return saves ? int32_t(saves->GetEntries().size()) : 0;
  // This count has to agree with the entries Fill lists; 12 manual savegames make 13 positions
  // with the new slot, so PageCount gives (13 + 5) / 6 = 3.
  return (saves ? saves->CountManualSaves() : 0) + 1;
}

void COptionsLoadingWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (!shown) return;
  m_table.Show(kButtonDelete, m_mode == kLoad);
  // Cleared before Fill, which marks the slot whose number equals m_selected.
  Select(-1);
  ResetPages(PageCount());
  Fill(0);
}

void COptionsLoadingWindow::Select(int32_t number) {
  m_selected = number;
  m_table.SetEnabled(kButtonDelete, number != -1);
  m_table.SetEnabled(kButtonLoad, number != -1);
}

void COptionsLoadingWindow::Fill(int32_t page) {
  const Logic::BK::CSavegames* saves = Register();
  // The entries each position shows: in save mode the manual ones after the new slot.
  std::vector<const Logic::BK::SSavegameEntry*> listed;
  if (saves)
    for (const Logic::BK::SSavegameEntry& e : saves->GetEntries())
      if (m_mode == kLoad || e.slotKey == 0) listed.push_back(&e);
  const int64_t positions = int64_t(listed.size()) + (m_mode == kSave ? 1 : 0);
  const int language = GameLanguage();
  for (int j = 0; j < kSlots; ++j) {
    COptionsLoadingItemWindow* slot = m_slots[j];
    // Slot 2 of page 1 is position 8; in save mode that is listed[7], since the new slot takes
    // position 0.
    const int64_t position = int64_t(page) * kSlots + j;
    if (page < 0 || position >= positions) {
      slot->Show(false);
      continue;
    }
    slot->Show(true);
    if (m_mode == kSave && position == 0)
      slot->SetNewSlot();
    else
      slot->SetEntry(*listed[size_t(position - (m_mode == kSave ? 1 : 0))], language);
    // Comes after the slot is filled, which sets the number compared here and resets the mark.
    slot->SetSelected(slot->GetNumber() == m_selected);
  }
}

bool COptionsLoadingWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (HandleScroll(command, parameter, PageCount())) {
    Fill(GetScroller().GetPosition());
    return true;
  }
  switch (command) {
    case kCommandSlot:
      Select(parameter);
      // Select changes only the number and the buttons, so the page is filled again to move the
      // mark.
      Fill(GetScroller().GetPosition());
      return true;
    case kCommandDelete:
      if (m_mode == kSave || m_selected == -1) return true;
      return COptionsListPage::OnCommand(secondary, kCommandDelete, m_selected);
    // With savegame 17 selected, load mode sends 3228 and save mode 3234, both with 17; the new
    // slot sends 3230 with -1.
    case kCommandLoadOrSave:
      if (m_selected == -1) return true;
      if (m_mode == kLoad) return COptionsListPage::OnCommand(secondary, kCommandLoadOrSave, m_selected);
      // A new savegame takes its number only once its file is written: the register is not touched here.
      if (m_selected == COptionsLoadingItemWindow::kNewSlot)
        return COptionsListPage::OnCommand(secondary, kCommandSave, -1);
      return COptionsListPage::OnCommand(secondary, kCommandOverwrite, m_selected);
    default:
      return COptionsListPage::OnCommand(secondary, command, parameter);
  }
}

}  // namespace Client::Interface
