// One placed object of a level as the renderer sees it: its template instances, its placement, its flags
// and a queue of actions that turn and move it over time. Shared by reference count.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "code_shared/base/CBaseReferenceable.h"
#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatMatrix43.h"
#include "game/visual/CEntityMotion.h"

class CDspContext;
class CScnList;

namespace Visual {

class CEntityAction;
struct CEntityHit;
class CTemplateInstance;

class CEntity : public CBaseSmallObject, public CBaseReferenceable {
 public:
  enum : uint16_t {
    kReady = 0x1,
    kHidden = 0x2,
    kChangeable = 0x4,
    kRemove = 0x8,
    kInTrie = 0x10,
    kVisible = 0x20,
    kMoving = 0x40,
    kMoved = 0x80,
    kSearchWholeTrie = 0x100,
  };
  enum : uint8_t {
    kRenderReflection = 0x1,
    kRenderWithContext = 0x4,
    kRenderShadowHidden = 0x8,
    kRenderBehindTranslucent = 0x10,
    kRenderNotBlended = 0x20,
  };

  // ownerValue: handed to every instance; it picks among a part's alternative resources.
  CEntity(bool changeable, const CMatMatrix43& transform, uint32_t id, uint32_t ownerValue);
  // Deletes every instance, then every queued action.
  ~CEntity() override;

  // seconds: frame time. False once the entity is to be removed.
  virtual bool Update(float seconds);
  // Nothing while hidden, nor in the reflection pass without the reflection bit.
  virtual void AddToRenderList(CScnList& list, bool reflection, CDspContext* context);
  virtual void AddShadowCasters(CScnList& list, bool reflection);
  virtual void OnReady() = 0;
  virtual void UpdateWorldBounds() {}

  void ShowOnlyPart(const std::string& part);
  // Hands the record, unchanged, to every instance.
  void Hit(const CEntityHit& hit);
  // The entity owns the action.
  void PushAction(CEntityAction* action);
  void ClearActions();

  uint32_t GetId() const { return m_id; }
  uint32_t GetOwnerValue() const { return m_ownerValue; }
  uint16_t GetFlags() const { return m_flags; }
  void SetFlags(uint16_t flags) { m_flags = flags; }
  void SetFlag(uint16_t bits, bool on) { m_flags = on ? m_flags | bits : m_flags & ~bits; }
  uint8_t GetRenderFlags() const { return m_renderFlags; }
  void SetRenderFlags(uint8_t flags) { m_renderFlags = flags; }
  const CMatMatrix43& GetTransform() const { return m_transform; }
  const CEntityMotion& GetOffset() const { return m_offset; }
  const std::vector<CTemplateInstance*>& GetInstances() const { return m_instances; }
  size_t GetActionCount() const { return m_actions.size(); }

 protected:
  std::vector<CTemplateInstance*> m_instances;
  std::deque<CEntityAction*> m_actions;
  uint32_t m_ownerValue;
  CMatMatrix43 m_transform;
  uint32_t m_id;
  uint16_t m_flags;
  uint8_t m_renderFlags = 0;
  CEntityMotion m_offset;
};

}  // namespace Visual
