// The fourteen pages of the options overlay and the commands that move between them: created as hidden
// children of the overlay, one shown at a time. The overlay forwards its commands here first.
#pragma once

#include <cstdint>

#include "engine/ui/CUIRect.h"
#include "game/client/interface/mainmenu/CMetaGame.h"

class CUIWindow;

namespace Client::Interface {

class CDesktop;
class COptionsSubWindow;

class COptionsPages {
 public:
  enum EPage : int {
    kMain = 0,
    kOptions = 1,
    kAudio = 2,
    kVideo = 3,
    kGameplay = 4,
    kLoad = 5,
    kSave = 6,
    kConfirmLeave = 7,
    kConfirmTutorial = 8,
    kConfirmOverwrite = 9,
    kConfirmDelete = 10,
    kConfirmLoad = 11,
    kPreGame = 12,
    kPackages = 13,
    kPages = 14,
    kNone = 14
  };
  // What a command asks of the overlay after the pages had it.
  struct SResult {
    bool handled = false;
    // A command to send up the parent chain instead (0: none).
    int32_t forwardCommand = 0;
    int32_t forwardParameter = 0;
  };

  // mainMenu: the main menu's variant, which has no main page (its slot stays empty).
  COptionsPages(CUIWindow& overlay, CDesktop* desktop, const CUIRect& rect, const CMetaGame& game,
                bool mainMenu);

  // Makes n current, shows it with the parameter and hides the others; a page the variant lacks, or a
  // number outside the pages, shows none.
  void ShowPage(int n, int32_t parameter);
  // The overlay's back button: in the main menu only on the audio, video and gameplay pages; in game on
  // every page but the main one.
  bool IsBackShown() const;
  SResult OnCommand(int32_t command, int32_t parameter);

  int GetCurrent() const { return m_current; }
  COptionsSubWindow* GetPage(int n) const { return n >= 0 && n < kPages ? m_pages[n] : nullptr; }
  bool IsMainMenu() const { return m_mainMenu; }

 private:
  // The page the back command leads to from the current one; kNone when it stays.
  int BackTarget() const;

  CMetaGame m_game;
  bool m_mainMenu;
  int m_current = kNone;
  COptionsSubWindow* m_pages[kPages] = {};  // children of the overlay
};

}  // namespace Client::Interface
