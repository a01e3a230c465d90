#include "game/network/CMain.h"

#include <mutex>

namespace Network {

CMain* CMain::s_instance = nullptr;
bool CMain::s_initialised = false;

namespace {
std::mutex g_instanceLock;
}

CMain* CMain::GetInstance() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  if (s_instance == nullptr) s_instance = new CMain();
  return s_instance;
}

void CMain::DestroyInstance() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  delete s_instance;
  s_instance = nullptr;
  s_initialised = false;
}

bool CMain::Init() {
  s_initialised = true;
  return true;
}

void CMain::Update(float) {
  // In process every service answers at once: the first update brings the services online.
  if (m_state == 0) m_state = 1;
}

}  // namespace Network
