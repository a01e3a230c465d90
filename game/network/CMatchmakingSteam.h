// Matchmaking: made and updated in its slot; rooms and searches come with the rooms.
#pragma once

namespace Steam {
class CClient;
}

namespace Network {

class CMain;

class CMatchmaking {
 public:
  virtual ~CMatchmaking() = default;
  virtual void Update(float seconds) = 0;
};

class CMatchmakingSteam : public CMatchmaking {
 public:
  CMatchmakingSteam(CMain& main, Steam::CClient& client) : m_main(main), m_client(client) {}
  void Update(float) override {}

 private:
  [[maybe_unused]] CMain& m_main;
  [[maybe_unused]] Steam::CClient& m_client;
};

}  // namespace Network
