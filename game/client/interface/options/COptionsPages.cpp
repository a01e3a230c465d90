/*
 * Holds the option pages in an array indexed by page number and turns command numbers into page
 * changes. The constructor makes each page hidden under the overlay; after that ShowPage alone
 * changes m_current, and IsBackShown and BackTarget read it to decide about the back button.
 * OnCommand passes the command's parameter on to the page it opens, so a confirmation knows what
 * it is asked about. Commands it doesn't know come back unhandled, and the overlay then passes
 * them to its base class.
 */
#include "game/client/interface/options/COptionsPages.h"

#include "code_shared/base/CBaseCheckpointLog.h"

#include "game/client/interface/options/COptionsAudioWindow.h"
#include "game/client/interface/options/COptionsConfirmWindow.h"
#include "game/client/interface/options/COptionsDLCWindow.h"
#include "game/client/interface/options/COptionsGameplayWindow.h"
#include "game/client/interface/options/COptionsLoadingWindow.h"
#include "game/client/interface/options/COptionsMainWindow.h"
#include "game/client/interface/options/COptionsOptionWindow.h"
#include "game/client/interface/options/COptionsPreGameWindow.h"
#include "game/client/interface/options/COptionsVideoWindow.h"
#include "game/logic/strategic/CSavegames.h"

namespace Client::Interface {

namespace {
// The confirmations in page order: title text, yes command, no command.
struct SConfirmPage {
  int32_t title, yes, no;
};
// The order must match kConfirmLeave to kConfirmLoad, because the constructor adds the index to
// kConfirmLeave. The entry with title 17 has index 3 and becomes page 7 + 3 = 10, kConfirmDelete.
// Its yes sends 3231, which deletes, and its no sends 3201, which returns to the load page.
constexpr SConfirmPage kConfirmPages[] = {{COptionsConfirmWindow::kNoTitle, 3208, 3209},
                                          {16, 3210, 416},
                                          {20, 3230, 3202},
                                          {17, 3231, 3201},
                                          {18, 3232, 3201}};
}  // namespace

COptionsPages::COptionsPages(CUIWindow& overlay, CDesktop* desktop, const CUIRect& rect,
                             const CMetaGame& game, bool mainMenu)
    : m_game(game), m_mainMenu(mainMenu) {
  // Stores the page under its number, so the order of the calls below affects only the order of
  // the overlay's children, not the numbering.
  auto add = [&](int n, COptionsSubWindow* page) {
    m_pages[n] = page;
    overlay.AddChild(page);
    page->Show(false);
  };
  if (!mainMenu) add(kMain, new COptionsMainWindow(desktop, rect, game));
  add(kOptions, new COptionsOptionWindow(desktop, rect, game));
  add(kVideo, new COptionsVideoWindow(desktop, rect, game));
  add(kAudio, new COptionsAudioWindow(desktop, rect, game));
  add(kGameplay, new COptionsGameplayWindow(desktop, rect, game));
  add(kLoad, new COptionsLoadingWindow(desktop, rect, game, COptionsLoadingWindow::kLoad));
  add(kSave, new COptionsLoadingWindow(desktop, rect, game, COptionsLoadingWindow::kSave));
  for (int i = 0; i < 5; ++i) {
    const SConfirmPage& c = kConfirmPages[i];
    add(kConfirmLeave + i, new COptionsConfirmWindow(desktop, rect, game, c.title, c.yes, c.no));
  }
  add(kPreGame, new COptionsPreGameWindow(desktop, rect, game));
  add(kPackages, new COptionsDLCWindow(desktop, rect, game));
}

void COptionsPages::ShowPage(int n, int32_t parameter) {
  // The range test has to come before the array access: kNone equals kPages, one past the last
  // slot.
  m_current = n >= 0 && n < kPages && m_pages[n] ? n : kNone;
  // The parameter is in place before the page's show notification reads it.
  if (m_current != kNone) m_pages[m_current]->SetParameter(parameter);
  // The old page is hidden before the new one is shown, so what it does on leaving, such as the
  // video page applying its settings, comes first.
  for (int i = 0; i < kPages; ++i)
    if (m_pages[i] && i != m_current) m_pages[i]->Show(false);
  if (m_current != kNone) m_pages[m_current]->Show(true);
  // Indexed by page number, so a new page needs its name at the same position as in EPage.
  static const char* const kNames[kPages] = {"main",
                                             "options",
                                             "audio",
                                             "video",
                                             "gameplay",
                                             "load",
                                             "save",
                                             "confirm leave",
                                             "confirm tutorial",
                                             "confirm overwrite",
                                             "confirm delete",
                                             "confirm load",
                                             "pre-game",
                                             "packages"};
  CBaseCheckpointLog::Write(std::string("options page ") + (m_current != kNone ? kNames[m_current] : "none"));
}

bool COptionsPages::IsBackShown() const {
  if (m_current == kNone) return false;
  // Relies on audio, video and gameplay being neighbours in EPage, numbers 2 to 4.
  if (m_mainMenu) return m_current >= kAudio && m_current <= kGameplay;
  return m_current != kMain;
}

int COptionsPages::BackTarget() const {
  switch (m_current) {
    case kOptions:
    case kLoad:
    case kSave:
    case kConfirmLeave:
      // In the main menu there is no main page to return to, so these pages have no target there.
      return m_mainMenu ? kNone : kMain;
    case kAudio:
    case kVideo:
    case kGameplay:
      return kOptions;
    case kConfirmOverwrite:
      // The confirmations return to the list they were opened for: overwriting to the save page,
      // deleting and loading to the load page.
      return kSave;
    case kConfirmDelete:
    case kConfirmLoad:
      return kLoad;
    default:
      return kNone;
  }
}

COptionsPages::SResult COptionsPages::OnCommand(int32_t command, int32_t parameter) {
  SResult result;
  result.handled = true;
  auto page = [&](int n) { ShowPage(n, parameter); };
  switch (command) {
    case 3200:
      page(kPreGame);
      break;
    case 3201:
      page(kLoad);
      break;
    case 3202:
      page(kSave);
      break;
    case 3206:
      page(kConfirmLeave);
      break;
    // Command 3206 would only open the leave confirmation again if it came back here, so it is
    // handed out as a forward for the overlay to send past the pages.
    case 3208:
      // Leaving the game for the main menu is the desktop's.
      result.forwardCommand = 3206;
      result.forwardParameter = parameter;
      break;
    case 3209:
      page(kMain);
      break;
    case 3212:
      page(kOptions);
      break;
    case 3213:
      // Without a target the current page stays up, but the command still counts as handled.
      if (const int target = BackTarget(); target != kNone) page(target);
      break;
    case 3214:
      page(kAudio);
      break;
    case 3215:
      page(kVideo);
      break;
    case 3216:
      page(kGameplay);
      break;
    case 3227:
    case 3229:
      page(kConfirmDelete);
      break;
    case 3228:
      page(kConfirmLoad);
      break;
    case 3231:
      // The deletion comes before the load page is shown again. The page gets parameter 0, not the
      // one of the save just deleted.
      if (Logic::BK::CSavegames* savegames = m_game.GetSavegames()) savegames->Delete(parameter);
      ShowPage(kLoad, 0);
      break;
    case 3234:
      page(kConfirmOverwrite);
      break;
    case 3239:
      page(kPackages);
      break;
    default:
      result.handled = false;
      break;
  }
  return result;
}

}  // namespace Client::Interface
