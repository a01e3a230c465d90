#include "game/client/interface/CDesktop.h"

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "platform/win32/WinMessageBox.h"

namespace Client::Interface {

CDesktop::CDesktop(const std::string& gameFolder, Game::BK::CSystem* game, CInterfaceHost* host,
                   const CDesktopRect& rect, Game::BK::CCursor* cursor, CFadeQuad* fadeQuad,
                   CDesktopCallbacks* callbacks)
    : CUIDesktop(CUIRect{int16_t(rect.left), int16_t(rect.top), int16_t(rect.right), int16_t(rect.bottom)}, 20000,
                 2000, 1500, 3200),
      m_gameFolder(gameFolder),
      m_game(game),
      m_host(host),
      m_cursor(cursor),
      m_fadeQuad(fadeQuad),
      m_callbacks(callbacks) {}

void CDesktop::LoadFonts(const std::string& folder) {
  // A data set without a font (the start-up tests' own archives) leaves its name unregistered, and the
  // screens that use it draw no text, rather than ending the process.
  for (const char* name : {"universe", "fixed", "courier", "verdana_bold"}) {
    const std::string path = folder + name + ".jff";
    if (CFsFileSystem::Instance().FileExists(path)) AddFont(name, std::make_unique<CUIFont>(path));
  }
}

void CDesktop::CreateScreens(CBaseProgress* progress) {
  if (progress != nullptr) {
    progress->BeginStep(0.5f, "Interface");
    Win32::OutputDebugStringA("Loading: Interface\n");
    progress->Advance(1.0f, true);
    progress->EndStep();
  }
  m_screensCreated = true;
}

void CDesktop::SwitchModule(int module) {
  if (module < 0 || module > kModuleNone) return;
  m_module = module;
  ++m_switches;
}

std::string CDesktop::GetText(int id) const {
  auto it = m_texts.find(id);
  if (it != m_texts.end()) return it->second;
  return id == 2 ? "Loading" : std::string();
}

}  // namespace Client::Interface
