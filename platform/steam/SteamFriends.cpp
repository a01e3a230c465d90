/*
 * Looks up avatar handles without adding an entry for unknown users.
 */
#include "platform/steam/SteamFriends.h"

namespace Steam {

int CFriends::GetSmallFriendAvatar(uint64_t userId) const {
  auto it = m_avatars.find(userId);
  return it == m_avatars.end() ? 0 : it->second;
}

}  // namespace Steam
