// The pieces the combat builders are made of: whom to crouch for, where a grenade may go and from where,
// whether its arc is free, whom to heal, the call for help, and the search and scoring of attack positions.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"
#include "game/logic/tactical/CPlacement.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Logic::BK {

class CBrain;
class CPlayer;
struct CKnowledgePlayer;
struct CTargetEvaluation;

// A place the soldier could attack from: the pose there (with the stance that scored best), the travel
// distance the move reads, the target chosen from there and the score (0 when it does not serve).
struct CAttackCandidate {
  CPlayerPose pose;
  float travelDistance = 0.0f;
  const CKnowledgePlayer* target = nullptr;
  float score = 0.0f;
};

// The {1.0, 0.6, 0.0, 0.1} weights of stances 0..3 in the attack-position score.
extern const float kAttackStanceWeights[4];
// Why an attack plan came out empty, as the decision log names it.
extern const char* const kAttackRefusedNoLine;
extern const char* const kAttackRefusedOutOfRange;

// The soldier's allies (same side, neither dying nor dead) strictly within the radius, in id order; the
// soldier itself only when asked for. Dying allies are kept when keepDying is set.
void CollectAllies(CBrain& brain, float radius, bool includeSelf, bool keepDying, std::vector<CPlayer*>& out);
// Keeps the allies whose bearing from the soldier lies within 60 degrees of the bearing away from the target.
void KeepAlliesBehind(const CMatVector3& soldier, const CMatVector3& target, std::vector<CPlayer*>& allies);
// Body part 1 when hittable, else 0, else 2, else 3.
int32_t ChooseBodyPart(const bool partClear[4]);

// The positions of the known hostile players, neither dying nor dead, that a grenade may be thrown at.
void CollectGrenadeTargets(CBrain& brain, std::vector<CMatVector3>& out);
// Within effective Strength plus Agility of the soldier, and no ally of it within 50 of the target.
bool IsInGrenadeRange(CBrain& brain, const CMatVector3& target);
// The soldier's position, then the points 10 and 20 from the target towards the soldier that lie on the
// mesh and that a navigation ray from the soldier reaches.
void CollectThrowSpots(CBrain& brain, const CMatVector3& target, std::vector<CMatVector3>& out);
// Eight rays of 70 from the throwing hand of a pose at the standing point facing the aim point, from 15 to
// 50 degrees off the vertical towards the aim point; any blocked ray spoils the arc.
bool IsThrowArcClear(const CMatVector3& aimPoint, const CMatVector3& standPoint, int32_t senderId);

// Whom the soldier heals: itself when injured, else a dying ally within the radius when there is one, else
// an ally below the health ratio, picked uniformly; -1 for nobody (or for itself while under fire).
int32_t ChooseHealPatient(CBrain& brain, float radius, float healthRatio);

// The call for help towards the point; nothing while the help timer runs. Sets the listeners' help timers
// even when nobody but the caller hears it.
CCommandList BuildCallHelp(CBrain& brain, const CMatVector3& point, int32_t kind);
// The call every listener's brain gets: the caller's allies within 200, the caller among them.
CSharedCommand MakeHelpCall(CBrain& brain, const CMatVector3& point, int32_t kind);

CAttackCandidate FindBestAttackPosition(CBrain& brain, const CPlacement& placement);
// Scores the point for every stance the soldier may take there and keeps the best. A caller that only wants
// a score of at least toBeat may get a lower one in place of the exact score of a point that cannot reach it.
CAttackCandidate ScoreAttackPosition(CBrain& brain, const CMatVector3& point, float travelDistance,
                                     float toBeat = -FLT_MAX);
// The target's proximity score times the hit chance; a hundredth of it for a target that can only be
// suppressed; 0 without a target.
float GetAttackTargetTerm(const CTargetEvaluation& choice);
float GetAttackStanceScore(CBrain& brain, int32_t stance, float travelTerm, float targetTerm);
// Up to five points across the way to the top threat, 10 apart, on the mesh, reachable by a straight
// navigation ray and closer to the soldier than the radius; each carries its straight distance.
void CollectFlankPoints(CBrain& brain, float radius, std::vector<CAttackCandidate>& out);

}  // namespace Logic::BK
