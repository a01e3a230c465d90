// The platform's lobbies: a lobby has an owner, members in the order they joined, a member limit, a type
// (0 private, 2 public) and text data. One client's view of them; the answers arrive through its
// callbacks. Headless, the universe keeps every lobby; the real face keeps a lobby in its owner's process
// and talks to the others over the loopback transport.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/steam/SteamCallbacks.h"

namespace Steam {

class CClient;

constexpr int kLobbyEnter = 504;
constexpr int kLobbyChatUpdate = 506;
constexpr int kLobbyMatchList = 510;
constexpr int kLobbyCreated = 513;

constexpr int kLobbyTypePrivate = 0;
constexpr int kLobbyTypePublic = 2;

// Numeric filter comparisons: the lobby value against the filter's.
constexpr int kCompareEqualOrLess = -2;
constexpr int kCompareLess = -1;
constexpr int kCompareEqual = 0;
constexpr int kCompareGreater = 1;
constexpr int kCompareEqualOrGreater = 2;
constexpr int kCompareNotEqual = 3;

// Member changes.
constexpr uint32_t kMemberEntered = 1;
constexpr uint32_t kMemberLeft = 2;
constexpr uint32_t kMemberDisconnected = 4;
constexpr uint32_t kMemberKicked = 8;
constexpr uint32_t kMemberBanned = 16;

constexpr uint32_t kEnterSuccess = 1;
constexpr uint32_t kEnterDoesntExist = 2;
constexpr uint32_t kEnterFull = 4;
constexpr uint32_t kEnterError = 5;

struct LobbyCreated {
  int result = kResultOK;
  uint64_t lobby = 0;
};

struct LobbyEnter {
  uint64_t lobby = 0;
  uint32_t response = kEnterSuccess;
};

struct LobbyMatchList {
  uint32_t count = 0;
  bool ioFailure = false;
};

struct LobbyChatUpdate {
  uint64_t lobby = 0;
  uint64_t changed = 0;
  uint64_t makingChange = 0;
  uint32_t change = 0;
};

// What one lobby holds.
struct SLobby {
  uint64_t id = 0;
  uint64_t owner = 0;
  int type = kLobbyTypePrivate;
  int limit = 0;
  std::vector<uint64_t> members;  // in joining order
  std::map<std::string, std::string> data;
};

struct SLobbyFilter {
  std::string key;
  int value = 0;
  int comparison = kCompareEqual;
};

// Whether a lobby passes the filters: public, not full, and every filter's key read as a decimal number
// (0 when missing or not a number) compares as asked.
bool LobbyMatches(const SLobby& lobby, const std::vector<SLobbyFilter>& filters);
// The decimal value of a lobby data text; 0 when it is missing or not a whole decimal number.
int LobbyNumber(const std::string& text);

constexpr size_t kMaxLobbyKeys = 32;
constexpr size_t kMaxLobbyText = 255;
constexpr int kMaxLobbyMembers = 64;

class CMatchmaking {
 public:
  virtual ~CMatchmaking() = default;
  // 0 when the request cannot be made.
  virtual CallbackHandle CreateLobby(int type, int maxMembers) = 0;
  virtual CallbackHandle JoinLobby(uint64_t lobby) = 0;
  virtual void LeaveLobby(uint64_t lobby) = 0;
  virtual uint64_t GetLobbyOwner(uint64_t lobby) = 0;
  // Only the owner sets data.
  virtual bool SetLobbyData(uint64_t lobby, const std::string& key, const std::string& value) = 0;
  // "" when missing.
  virtual std::string GetLobbyData(uint64_t lobby, const std::string& key) = 0;
  // For the next list request only.
  void AddRequestLobbyListNumericalFilter(const std::string& key, int value, int comparison) {
    m_filters.push_back(SLobbyFilter{key, value, comparison});
  }
  virtual CallbackHandle RequestLobbyList() = 0;
  // The filters the last list request went out with.
  const std::vector<SLobbyFilter>& GetLastFilters() const { return m_lastFilters; }
  // The lobbies of the last list answer.
  uint64_t GetLobbyByIndex(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_list.size() ? m_list[static_cast<size_t>(index)] : 0;
  }
  virtual int GetLobbyMemberLimit(uint64_t lobby) = 0;
  virtual int GetNumLobbyMembers(uint64_t lobby) = 0;
  virtual uint64_t GetLobbyMemberByIndex(uint64_t lobby, int index) = 0;
  // The client pumps this once per RunCallbacks.
  virtual void Pump() {}

 protected:
  // Moves the filters into the last request's.
  std::vector<SLobbyFilter> TakeFilters() {
    m_lastFilters = std::move(m_filters);
    m_filters.clear();
    return m_lastFilters;
  }
  std::vector<SLobbyFilter> m_filters;
  std::vector<SLobbyFilter> m_lastFilters;
  std::vector<uint64_t> m_list;
};

// Headless: the lobbies of one universe, kept in the universe.
class CUniverse;
class CMatchmakingHeadless : public CMatchmaking {
 public:
  CMatchmakingHeadless(CUniverse& universe, CClient& client) : m_universe(universe), m_client(client) {}
  CallbackHandle CreateLobby(int type, int maxMembers) override;
  CallbackHandle JoinLobby(uint64_t lobby) override;
  void LeaveLobby(uint64_t lobby) override;
  uint64_t GetLobbyOwner(uint64_t lobby) override;
  bool SetLobbyData(uint64_t lobby, const std::string& key, const std::string& value) override;
  std::string GetLobbyData(uint64_t lobby, const std::string& key) override;
  CallbackHandle RequestLobbyList() override;
  int GetLobbyMemberLimit(uint64_t lobby) override;
  int GetNumLobbyMembers(uint64_t lobby) override;
  uint64_t GetLobbyMemberByIndex(uint64_t lobby, int index) override;

 private:
  CUniverse& m_universe;
  CClient& m_client;
};

}  // namespace Steam
