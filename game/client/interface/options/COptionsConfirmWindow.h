// A confirmation page: its yes and no buttons send the page's own commands with the page's parameter.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsConfirmWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 171;
  static constexpr int32_t kCommandYes = 3235, kCommandNo = 3236;
  // Keeps the template's title.
  static constexpr int32_t kNoTitle = 1463;

  COptionsConfirmWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game, int32_t title,
                        int32_t yesCommand, int32_t noCommand);
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  int32_t GetYesCommand() const { return m_yes; }
  int32_t GetNoCommand() const { return m_no; }
  int32_t GetTitle() const { return m_title; }

 private:
  int32_t m_title, m_yes, m_no;
};

}  // namespace Client::Interface
