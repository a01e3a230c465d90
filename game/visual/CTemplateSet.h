// The five templates of one object kind (resource, animation, effect, physic, shadow resource), read as
// template ids and resolved through the template manager, and the factory of their instances.
#pragma once

#include <cstdint>

class CBaseStreamIn;

namespace Visual {

class CAnimation;
class CAnimationTemplate;
class CEffect;
class CEffectTemplate;
class CPhysic;
class CPhysicTemplate;
class CResource;
class CResourceTemplate;
class CTemplateInstance;
class CTemplateManager;

class CTemplateSet {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  using EffectMaker = CTemplateInstance* (*)(CEffectTemplate*, uint32_t);
  static void SetEffectMaker(EffectMaker maker);
  enum : int { kResourceId = 0, kAnimationId = 1, kEffectId = 2, kPhysicId = 3, kSecondResourceId = 4 };

  // Five 32-bit ids; -1 or an id the manager does not hold leaves that template null. False when the
  // record is cut short (every template is then null).
  bool Read(const CTemplateManager& templates, CBaseStreamIn& in);

  // Each answers null without its template; the caller owns what comes back.
  CResource* CreateResource(uint32_t ownerValue) const;
  CResource* CreateSecondResource(uint32_t ownerValue) const;
  CAnimation* CreateAnimation(uint32_t ownerValue) const;
  // Null also while no effect maker is set: effects need the effects bridge, which only the programs that
  // make it link.
  CTemplateInstance* CreateEffect(uint32_t ownerValue) const;
  CPhysic* CreatePhysic(uint32_t ownerValue) const;

  CResourceTemplate* GetResourceTemplate() const { return m_resource; }
  CEffectTemplate* GetEffectTemplate() const { return m_effect; }
  CAnimationTemplate* GetAnimationTemplate() const { return m_animation; }
  CPhysicTemplate* GetPhysicTemplate() const { return m_physic; }
  CResourceTemplate* GetSecondResourceTemplate() const { return m_secondResource; }
  uint32_t GetId(int which) const { return m_ids[which]; }

 private:
  CResourceTemplate* m_resource = nullptr;
  CEffectTemplate* m_effect = nullptr;
  CAnimationTemplate* m_animation = nullptr;
  CPhysicTemplate* m_physic = nullptr;
  CResourceTemplate* m_secondResource = nullptr;
  uint32_t m_ids[5] = {kNone, kNone, kNone, kNone, kNone};
};

}  // namespace Visual
