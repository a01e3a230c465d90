// The peer-to-peer packet manager: made and updated in its slot; sockets and sessions come with the
// peer-to-peer transport.
#pragma once

namespace Steam {
class CClient;
}

namespace Network {

class CMain;

class CPacketManagerSteam {
 public:
  CPacketManagerSteam(CMain& main, Steam::CClient& client) : m_main(main), m_client(client) {}
  void Update(float) {}

 private:
  [[maybe_unused]] CMain& m_main;
  [[maybe_unused]] Steam::CClient& m_client;
};

}  // namespace Network
