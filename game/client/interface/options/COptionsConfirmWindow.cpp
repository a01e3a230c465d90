/*
 * Turns the two fixed button commands of a confirmation into the pair given at construction and
 * hands them to the base page, so one template can serve many questions.
 */
#include "game/client/interface/options/COptionsConfirmWindow.h"

namespace Client::Interface {

namespace {
const char* const kConfirmNames[] = {"CONFIRM_Title", "CONFIRM_Yes", "CONFIRM_No"};
}

COptionsConfirmWindow::COptionsConfirmWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game,
                                             int32_t title, int32_t yesCommand, int32_t noCommand)
    : COptionsSubWindow(desktop, rect, 2, kConfirmNames, 3, game),
      m_title(title),
      m_yes(yesCommand),
      m_no(noCommand) {
  Build(kTemplate);
  if (title != kNoTitle) m_table.SetText(0, MainText(title));
}

bool COptionsConfirmWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  // The click's own parameter is replaced by m_parameter, so whatever the question is about must
  // be in that member before the button is pressed.
  if (command == kCommandYes) return COptionsSubWindow::OnCommand(secondary, m_yes, m_parameter);
  if (command == kCommandNo) return COptionsSubWindow::OnCommand(secondary, m_no, m_parameter);
  return COptionsSubWindow::OnCommand(secondary, command, parameter);
}

}  // namespace Client::Interface
