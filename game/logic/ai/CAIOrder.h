// The order an AI soldier is spawned with (what to attack, hold, follow or do as a civilian), the path it
// holds once its brain is set up, and the call for help that soldiers pass to each other.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic {
class CPath;
}

namespace Logic::BK {

enum EAIOrderKind : int32_t {
  AIORDER_ATTACK_LOCATION = 0,
  AIORDER_HOLD_LOCATION = 1,
  AIORDER_FOLLOW_SQUAD = 4,
  AIORDER_LOCATION_CIVILIANS = 5,
  AIORDER_CIVILIAN = 6,
  AIORDER_CIVILIAN_WOMAN = 7,
  AIORDER_DEFAULT = 8,
};

class CPathGroup;

// A world object an order refers to: a world squad or a location.
struct CAIOrderRef {
  int32_t id = -1;
  CMatVector3 position;
  void* object = nullptr;
};

// A world object whose soldiers the AI soldier is told about, and for how many more seconds.
struct CRevealEntry {
  int32_t worldObjectId = -1;
  float seconds = 0.0f;
};

// Kind 8 (no brain) and no targets when new. The kind is the brain type. The first target is the world squad
// or location the soldier came from (for a soldier of the player's side: its squad index), the second the
// path object whose paths it takes (its id is the order's path id).
struct CAIOrder {
  int32_t kind = AIORDER_DEFAULT;
  CAIOrderRef first;
  CAIOrderRef second;
  std::vector<CRevealEntry> reveal;
  std::vector<CMatVector3> points;
  std::vector<CMatVector3> secondPoints;

  int32_t GetBrainType() const { return kind; }
  int32_t GetSquadIndex() const { return first.id; }
};

inline CAIOrderRef InitAIOrderRef(int32_t id) {
  CAIOrderRef target;
  target.id = id;
  return target;
}

// The path a soldier holds: its category as kind (3 none), its post, the group it holds or (an attacker) the
// group it attacks, and the route when the path is one. The group and route are not owned. The ids say
// where the held path sits, for savegames.
struct CAIOrderTarget {
  int32_t kind = 3;
  CMatVector3 post;
  float yaw = 0.0f;
  CPathGroup* group = nullptr;
  const Logic::CPath* route = nullptr;
  int32_t routeGroupId = -1;
  int32_t routeIndex = -1;
  int32_t slot = -1;
};

// A call for help: who called and how (kind 0..2, 3 none), where the caller stood, where help is wanted, and
// the soldiers that heard it.
struct CSharedCommand {
  int32_t callerId = -1;
  int32_t kind = 3;
  CMatVector3 callerPosition;
  CMatVector3 targetPosition;
  std::vector<int32_t> heard;
};

}  // namespace Logic::BK
