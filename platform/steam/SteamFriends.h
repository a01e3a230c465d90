// The friends interface as far as the game asks: the persona name and the small avatar of a user.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Steam {

class CFriends {
 public:
  explicit CFriends(std::string persona) : m_persona(std::move(persona)) {}
  const char* GetPersonaName() const { return m_persona.c_str(); }
  // The image handle of the user's small avatar; 0 when there is none.
  int GetSmallFriendAvatar(uint64_t userId) const;
  void SetSmallFriendAvatar(uint64_t userId, int image) { m_avatars[userId] = image; }

 private:
  std::string m_persona;
  std::map<uint64_t, int> m_avatars;
};

}  // namespace Steam
