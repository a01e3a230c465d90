// A soldier's own perception: on its own staggered timer it looks at and listens to the soldiers and
// combat items around it and posts what it noticed into its knowledge. A guard action keeps a second one in
// guarding mode, which sees everything close by and never hears.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CKnowledge.h"

namespace Logic::BK {

class CCombat;
class CCombatItem;
class CPerceptionAttractor;
class CPlayer;
class CPlayerPose;
struct CPerceptionParameters;

// How far an item of each kind can be noticed, and within which distance a clear line always sees it.
struct CItemNoticeRange {
  float notice;
  float sureSight;
};
const CItemNoticeRange& GetItemNoticeRange(int32_t kind);

// (range - d) / range within the range, else 0; a range of 0 or less hears nothing.
float GetHearingFalloff(const CMatVector3& a, const CMatVector3& b, float range);
bool IsInViewSector(const CMatVector3& point, const CPerceptionParameters& parameters);
// Inside the half angle less 0.1, with the vertical deviation counting 4/3 as much as the horizontal.
bool IsInViewCone(const CMatVector3& point, const CPerceptionParameters& parameters);

class CPlayerPerception {
 public:
  static constexpr float kSureSightDistance = 15.0f;
  static constexpr float kGuardSightDistance = 33.0f;

  CPlayerPerception(bool guarding, CCombat& level, CPlayer& soldier);

  // False while the timer runs; true in a step in which a perception pass ran.
  bool Update(float dt, CCombat& level);
  // The soldier knows an item it has just made itself.
  void NoticeItem(const CCombatItem& item);

  // Fractions 0..1 of the four body parts of the target: s those seen (in strict mode only those inside
  // the view cone), l those with a clear line.
  void SampleSight(const CPlayerPose& observer, const CPlayerPose& target,
                   const CPerceptionParameters& parameters, bool strict, float& s, float& l) const;
  CPerceptionResult EvaluateNotice(const CPerceptionAttractor& attractor, const CMatVector3& position,
                                   float s, float l, bool inView, const CPlayerPose& observer,
                                   const CPerceptionParameters& parameters);

  float GetTimer() const { return m_timer; }
  float GetRangeFactor() const { return m_rate; }
  void SetRangeFactor(float value) { m_rate = value; }
  bool IsGuarding() const { return m_guarding; }
  bool ReportsItemKind(int32_t kind) const { return kind >= 0 && kind < 13 && m_itemFilter[kind] != 0; }
  CKnowledge& GetKnowledge() { return m_knowledge; }

 private:
  bool m_guarding;
  CCombat& m_level;
  CPlayer& m_soldier;
  float m_timer;
  float m_rate;
  int32_t m_observerId;
  CKnowledge m_knowledge;
  uint8_t m_itemFilter[13];
  std::vector<CPlayer*> m_nearPlayers;
  std::vector<CCombatItem*> m_nearItems;
};

}  // namespace Logic::BK
