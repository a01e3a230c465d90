/*
 * Fills avatar textures from the platform's small pictures, for the local profile slots and for a
 * map of avatars by user id. RefreshProfileAvatar reloads one slot on demand, while Update trims
 * the map and then starts loads for its waiting entries. Both paths end in StartLoad, which copies
 * the picture into the locked texture within the call. The reference count steers Update: the
 * map's own reference is one, so two or more mean that somebody else holds the avatar.
 */
#include "game/network/CCommunityManager.h"

#include <cstring>
#include <vector>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "game/network/CProfile.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {
namespace {
constexpr int kAvatarFormat = 21;  // 32-bit BGRA with alpha
}

// The first reference belongs to the slot or map entry that creates the avatar. Without a display
// the texture stays null, and clearing and copying return early.
CAvatar::CAvatar() : CBaseReferenceable(1) {
  if (CDspMain::Get() != nullptr) m_texture = new CDspStdTexture(kSize, kSize, kAvatarFormat, 0);
}

CAvatar::~CAvatar() {
  delete[] m_pixels;
  delete m_texture;
}

CCommunityManager::CCommunityManager(Steam::CClient& client) : m_client(client) {
  for (CAvatar*& slot : m_slots) slot = new CAvatar();
}

CCommunityManager::~CCommunityManager() {
  // Released, not deleted, because somebody else may still hold a reference.
  for (auto& [user, request] : m_requested) request.avatar->Release();
  for (CAvatar* slot : m_slots) slot->Release();
}

CAvatar* CCommunityManager::GetRequested(uint64_t userId) {
  auto it = m_requested.find(userId);
  return it == m_requested.end() ? nullptr : it->second.avatar;
}

CAvatar* CCommunityManager::RequestAvatarForTest(uint64_t userId) {
  auto it = m_requested.find(userId);
  if (it != m_requested.end()) return it->second.avatar;
  CAvatar* avatar = new CAvatar();
  m_requested[userId] = SRequest{avatar, nullptr};
  ++m_requestCount;
  // The caller gets no reference of its own, so a trim in Update may release the avatar unless the
  // caller adds one.
  return avatar;
}

void CCommunityManager::RefreshProfileAvatar(CProfile* profile) {
  if (profile == nullptr || !profile->IsSignedIn() || profile->GetLocalIndex() < 0 ||
      profile->GetLocalIndex() >= 4)
    return;
  const uint64_t userId = profile->GetUserId();
  CAvatar& slot = *m_slots[profile->GetLocalIndex()];
  if (FindUser(userId) == nullptr) {
    // No user record: the slot is only reset and cleared.
    slot.m_state = CAvatar::kNotLoaded;
    delete[] slot.m_pixels;
    slot.m_pixels = nullptr;
    ClearAvatar(slot);
    return;
  }
  LoadAvatar(userId, slot);
  // The same user may also have an entry in the map, which is reloaded so that both show the same
  // picture.
  if (CAvatar* requested = GetRequested(userId)) LoadAvatar(userId, *requested);
}

void CCommunityManager::LoadAvatar(uint64_t userId, CAvatar& avatar) {
  avatar.m_state = CAvatar::kNotLoaded;
  delete[] avatar.m_pixels;
  avatar.m_pixels = nullptr;
  ClearAvatar(avatar);
  StartLoad(userId, avatar);
}

void CCommunityManager::StartLoad(uint64_t userId, CAvatar& avatar) {
  const int image = m_client.Friends().GetSmallFriendAvatar(userId);
  // Zero or less means there is no picture to copy; the state then stays as it was.
  if (image > 0) CopyAvatarImage(avatar, image);
}

void CCommunityManager::ClearAvatar(CAvatar& avatar) {
  if (avatar.m_texture == nullptr) return;
  CDspTextureLock lock;
  if (!avatar.m_texture->Lock(&lock, false)) return;
  avatar.m_rowLength = lock.pitch;
  avatar.m_rowCount = lock.height;
  // The size is pitch times height, so padding at the row ends is cleared too.
  if (lock.bits != nullptr) std::memset(lock.bits, 0, static_cast<size_t>(lock.pitch) * lock.height);
  avatar.m_texture->Unlock();
}

