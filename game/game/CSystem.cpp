#include "game/game/CSystem.h"

#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "platform/win32/WinMessageBox.h"

namespace Game::BK {

const char* const CGameOptions::kNames[kCount] = {
    "shader_quality", "terrain_quality", "texture_quality", "reflection_quality", "view_distance",
    "sound_volume",   "music_volume",    "speech_volume",   "interface_volume",
};

CSystem::CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor,
                 Client::CNetwork* network)
    : m_rootPath(rootPath), m_gameFolder(gameFolder), m_cursor(cursor), m_network(network) {}

CSystem::~CSystem() {
  if (m_mainView != nullptr) m_mainView->Release();
}

bool CSystem::Init(int) { return true; }

bool CSystem::LoadConfig(const std::string& name, CBaseProgress* progress, int) {
  m_config = name;
  if (progress != nullptr) {
    progress->BeginStep(0.1f, "Config");
    Win32::OutputDebugStringA("Loading: Config\n");
    progress->Advance(1.0f, true);
    progress->EndStep();
  }
  return true;
}

void CSystem::Update(float, float, uint32_t, int) {}

void CSystem::Render(void*, uint32_t) {}

void CSystem::SetTimeScale(float scale) { m_timeScale = scale; }

void CSystem::ApplyGraphicsSettings(bool force) {
  for (int i = 0; i < CGameOptions::kCount; ++i) {
    if (force || m_options.changed[i]) ++m_applied;
    m_options.changed[i] = false;
  }
}

CDspView* CSystem::GetMainView() {
  if (m_mainView == nullptr && CDspMain::Get() != nullptr)
    m_mainView = CDspMain::Get()->CreateScreenView(4, 1);
  return m_mainView;
}

}  // namespace Game::BK
