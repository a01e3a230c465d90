// The profile manager of this platform: four profiles, profile 0 the platform's user and the primary one.
#pragma once

#include "game/network/CProfile.h"

namespace Steam {
class CClient;
}

namespace Network {

class CProfileSteam;

class CProfileManagerSteam : public CProfileManager {
 public:
  explicit CProfileManagerSteam(Steam::CClient& client) : m_client(client) {}
  ~CProfileManagerSteam() override;

  CProfile* GetProfile(uint32_t index) override;
  CProfile* FindProfileByUserId(uint64_t userId) override;
  CProfile* FindProfileByLocalIndex(int32_t controllerIndex) override;
  bool IsProfileBusy(CProfile*) override { return false; }
  bool SetPrimaryLocalIndex(uint32_t index) override;
  int32_t GetPrimaryLocalIndex() override;
  CProfile* GetPrimaryProfile() override { return GetProfile(0); }
  // Once, from the main object's initialisation: profile 0 carries the persona name.
  virtual void CreateProfiles();

  void Update(float seconds);
  bool IsFirstUpdate() const { return m_firstUpdate; }

 private:
  Steam::CClient& m_client;
  CProfileSteam* m_profiles[kProfileCount] = {};
  bool m_firstUpdate = true;
  int32_t m_primaryIndex = 0;
};

}  // namespace Network
