// Every object of a running level that is neither a soldier nor a vehicle: doors, containers, ladders,
// activators, explosives spots, and the mines, grenades, missiles, blasts, smoke and impacts of play.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPerceptionAttractor.h"

namespace Navigation {
struct CNavFootprintObject;
}

class CPskActor;
class CPskActorLayout;

namespace Logic {
class CObject;
}

namespace Logic::BK {

class CCombat;

enum ECombatItemKind : int32_t {
  ITEMKIND_BULLET_IMPACT = 0,
  ITEMKIND_CONTAINER = 1,
  ITEMKIND_EMISSION = 2,
  ITEMKIND_EMISSION_GAS = 3,
  ITEMKIND_SMOKE_PLUME = 4,
  ITEMKIND_EXPLOSION = 5,
  ITEMKIND_GRENADE = 6,
  ITEMKIND_MINE = 7,
  ITEMKIND_MISSILE = 8,
  ITEMKIND_DOOR = 9,
  ITEMKIND_LADDER = 10,
  ITEMKIND_EXPLOSIVES_SPOT = 11,
  ITEMKIND_ACTIVATOR = 12,
  ITEMKIND_COUNT = 13,  // also "every kind" in the level's queries
};

struct CCombatItemAccessPoint {
  CMatVector3 position;
  CMatVector3 facing;
};

// One movement of a door's part: the turn about the part's axes (radians), the slide, the openness it ends
// at and how long it takes. The default record is no movement at all.
struct CDoorTransition {
  float rotation[3] = {0.0f, 0.0f, 0.0f};
  CMatVector3 offset;
  float targetOpenness = 0.0f;
  float duration = 0.0f;
};

class CItemDescription;

// The ids of the level objects a placed marker is linked with (its second id list).
const std::vector<uint32_t>* GetLinkedObjectIds(const Logic::CObject* object);

class CCombatItem : public CPerceptionAttractor {
 public:
  // Takes the level's next item id. Entering the item into the level is the factory's
  // (CCombat::AddCombatItem).
  CCombatItem(CCombat& level, int32_t kind, const CMatVector3& position, const Logic::CObject* layout,
              int32_t ownerId, int32_t ownerSide, float camouflage, float parameter);
  virtual ~CCombatItem();
  CCombatItem(const CCombatItem&) = delete;
  CCombatItem& operator=(const CCombatItem&) = delete;

  // False removes the item.
  virtual bool Update(float dt);
  virtual int32_t GetLinkedId() { return 0; }
  virtual void GetTransition(CDoorTransition& out, int32_t from, int32_t to, int32_t argument);
  virtual void SetState(int32_t state, int32_t argument);
  // The hinge angle (degrees) of each of the layout's moving parts, as the presentation measures them.
  virtual void UpdateFromBodies(const std::vector<float>&) {}
  virtual void GetAccessPoints(std::vector<CCombatItemAccessPoint>&) {}
  virtual int32_t GetDifficulty() { return -1; }
  virtual void SetDifficulty(int32_t) {}
  virtual void SetMode(int32_t) {}

  // Creates the body from the kind's layout (when there is one) and tells the listeners.
  void Spawn();
  // The body's position when there is a body, else the item's own.
  CMatVector3 GetPosition() const;
  // The body's pose when there is a body, else the item's own.
  CMatMatrix43 GetPose() const;
  CMatVector3 GetAimPoint() const;
  // Given to the body as a force when it is created; a body that exists takes it as its velocity at once.
  void SetLaunchVector(const CMatVector3& vector);
  const CMatVector3& GetLaunchVector() const { return m_launchVector; }
  // The free distance around the item in 8 directions 45 degrees apart, starting along +Z, from 3 above it.
  void SampleSurroundings(float maxDistance, float out[8]) const;
  // The layout's footprint as the navigation mesh tests it; false without a layout.
  bool GetFootprint(Navigation::CNavFootprintObject& out) const;
  // Sets (on) or clears a polygon flag on the navigation polygons under the layout's footprint.
  void ChangeFootprintFlags(uint16_t flags, bool on) const;
  CPskActor* GetBody() const { return m_body; }

  int32_t GetId() const { return m_id; }
  int32_t GetKind() const { return m_kind; }
  int32_t GetState() const { return m_state; }
  int32_t GetOwnerId() const { return m_ownerId; }
  int32_t GetOwnerSide() const { return m_ownerSide; }
  const Logic::CObject* GetLayout() const { return m_layout; }
  bool IsSpawned() const { return m_spawned; }
  float GetParameter() const { return m_parameter; }
  int32_t GetEffectId() const { return m_effectId; }
  const CMatVector3& GetEffectVector() const { return m_effectVector; }
  // The item's own pose (its body's, once it has one, is the body's).
  const CMatMatrix43& GetItemPose() const { return m_pose; }
  CCombat& GetLevel() const { return m_level; }
  float GetCamouflage() const { return camouflage; }

 protected:
  int32_t m_id;
  int32_t m_kind;
  int32_t m_ownerSide;
  int32_t m_ownerId;
  CPskActorLayout* m_resource;
  CCombat& m_level;
  CMatMatrix43 m_pose;
  bool m_spawned = false;
  float m_parameter;
  CMatVector3 m_launchVector;
  CPskActor* m_body = nullptr;
  int32_t m_effectId = -1;
  CMatVector3 m_effectVector;
  const Logic::CObject* m_layout;
  int32_t m_state;
};

// The item of that id when it is an item (kind 3) of that itemKind, else null.
const CItemDescription* FindItemOfItemKind(const CCombat& level, int32_t itemId, int32_t itemKind);

}  // namespace Logic::BK
