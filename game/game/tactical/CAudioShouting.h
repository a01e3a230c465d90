// The shouts of one computer-side soldier, heard at its place in the world; one shout at a time.
#pragma once

#include <array>
#include <string>

#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CAudioSounds.h"

namespace Game::BK {

class CAudioShouting {
 public:
  static constexpr int kShoutKindCount = 10;
  static constexpr float kMinDistance = 150.0f;
  static constexpr float kMaxDistance = 500.0f;

  CAudioShouting(const std::string& voicesRoot, int id);
  ~CAudioShouting();
  CAudioShouting(const CAudioShouting&) = delete;
  CAudioShouting& operator=(const CAudioShouting&) = delete;

  // position: world units. Seconds of the shout, -1 while the previous one plays, for a kind without
  // recordings or when the drawn recording plays.
  float Shout(int kind, const CMatVector3& position);
  // Stops the current shout.
  void Stop();
  // Forgets the current shout once it has ended.
  void Update();

  int GetId() const { return m_id; }
  const CSoundList* GetShouts(int kind) const;
  CSndSound* GetCurrent() const { return m_current; }

 private:
  std::string m_root;
  int m_id;
  std::array<CSoundListPtr, kShoutKindCount> m_shouts;
  CSndSound* m_current = nullptr;
};

}  // namespace Game::BK
