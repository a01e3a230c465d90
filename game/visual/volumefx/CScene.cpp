#include "game/visual/volumefx/CScene.h"

#include <string>

#include "code_shared/base/CBaseStream.h"
#include "engine/scene/CScnList.h"
#include "platform/win32/WinMessageBox.h"

namespace Visual::VolumeFX {

namespace {
// The least a record takes: a template's name length, code, kind, count, mask and four counts; an
// instance's template name and name lengths, id, translation, rotation and size.
constexpr uint64_t kTemplateMinBytes = 4 + 2 + 1 + 2 + 4 + 16;
constexpr uint64_t kInstanceMinBytes = 4 + 4 + 4 + 12 + 36 + 12;
}  // namespace

CScene::CScene(CMaterialFactory* factory) : m_factory(factory) {}

CScene::~CScene() { Clear(); }

void CScene::Clear() {
  m_instances.clear();
  m_instancesById.clear();
  m_templates.clear();
  m_slicesBuilt = 0;
  m_refused = 0;
}

bool CScene::Read(CBaseStreamIn& in, uint32_t variant) {
  m_variant = variant;
  if (ReadContents(in)) return true;
  Clear();
  return false;
}

bool CScene::ReadContents(CBaseStreamIn& in) {
  uint32_t templates = 0, instances = 0;
  in >> templates >> instances;
  if (in.HasFailed() ||
      uint64_t(templates) * kTemplateMinBytes + uint64_t(instances) * kInstanceMinBytes > in.Remaining()) {
    in.MarkFailed();
    return false;
  }
  for (uint32_t i = 0; i < templates; ++i) {
    CRef<CTemplate> t = ReadTemplate(in);
    if (!t || !t->IsValid()) return false;
    if (t->IsRefused()) {
      // One line per section, not one per template: a hostile section holds thousands.
      if (m_refused++ == 0)
        Win32::OutputDebugStringA(("Volume effects: template \"" + t->GetName() + "\" of " +
                                   std::to_string(t->GetSliceCount()) + " slices and the later ones past " +
                                   std::to_string(kSliceBudget) + " slices in all are refused\n")
                                      .c_str());
      continue;
    }
    // A template past the 16-bit indices' reach builds nothing and costs nothing.
    if (t->GetSliceCount() <= CTemplate::kMaxSlices) m_slicesBuilt += t->GetSliceCount();
    AddTemplate(t);
  }
  for (uint32_t i = 0; i < instances; ++i) {
    CRef<CInstance> instance = ReadInstance(in);
    if (!instance || !instance->IsValid()) return false;
    AddInstance(instance);
  }
  return !in.HasFailed();
}

CRef<CTemplate> CScene::ReadTemplate(CBaseStreamIn& in) {
  return CRef<CTemplate>::Adopt(new CTemplate(in, m_factory, kSliceBudget - m_slicesBuilt));
}

CRef<CInstance> CScene::ReadInstance(CBaseStreamIn& in) {
  std::string name;
  in >> name;
  if (in.HasFailed()) return {};
  return CRef<CInstance>::Adopt(new CInstance(in, FindTemplate(name)));
}

CRef<CTemplate> CScene::FindTemplate(const std::string& name) const {
  const auto it = m_templates.find(name);
  return it == m_templates.end() ? CRef<CTemplate>() : it->second;
}

void CScene::AddTemplate(const CRef<CTemplate>& templ) {
  if (templ) m_templates[templ->GetName()] = templ;
}

void CScene::AddInstance(const CRef<CInstance>& instance) {
  if (!instance) return;
  m_instancesById[instance->GetId()] = instance;
  m_instances.push_back(instance);
}

CRef<CInstance> CScene::FindInstance(uint32_t id) const {
  const auto it = m_instancesById.find(id);
  return it == m_instancesById.end() ? CRef<CInstance>() : it->second;
}

void CScene::AddToRenderList(const CDspViewFrustum*, CScnList& list) {
  for (const CRef<CInstance>& instance : m_instances) {
    const CTemplate* t = instance->GetTemplate();
    // An instance whose template was never read is not drawn; a variant index beyond the mask's bits
    // shows nothing.
    if (!t || m_variant >= 32 || !(t->GetVariantMask() & (1u << m_variant))) continue;
    list.AddNode(instance.Get(), nullptr);
  }
}

}  // namespace Visual::VolumeFX
