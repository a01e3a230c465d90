#include "platform/steam/SteamUniverse.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Steam {

CClient::CClient(uint32_t appId, uint64_t userId, std::string persona, std::string storePath)
    : m_appId(appId),
      m_userId(userId),
      m_storePath(std::move(storePath)),
      m_userStats(*this),
      m_friends(std::move(persona)) {}

void CClient::Post(int callbackId, std::shared_ptr<const void> record, int dispatches) {
  m_queue.push_back(SQueued{callbackId, std::move(record), dispatches});
}

void CClient::PostCallResult(CallbackHandle call, std::shared_ptr<const void> record, int dispatches) {
  m_queue.push_back(SQueued{0, std::move(record), dispatches, call});
}

void CClient::RunCallbacks() {
  m_userStats.Flush(false);
  m_networking.Pump();
  if (m_matchmaking) m_matchmaking->Pump();
  // Only what was queued before this dispatch is looked at: answers posted by a callback wait for the next.
  std::deque<SQueued> due;
  std::deque<SQueued> later;
  for (SQueued& entry : m_queue) {
    if (entry.wait <= 0) {
      due.push_back(std::move(entry));
    } else {
      --entry.wait;
      later.push_back(std::move(entry));
    }
  }
  m_queue = std::move(later);
  for (const SQueued& entry : due) {
    if (entry.call != 0)
      m_callbacks.DeliverCallResult(entry.call, entry.record.get());
    else
      m_callbacks.Deliver(entry.id, entry.record.get());
  }
}

namespace {

// The headless transport: the universe's bus.
class CBusTransport : public CP2PTransport {
 public:
  CBusTransport(CUniverse& universe, CClient& client) : m_universe(universe), m_client(client) {}
  bool Send(uint64_t to, int channel, const uint8_t* data, uint32_t size) override {
    return m_universe.Route(m_client.GetSteamID(), to, channel, data, size);
  }
  double Now() const override { return m_universe.GetTime(); }
  void Refuse(uint64_t user) override { m_universe.RouteRefusal(m_client.GetSteamID(), user); }

 private:
  CUniverse& m_universe;
  CClient& m_client;
};

}  // namespace

CClient& CUniverse::Add(std::unique_ptr<CClient> client) {
  client->m_bus = std::make_unique<CBusTransport>(*this, *client);
  client->m_networking.SetTransport(client->m_bus.get());
  client->m_matchmaking = std::make_unique<CMatchmakingHeadless>(*this, *client);
  m_clients.push_back(std::move(client));
  return *m_clients.back();
}

CClient& CUniverse::AddClient(const std::string& persona) {
  return Add(std::make_unique<CClient>(m_appId, m_clients.size() + 1, persona, std::string()));
}

CClient& CUniverse::AddFileClient(const std::string& persona, const std::string& storePath) {
  return Add(std::make_unique<CClient>(m_appId, m_clients.size() + 1, persona, storePath));
}

CClient* CUniverse::FindClient(uint64_t userId) {
  for (auto& client : m_clients)
    if (client->GetSteamID() == userId) return client.get();
  return nullptr;
}

bool CUniverse::Route(uint64_t from, uint64_t to, int channel, const uint8_t* data, uint32_t size) {
  CClient* sender = FindClient(from);
  CClient* receiver = FindClient(to);
  if (receiver == nullptr) return false;
  if (m_routeHook) m_routeHook(from, to, channel, data, size);
  // A stopped end loses the packet without a word, as a vanished machine would.
  if (receiver->IsStopped() || (sender != nullptr && sender->IsStopped())) return true;
  receiver->Networking().Receive(from, channel, data, size);
  return true;
}

void CUniverse::RouteRefusal(uint64_t from, uint64_t to) {
  CClient* sender = FindClient(from);
  CClient* receiver = FindClient(to);
  if (receiver == nullptr || receiver->IsStopped() || (sender != nullptr && sender->IsStopped())) return;
  receiver->Networking().LoseUser(from);
}

std::string GetStatsFilePath(uint32_t appId) {
  std::string root;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') {
    root = data;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    root = std::string(home) + "/.local/share";
  }
  std::string folder = root + "/emberfall";
  for (size_t p = 1; p <= folder.size(); ++p) {
    if (p == folder.size() || folder[p] == '/') {
      const std::string part = folder.substr(0, p);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    }
  }
  return folder + "/stats-" + std::to_string(appId) + ".txt";
}

std::string GetLoginName() {
  if (const struct passwd* pw = ::getpwuid(::getuid()))
    if (pw->pw_name != nullptr && pw->pw_name[0] != '\0') return pw->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr && user[0] != '\0' ? user : "player";
}

}  // namespace Steam
