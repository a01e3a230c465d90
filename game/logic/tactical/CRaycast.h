// Line of sight and line of fire: typed physics ray casts that ignore the caster's own body, segment tests,
// sample lines beside the weapon, exposure of a target's zone points and the spread cone of a shot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/logic/tactical/CPlayerSelection.h"

namespace Logic::BK {

class CCombat;
class CPlayerControl;
class CPlayerPose;

class CRaycast {
 public:
  enum EType : int32_t {
    RAY_SEGMENT = 0,
    RAY_EYES = 1,
    RAY_FRIENDLY_FIRE = 2,
    RAY_FIRE = 3,
    RAY_EVALUATE = 4,
    RAY_SAMPLE_LINE = 5,
    RAY_HEAD_TOP = 6,
    RAY_KIND_COUNT = 7,
  };
  static constexpr int32_t kSenderNone = 11;
  static constexpr int32_t kSenderSoldier = 3;

  struct CSender {
    int32_t id = -1;
    int32_t kind = kSenderNone;
  };

  // Rejects hits on the sender's own bodies.
  class CFilter : public CPskRayFilter {
   public:
    bool Accept(uint16_t group, int32_t userId) override;
    ~CFilter() override = default;
    CSender m_sender;
  };

  static uint32_t GetGroupMask(int32_t kind);
  static uint32_t GetPassThroughMask(int32_t kind);

  // An unknown kind or no physics answers no hit.
  static CPskRaycastHit TypedRaycast(int32_t kind, int32_t senderId, int32_t senderKind,
                                     const CMatVector3& from, const CMatVector3& direction, float length);
  // The object id of the body hit (shape groups 2 and 3), else -1; the zone is the id word's high byte.
  static int32_t GetHitObjectId(const CPskRaycastHit& hit);
  static int32_t GetHitZone(const CPskRaycastHit& hit);

  static bool IsBlocked(const CMatVector3& to, const CMatVector3& from, int32_t kind, int32_t senderId,
                        int32_t senderKind);
  static bool RaycastSegment(const CMatVector3& from, const CMatVector3& to, int32_t kind,
                             CMatVector3& outPoint, int32_t& outObjectId, int32_t senderId,
                             int32_t senderKind);
  static bool RaycastSegmentPoint(const CMatVector3& from, const CMatVector3& to, int32_t kind,
                                  CMatVector3& outPoint, int32_t senderId, int32_t senderKind);
  static bool IsLineFree(const CMatVector3& to, int32_t kind, const CMatVector3& from, int32_t expectedId,
                         int32_t senderId, int32_t senderKind);
  static bool HitsAlly(const CMatVector3& to, const CMatVector3& from, const CCombat& level, int32_t side,
                       int32_t senderId, int32_t senderKind);

  // Casts so far, by form (tests and benchmarks read them).
  static uint64_t GetPlainCasts() { return s_plainCasts; }
  static uint64_t GetFilteredCasts() { return s_filteredCasts; }

 private:
  static inline uint64_t s_plainCasts = 0;
  static inline uint64_t s_filteredCasts = 0;
};

// While one stands on the calling thread, EvaluateLineOfFire casts each of a shooter's sample lines once:
// a target choice asks for the same lines for every target and body part, and the world stands still
// meanwhile. Scopes nest; the innermost one is used.
class CSampleLineMemo {
 public:
  CSampleLineMemo();
  ~CSampleLineMemo();
  CSampleLineMemo(const CSampleLineMemo&) = delete;
  CSampleLineMemo& operator=(const CSampleLineMemo&) = delete;

  static CSampleLineMemo* Current();
  // Whether the shooter's sample line from p (on the body) to q (at the muzzle) is free both ways.
  bool IsUsable(int32_t kind, int32_t shooterId, const CMatVector3& q, const CMatVector3& p);

 private:
  struct SEntry {
    int32_t kind, shooterId;
    CMatVector3 q, p;
    bool usable;
  };
  std::vector<SEntry> m_entries;
  CSampleLineMemo* m_outer;
};

// One traced segment of the planning preview that hit something.
struct CLineOfFireTrace {
  CMatVector3 hitPoint;
  CMatVector3 origin;
  int32_t line = 0;
  bool hitTarget = false;
};

bool IsLineOfSightClear(const CMatVector3& to, const CMatVector3& from, int32_t kind, int32_t senderId,
                        int32_t senderKind);
bool IsSampleLineClear(const CPlayerPose& pose, int32_t kind, int32_t line);
int32_t GetVisibleFraction(int32_t kind, const CMatVector3& from, const CPlayerPose& target, int32_t zone,
                           float& outFraction, CMatVector3& outMeanPoint, int32_t senderId,
                           int32_t senderKind);
int32_t EvaluateLineOfFire(int32_t kind, const CPlayerPose& shooter, const CPlayerPose& target, int32_t zone,
                           float& outFraction, CMatVector3& outPoint, int32_t& outLine);
int32_t EvaluateExposure(const CMatVector3& from, CMatVector3& outPoint, const CMatVector3& reference,
                         const CPlayerPose& target, float& outFraction, int32_t senderId, int32_t senderKind);
int32_t TraceLineOfFire(const CPlayerPose& shooter, const CPlayerPose& target, int32_t zone,
                        std::vector<CLineOfFireTrace>& out);

void SampleSpreadCone(const CMatVector3& target, std::vector<CMatVector3>& out, const CMatVector3& muzzle,
                      float halfAngle);
int32_t EvaluateSpreadClearance(const CPlayerPose& shooter, const CMatVector3& target, const CCombat& level,
                                float& outFraction);

bool ContainsId(const std::vector<int32_t>& list, int32_t id);

}  // namespace Logic::BK
