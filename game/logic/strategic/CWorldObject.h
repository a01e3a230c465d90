// Something that stands on the world map (location, squad, mercenary, battle): its kind, id, owning side,
// position, and whether and when the player's side has noticed it; plus what one object notices around it.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CWorldEventLog;
class CWorldObject;

enum EWorldObjectKind : int32_t {
  WOBJ_LOCATION = 0,
  WOBJ_MERCENARY = 1,
  WOBJ_PLAYER_SQUAD = 2,
  WOBJ_NPC_SQUAD = 3,
  WOBJ_BATTLE = 4,
};

struct SPercept {
  int32_t kind = 0;
  int32_t id = 0;
  float distance = 0.0f;
  uint32_t firstTime = 0;
  uint32_t lastTime = 0;
  bool operator==(const SPercept&) const = default;
};

// What one location or squad currently notices: objects closer than its radius plus their visibility.
class CWorldPerception : public CFileObject {
 public:
  explicit CWorldPerception(float radius = 0.0f)
      : CFileObject(kTagWorldPerception, GetFileObjectVersion(kTagWorldPerception)), radius(radius) {}

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // self notices other when their distance is below radius + other's visibility.
  void Perceive(const CWorldObject& self, CWorldObject& other, uint32_t now);

  float radius;
  std::vector<SPercept> percepts;
};

class CWorldObject : public CFileObject {
 public:
  // Kind and id are the owner's to save: it creates the object before loading it.
  CWorldObject(int32_t kind, int32_t id, CWorldEventLog* eventLog)
      : CFileObject(kTagWorldObject, GetFileObjectVersion(kTagWorldObject)),
        kind(kind),
        id(id),
        eventLog(eventLog) {}

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  ~CWorldObject() override = default;
  virtual void SetPosition(float x, float y) { position = {x, y}; }
  virtual float DistanceTo(float x, float y) const;
  virtual bool IsActive() const { return true; }
  virtual CWorldPerception* GetPerception() { return nullptr; }
  virtual const CWorldPerception* GetPerception() const { return nullptr; }

  int32_t kind;
  int32_t id;
  CWorldEventLog* eventLog;
  int32_t side = 0;
  CMatVector2 position{0.0f, 0.0f};
  float visibility = 0.0f;
  bool known = false;
  uint32_t firstSeen = 0;
  uint32_t lastSeen = 0;
};

// The distance between two objects as each measures it: for points their distance, with a location the
// distance to its nearest area.
float DistanceBetween(const CWorldObject& a, const CWorldObject& b);

}  // namespace Logic::BK
