// Owns every template of a game configuration's template package, finds them by kind and id, and keeps
// each template Idle, Pending (it has instances, its assets are not all there) or Resolved.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "game/visual/CTemplateListener.h"

class CBaseProgress;
class CBaseStreamIn;
class CPskMain;

namespace Visual {

class CAnimationTemplate;
class CAssetManager;
class CEffectTemplate;
class CPhysicTemplate;
class CResourceTemplate;
class CTemplate;

class CTemplateManager : public CTemplateListener {
 public:
  // Progress labels by kind byte; a kind above 4 counts as "Unknown".
  static const char* KindLabel(uint8_t kind);

  // keepAll: ReleaseUnused does nothing. physics: what physic templates build their layouts with.
  CTemplateManager(bool keepAll, CPskMain* physics);
  ~CTemplateManager() override;
  CTemplateManager(const CTemplateManager&) = delete;
  CTemplateManager& operator=(const CTemplateManager&) = delete;

  void OnFirstInstance(CTemplate* t) override;
  void OnLastInstance(CTemplate* t) override;

  // Reads a whole package. At the first read that fails it stops: the templates read in full stay, the
  // one being read is dropped, and the answer is false.
  bool LoadTemplates(CBaseStreamIn& in, CBaseProgress& progress);
  // One record after its group header; false when it did not read in full.
  bool ReadTemplate(CBaseStreamIn& in, uint8_t kind);

  CResourceTemplate* GetResourceTemplate(uint32_t id) const { return Find(m_resourceTemplates, id); }
  CAnimationTemplate* GetAnimationTemplate(uint32_t id) const { return Find(m_animationTemplates, id); }
  CPhysicTemplate* GetPhysicTemplate(uint32_t id) const { return Find(m_physicTemplates, id); }
  CEffectTemplate* GetEffectTemplate(uint32_t id) const { return Find(m_effectTemplates, id); }

  // Resolves every pending template; those with all assets present move to the resolved list.
  void ResolvePending(CAssetManager& assets);
  // Unless keep-all is set, every template without instances gives its assets back and goes Idle: the
  // pending and resolved ones, and Idle ones that still hold what they got while pending.
  void ReleaseUnused(CAssetManager& assets);

  const std::list<CTemplate*>& GetAllTemplates() const { return m_allTemplates; }
  const std::list<CTemplate*>& GetPending() const { return m_pending; }
  const std::list<CTemplate*>& GetResolved() const { return m_resolved; }
  bool IsKeepAll() const { return m_keepAll; }

 private:
  template <typename T>
  static T* Find(const std::map<uint32_t, T*>& map, uint32_t id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  }
  static bool Contains(const std::list<CTemplate*>& list, const CTemplate* t);

  std::list<CTemplate*> m_allTemplates;
  std::list<CTemplate*> m_pending;
  std::list<CTemplate*> m_resolved;
  std::map<uint32_t, CResourceTemplate*> m_resourceTemplates;
  std::map<uint32_t, CAnimationTemplate*> m_animationTemplates;
  std::map<uint32_t, CPhysicTemplate*> m_physicTemplates;
  std::map<uint32_t, CEffectTemplate*> m_effectTemplates;
  bool m_keepAll;
  CPskMain* m_physics;
};

}  // namespace Visual
