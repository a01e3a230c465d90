// The game part of a loaded level: its entities made from the level file's records, their saved visual
// states kept until the level is set up, and the entities of the other variant removed after those.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/game/CEntityManager.h"

class CBaseStreamIn;

namespace Game {

class CLevel {
 public:
  // in: version byte, entity records (with a flag byte from version 2), state size and block. variant: 1
  // for night, 0 for day. A record with a non-finite placement makes no entity. version: the level file's,
  // when the caller read it before the visual section (the stream then starts at the entity count); -1
  // reads it from the stream.
  CLevel(const CDescriptionRegistry& registry, Visual::CEntityScene& scene, CBaseStreamIn& in,
         uint32_t variant, int version = -1);
  ~CLevel();
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // False when the file ended early or a count exceeded what was left; what was read whole stays.
  bool IsComplete() const { return m_complete; }
  // Each visual entity reads its chunk; every chunk lies inside the block and a short block stops the
  // reading. Then the entities of the other variant go.
  void ApplyEntityStates();
  void Update(float seconds) { m_entities->Update(seconds); }
  CEntity* FindEntity(uint32_t id) const { return m_entities->FindEntity(id, true, true); }
  CEntityManager& GetEntityManager() { return *m_entities; }
  uint8_t GetVersion() const { return m_version; }

 private:
  std::unique_ptr<CEntityManager> m_entities;
  std::vector<Visual::CStaticEntity*> m_withState;
  std::vector<CStaticEntity*> m_otherVariants;
  std::vector<uint8_t> m_states;
  bool m_statesPending = true;
  bool m_swap = false;
  bool m_complete = false;
  uint8_t m_version = 0;
};

}  // namespace Game
