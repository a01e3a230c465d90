// The short sounds of the tactical level heard at their place in the world (doors, locks, mines, reloads,
// ladders), each within the radius of its kind around the listener.
#pragma once

#include <array>
#include <memory>

#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CAudioSounds.h"

namespace Game::BK {

class CAudioEvents {
 public:
  static constexpr int kEventCount = 44;

  // The recordings are found along the sound system's search directories.
  CAudioEvents();
  ~CAudioEvents();
  CAudioEvents(const CAudioEvents&) = delete;
  CAudioEvents& operator=(const CAudioEvents&) = delete;

  // position: world units. False when it is not nearer the listener than the event's radius, when the
  // event has no recording or the drawn one plays.
  bool Play(int event, const CMatVector3& position);
  void SetListenerPosition(const CMatVector3& position) { m_listener = position; }
  void StopAll();

  static float GetRadius(int event);
  const CSoundList* GetSounds(int event) const;
  const CMatVector3& GetListenerPosition() const { return m_listener; }

 private:
  CMatVector3 m_listener{0.0f, 0.0f, 0.0f};
  std::array<CSoundListPtr, kEventCount> m_events;
};

}  // namespace Game::BK