void CCommunityManager::CopyAvatarImage(CAvatar& avatar, int image) {
  delete[] avatar.m_pixels;
  avatar.m_pixels = nullptr;
  if (avatar.m_texture == nullptr) return;
  CDspTextureLock lock;
  if (!avatar.m_texture->Lock(&lock, false)) return;
  avatar.m_rowLength = lock.pitch;
  avatar.m_rowCount = lock.height;
  // Only a complete copy counts as loaded; the texture is unlocked either way.
  if (CopyAvatarPixels(lock, image)) avatar.m_state = CAvatar::kLoaded;
  avatar.m_texture->Unlock();
}

bool CCommunityManager::CopyAvatarPixels(const CDspTextureLock& lock, int image) {
  if (lock.bits == nullptr) return false;
  std::memset(lock.bits, 0, static_cast<size_t>(lock.pitch) * lock.height);
  constexpr uint32_t kRowBytes = CAvatar::kSize * 4;
  uint32_t width = 0;
  uint32_t height = 0;
  // The copy below writes 32 rows of 128 bytes (32 pixels of 4 bytes), so smaller locks and
  // pictures of another size are refused first.
  if (lock.pitch < kRowBytes || lock.height < CAvatar::kSize ||
      !m_client.Utils().GetImageSize(image, width, height) || width != CAvatar::kSize ||
      height != CAvatar::kSize)
    return false;
  std::vector<uint8_t> rgba(static_cast<size_t>(kRowBytes) * CAvatar::kSize);
  if (!m_client.Utils().GetImageRGBA(image, rgba.data(), static_cast<int>(rgba.size()))) return false;
  // The platform's picture is packed; the lock's rows may be longer, so copy row by row.
  for (uint32_t y = 0; y < CAvatar::kSize; ++y) {
    // With a pitch of 256, row 2 starts at byte 512 of the texture but at byte 256 of the packed
    // source.
    uint8_t* row = lock.bits + static_cast<size_t>(y) * lock.pitch;
    const uint8_t* source = rgba.data() + static_cast<size_t>(y) * kRowBytes;
    for (uint32_t x = 0; x < CAvatar::kSize; ++x) {
      // Red and blue change places: the source bytes 10, 20, 30, 255 are stored as 30, 20, 10,
      // 255.
      row[x * 4 + 0] = source[x * 4 + 2];
      row[x * 4 + 1] = source[x * 4 + 1];
      row[x * 4 + 2] = source[x * 4 + 0];
      row[x * 4 + 3] = source[x * 4 + 3];
    }
  }
  return true;
}

void CCommunityManager::Update() {
  if (m_requested.size() > static_cast<size_t>(kMaxRequested)) {
    for (auto it = m_requested.begin(); it != m_requested.end();) {
      // The trim starts at the 33rd entry and then drops every entry that only the map holds, not
      // just the surplus: 33 entries of which 5 are held elsewhere shrink to 5.
      if (it->second.avatar->GetRefCount() <= 1) {
        it->second.avatar->Release();
        it = m_requested.erase(it);
      } else {
        ++it;
      }
    }
    m_requestCount = static_cast<int32_t>(m_requested.size());
  }
  if (m_paused) return;
  int32_t loading = 0;
  for (const auto& [user, request] : m_requested)
    if (request.avatar->m_state == CAvatar::kLoading || request.avatar->m_state == CAvatar::kLoadingImage)
      ++loading;
  auto waiting = [](const CAvatar& a) {
    return a.m_state == CAvatar::kNotLoaded || a.m_state == CAvatar::kRetry;
  };
  for (auto& [user, request] : m_requested) {
    if (loading >= kMaxLoads) break;
    if (waiting(*request.avatar) && request.avatar->GetRefCount() >= 2) {
      StartLoad(user, *request.avatar);
      // A start counts even when it finished within the call, so one Update makes at most four
      // starts over both loops.
      ++loading;
    }
  }
  for (auto& [user, request] : m_requested) {
    if (loading >= kMaxLoads) break;
    // The held ones that were started above are no longer waiting unless their load failed.
    if (waiting(*request.avatar) && request.avatar->GetRefCount() < 2) {
      StartLoad(user, *request.avatar);
      ++loading;
    }
  }
}

}  // namespace Network
