// The community service: one 32 x 32 avatar texture per local profile and a scheduler that loads
// requested avatars from the platform, at most four at a time, held ones first.
#pragma once

#include <cstdint>
#include <map>

#include "code_shared/base/CBaseReferenceable.h"
#include "game/network/CEvent.h"

class CDspStdTexture;
struct CDspTextureLock;

namespace Steam {
class CClient;
}

namespace Network {

class CProfile;

// Reference counted; the manager's map holds one reference.
class CAvatar : public CBaseReferenceable {
 public:
  enum EState : int32_t { kNotLoaded = 0, kLoading = 1, kLoadingImage = 2, kLoaded = 3, kRetry = 5 };
  static constexpr uint32_t kSize = 32;

  // The texture only where a display exists.
  CAvatar();
  ~CAvatar() override;

  int32_t m_state = kNotLoaded;
  uint8_t* m_pixels = nullptr;
  CDspStdTexture* m_texture = nullptr;
  uint32_t m_rowLength = 0;
  uint32_t m_rowCount = 0;
};

class CCommunityManager {
 public:
  static constexpr int32_t kMaxLoads = 4;
  static constexpr int32_t kMaxRequested = 32;

  explicit CCommunityManager(Steam::CClient& client);

  // The avatar lookup: the user record of a user (null: none).
  virtual void* FindUser(uint64_t userId) = 0;
  virtual int32_t GetUserCount(int32_t a, int32_t b) = 0;
  virtual int32_t QueryUsers(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
  virtual int32_t QueryGroups(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual bool IsUserBlocked(uint64_t userId) = 0;
  virtual int32_t GetRelationship(uint64_t userId, int32_t kind) = 0;
  virtual int32_t GetUserFlags(uint64_t userId, int32_t kind) = 0;
  virtual ~CCommunityManager();
  void RefreshProfileAvatar(CProfile* profile);
  virtual int32_t QueryUserData(uint64_t userId, int32_t kind, int32_t index) = 0;
  // A room tells it that a local profile now plays with another user; this platform ignores it.
  virtual void NotifyMet(CProfile*, uint64_t) {}

  void Update();
  // Resets the record and loads the user's small avatar into it.
  void LoadAvatar(uint64_t userId, CAvatar& avatar);
  void ClearAvatar(CAvatar& avatar);
  void CopyAvatarImage(CAvatar& avatar, int image);
  // Clears the locked texture and, for a 32 x 32 image, copies it in as BGRA; true when it was copied.
  bool CopyAvatarPixels(const CDspTextureLock& lock, int image);

  CAvatar* GetProfileAvatar(uint32_t localIndex) { return localIndex < 4 ? m_slots[localIndex] : nullptr; }
  size_t GetRequestedCount() const { return m_requested.size(); }
  CAvatar* GetRequested(uint64_t userId);
  void SetPaused(bool paused) { m_paused = paused; }
  CListenerList& GetListeners() { return m_listeners; }
  // Test seam: what a request of the user's avatar would enter (nothing in this build asks).
  CAvatar* RequestAvatarForTest(uint64_t userId);

 private:
  struct SRequest {
    CAvatar* avatar;
    void* user;
  };
  void StartLoad(uint64_t userId, CAvatar& avatar);

  Steam::CClient& m_client;
  CListenerList m_listeners;
  CAvatar* m_slots[4] = {};
  std::map<uint64_t, SRequest> m_requested;
  int32_t m_requestCount = 0;
  bool m_paused = false;
};

class CCommunityManagerWin32 : public CCommunityManager {
 public:
  explicit CCommunityManagerWin32(Steam::CClient& client) : CCommunityManager(client) {}
  void* FindUser(uint64_t) override { return nullptr; }
  int32_t GetUserCount(int32_t, int32_t) override { return 0; }
  int32_t QueryUsers(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
  int32_t QueryGroups(int32_t, int32_t, int32_t, int32_t) override { return 0; }
  bool IsUserBlocked(uint64_t) override { return false; }
  int32_t GetRelationship(uint64_t, int32_t) override { return 2; }
  int32_t GetUserFlags(uint64_t, int32_t) override { return 0; }
  int32_t QueryUserData(uint64_t, int32_t, int32_t) override { return 0; }
};

}  // namespace Network
