// One use of a template in the world (an entity's mesh, a vehicle's body, a weapon's effect). The base
// keeps the template's instance count, which tells the template manager when assets are needed.
#pragma once

#include <string>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatBox.h"

class CDspContext;
class CScnList;
struct CMatMatrix43;

namespace Visual {

class CTemplate;
struct CEntityHit;

class CTemplateInstance : public CBaseSmallObject {
 public:
  // The template is borrowed; the first instance of a template tells its listener.
  explicit CTemplateInstance(CTemplate* t);
  // The last instance of a template tells its listener.
  ~CTemplateInstance() override;
  CTemplateInstance(const CTemplateInstance&) = delete;
  CTemplateInstance& operator=(const CTemplateInstance&) = delete;

  virtual void SetPartVisible(const std::string& part, bool visible) = 0;
  virtual void ShowOnlyPart(const std::string& part) = 0;
  // seconds: frame time.
  virtual void Update(float /*seconds*/) {}
  virtual void ActivatePart(const char* /*part*/) {}
  virtual void SetTransform(const CMatMatrix43& /*transform*/) {}
  virtual void AddToRenderList(CScnList& /*list*/, bool /*reflectionPass*/, CDspContext* /*context*/) {}
  virtual void AddShadowCasters(CScnList& /*list*/, bool /*reflectionPass*/) {}
  virtual void ReservedHook(void* /*argument*/) {}
  // What the mesh and effect kinds share, so that holders need not know which kind they hold.
  virtual void SetNodeFlags(uint32_t /*bits*/, bool /*set*/) {}
  // -1..1 for kinds without nodes.
  virtual CMatBox GetBounds() const { return CMatBox({-1, -1, -1}, {1, 1, 1}); }
  virtual void Play(bool /*loop*/) {}
  // Shows only the part named by the hit's state when the template has one; otherwise nothing changes.
  virtual void Hit(const CEntityHit& hit);

  CTemplate* GetTemplate() const { return m_template; }

 private:
  CTemplate* m_template;
};

}  // namespace Visual
