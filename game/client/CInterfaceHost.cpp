#include "game/client/CInterfaceHost.h"

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspMain.h"
#include "game/game/tactical/CSystem.h"

namespace Client {

CInterfaceHost::CInterfaceHost(const std::string& rootPath, const std::string& gameFolder,
                               Game::BK::CSystem* game, Game::BK::CCursor* cursor, CFadeQuad* fadeQuad,
                               Interface::CDesktopCallbacks* callbacks)
    : m_rootPath(rootPath), m_game(game) {
  int width = 0, height = 0;
  if (CDspMain::Get() != nullptr) CDspMain::Get()->GetBackBufferSize(&width, &height);
  Interface::CDesktopRect rect{0, 0, width, height};
  (void)gameFolder;
  // The root is the data folder; the documents folder keeps the interface's state between runs.
  m_desktop = std::make_unique<Interface::CDesktop>(CFsFileSystem::GetCommonDocumentsPath(), game, rootPath,
                                                    rect, cursor, fadeQuad, callbacks);
  const char* names[2] = {"fadein", "combat_hud"};
  for (int i = 0; i < 2; ++i) {
    // Severity 0: a missing sequence is a fatal data error, reported by the file system.
    CFsFileInput file(m_rootPath + "postfx\\" + names[i] + ".pfx", 0);
    if (!file.IsOpen()) continue;
    // Read whole, then parsed from memory: a cut or corrupt file leaves its sequence empty instead of
    // failing a read of the file itself.
    const uint64_t size = file.Remaining();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !file.Read(bytes.data(), uint32_t(size))) continue;
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    m_sequences[i].Read(stream);
  }
}

CInterfaceHost::~CInterfaceHost() = default;

bool CInterfaceHost::Update(float seconds) {
  m_desktop->GetDisplay().BeginFrame();
  if (CDspMain::Get() == nullptr || !CDspMain::Get()->IsDeviceReady()) {
    m_hidden = true;
    return true;
  }
  m_hidden = false;
  m_desktop->m_worldInput[0] = !m_game->IsCommandDrag();
  m_desktop->m_worldInput[1] = m_game->IsCommandDrag();
  m_desktop->Tick(seconds);
  if (m_game->IsPlayerPaused() != m_pauseEffectOn) {
    m_pauseEffectOn = m_game->IsPlayerPaused();
    if (m_pauseEffectOn) {
      m_sequences[kCombatHud].SetLooping(true);
      m_sequences[kCombatHud].Play();
    } else {
      m_sequences[kCombatHud].Stop();
    }
  }
  for (CDspPostEffectSequence& sequence : m_sequences) sequence.Update(seconds);
  return !m_desktop->m_quit;
}

void CInterfaceHost::CollectPostEffects(std::vector<CDspPostEffect*>& list) const {
  for (const CDspPostEffectSequence& sequence : m_sequences) sequence.CollectActive(list);
}

}  // namespace Client
