#include "game/network/CNetwork.h"

#include "game/network/CMain.h"

namespace Client {

CNetwork::CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option)
    : m_rootPath(rootPath), m_gameFolder(gameFolder), m_option(option) {
  Network::GetMain()->Init();
}

void CNetwork::Update(float seconds) { Network::GetMain()->Update(seconds); }

}  // namespace Client
