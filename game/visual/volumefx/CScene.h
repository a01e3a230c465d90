// A level's volume effects: the named templates and the placed instances read from the level, added to
// the render list each frame when their template shows in the level's day/night variant.
//
// Section (the stream's byte order): u32 template count; u32 instance count; the template records; the
// instance records, each after its template's name (see CTemplate and CInstance).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/visual/volumefx/CInstance.h"
#include "game/visual/volumefx/CRef.h"
#include "game/visual/volumefx/CTemplate.h"

class CBaseStreamIn;
class CScnList;
struct CDspViewFrustum;

namespace Visual::VolumeFX {

class CMaterialFactory;

class CScene {
 public:
  // The slices the templates of one section may build in all: about 6 MiB of geometry at 96 bytes a
  // view-facing slice. A box shows no more than a few hundred slices apart, so this is room for any
  // level, while a section of maximal records (10,922 slices in 34 bytes each) no longer costs a
  // gigabyte per hundred kilobytes.
  static constexpr uint32_t kSliceBudget = 65536;

  // factory: the visual system's, borrowed.
  explicit CScene(CMaterialFactory* factory);
  virtual ~CScene();
  CScene(const CScene&) = delete;
  CScene& operator=(const CScene&) = delete;

  // variant: the level's day/night variant, 0 to 7. False, with the scene empty, when the section is cut
  // short, a count passes the bytes left or a value is not finite. Templates past the slice budget are
  // refused one by one with a log line, and instances on them are not drawn.
  bool Read(CBaseStreamIn& in, uint32_t variant);
  virtual bool ReadContents(CBaseStreamIn& in);
  virtual CRef<CTemplate> ReadTemplate(CBaseStreamIn& in);
  virtual CRef<CInstance> ReadInstance(CBaseStreamIn& in);

  CRef<CTemplate> FindTemplate(const std::string& name) const;
  // A template of the same name is replaced (instances already on it keep it).
  void AddTemplate(const CRef<CTemplate>& templ);
  // Appended to the instances; found by its id until another instance takes the id.
  void AddInstance(const CRef<CInstance>& instance);
  CRef<CInstance> FindInstance(uint32_t id) const;
  // The instances with a template that shows in the variant. The camera is not used.
  void AddToRenderList(const CDspViewFrustum* camera, CScnList& list);
  // The per-frame hook; volumes have nothing to advance.
  void Update(float) {}
  void Clear();

  const std::vector<CRef<CInstance>>& GetInstances() const { return m_instances; }
  size_t GetTemplateCount() const { return m_templates.size(); }
  uint32_t GetVariant() const { return m_variant; }
  // Slices the templates read so far have built, and how many templates the budget refused.
  uint32_t GetSlicesBuilt() const { return m_slicesBuilt; }
  uint32_t GetRefusedCount() const { return m_refused; }

 private:
  CMaterialFactory* m_factory;
  std::map<std::string, CRef<CTemplate>> m_templates;
  std::map<uint32_t, CRef<CInstance>> m_instancesById;
  std::vector<CRef<CInstance>> m_instances;
  uint32_t m_variant = 0;
  uint32_t m_slicesBuilt = 0;
  uint32_t m_refused = 0;
};

}  // namespace Visual::VolumeFX
