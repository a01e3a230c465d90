// Whom to shoot from what a soldier knows: the attacker pose, the engagement range, the per-target
// evaluation (line of fire per body part, an ally-free spread cone, or a target hiding close behind cover),
// the best target, the sight line used as fire line, and the preview measures.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Logic::BK {

class CCombat;
class CPlayer;
class CWorldCharacter;
struct CKnowledgePlayer;

struct CAttackerPose : CPlayerPose {
  void InitFromPlayer(const CPlayer& player);
  void InitFromPose(const CPlayerPose& pose);
  int32_t side = 0;
  float range = 0.0f;
};

struct CTargetEvaluation {
  const CKnowledgePlayer* record = nullptr;
  float chance = -1.0f;
  bool inCover = false;
  bool partClear[4] = {false, false, false, false};
};

// Character id -> share of the sample rays that hit it.
using CHitTally = std::map<int32_t, float>;

// The pose a knowledge record remembers: its soldier standing where it was seen, in its stance.
CPlayerPose MakeRememberedPose(const CKnowledgePlayer& record);

float GetEngagementRange(const CPlayer& player);
CTargetEvaluation EvaluateTarget(const CAttackerPose& attacker, const CKnowledgePlayer& record,
                                 const CCombat& level, bool allowCover);
CTargetEvaluation SelectBestTarget(const CAttackerPose& attacker,
                                   const std::vector<CKnowledgePlayer>& records, const CCombat& level,
                                   bool allowCover);
bool IsCoverPeekExposed(const CAttackerPose& attacker, const CKnowledgePlayer& record);
bool IsAllyFreeAt(const CMatVector3& point, const CAttackerPose& attacker, const CCombat& level);
int32_t GetBestSightLine(const CAttackerPose& attacker, const CPlayerPose& target);
void SampleHitDistribution(int32_t line, const CPlayerPose& pose, CHitTally& tally,
                           const CWorldCharacter& character, int32_t fireMode, const CMatVector3& target,
                           uint16_t shapeGroup);
void CastTallyRay(CHitTally& tally, const CMatVector3& from, uint16_t shapeGroup, float length,
                  int32_t senderId, const CMatVector3& direction);
float GetEffectiveAccurateRange(const CWorldCharacter& character, const CPlayerPose& pose);
// Shots a fire mode fires at once: 1, Burst, Auto (1 when that value is 0 or less).
int32_t GetShotsOfFireMode(const CWorldCharacter& character, int32_t fireMode);

}  // namespace Logic::BK
