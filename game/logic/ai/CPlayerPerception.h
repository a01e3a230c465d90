// A soldier's own perception: its random factor, its range factor and its knowledge. The sight and
// hearing cycles come with the perception rules; until then an update perceives nothing.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CKnowledge.h"

namespace Logic::BK {

class CCombat;
class CPlayer;

class CPlayerPerception {
 public:
  CPlayerPerception(bool alternative, CCombat& level, CPlayer& soldier);

  // True in a step in which a perception cycle ran.
  bool Update(float, CCombat&) { return false; }

  float GetRandomFactor() const { return m_randomFactor; }
  float GetRangeFactor() const { return m_rangeFactor; }
  void SetRangeFactor(float value) { m_rangeFactor = value; }
  CKnowledge& GetKnowledge() { return m_knowledge; }

 private:
  bool m_alternative;
  float m_randomFactor;
  float m_rangeFactor;
  CKnowledge m_knowledge;
};

}  // namespace Logic::BK
