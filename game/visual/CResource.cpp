/*
 * Makes scene nodes for the parts of a template and controls how they are shown, moved, shaded and
 * added to render lists. CreatePart adds a node to its part and to m_allNodes, with an empty place
 * in m_prepared, and adds its material sets beside the static or animated node list; these lists
 * are walked by shared index and have to grow together. BuildShadowVolumes fills m_prepared, which
 * AddNodes then prefers for visible nodes without a pose. Visibility is a flag on each node, so
 * hidden parts stay alive.
 */
#include "game/visual/CResource.h"

#include <algorithm>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspLayerRecordArray.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnAnimatedMeshNode.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnShadowVolumeGenerator.h"
#include "engine/scene/CScnStaticMeshNode.h"
#include "game/visual/CResourceTemplate.h"

namespace Visual {

namespace {

// The layer records of a mesh node, whichever kind it is.
uint8_t SubMeshCountOf(CScnNode& node) {
  if (auto* s = dynamic_cast<CScnStaticMeshNode*>(&node)) return s->GetSubMeshCount();
  if (auto* a = dynamic_cast<CScnAnimatedMeshNode*>(&node)) return a->GetSubMeshCount();
  return 0;
}
const CDspLayerRecordArray* RecordsOf(CScnNode& node) {
  if (auto* s = dynamic_cast<CScnStaticMeshNode*>(&node)) return s->GetSubMeshParameters();
  if (auto* a = dynamic_cast<CScnAnimatedMeshNode*>(&node)) return a->GetSubMeshParameters();
  return nullptr;
}
void SetRecord(CScnNode& node, uint32_t i, const CDspLayerRecord& r) {
  if (auto* s = dynamic_cast<CScnStaticMeshNode*>(&node))
    s->SetSubMeshParameters(i, r);
  else if (auto* a = dynamic_cast<CScnAnimatedMeshNode*>(&node))
    a->SetSubMeshParameters(i, r);
}

// One sub-mesh record: present flag, then keyA, keyB, the first and the second four floats.
bool ReadSubMeshRecord(CBaseStreamIn& in, bool& present, CDspLayerRecord& r) {
  uint8_t flag = 0;
  if (!in.Read(&flag, 1)) return false;
  present = flag != 0;
  // An absent record is the flag byte alone, so nothing more may be read for it.
  if (!present) return true;
  int32_t a = -1, b = -1;
  in >> a >> b;
  for (float& f : r.transform) in >> f;
  for (float& f : r.secondTransform) in >> f;
  if (in.HasFailed()) return false;
  r.keyA = a;
  r.keyB = b;
  return true;
}

}  // namespace

CResource::CResource(CResourceTemplate* resourceTemplate, uint32_t ownerValue)
    : CTemplateInstance(resourceTemplate), m_ownerValue(ownerValue), m_resourceTemplate(resourceTemplate) {}

CResource::~CResource() {
  // A mesh node deletes the set it still holds, and the sets are ours.
  for (CScnAnimatedMeshNode* n : m_animatedNodes) n->SetMaterialSet(nullptr);
  for (CScnStaticMeshNode* n : m_staticNodes) n->SetMaterialSet(nullptr);
  for (auto* sets : {&m_animatedSets, &m_staticSets})
    for (CNodeMaterialSets& s : *sets) {
      delete s.modifier;
      delete s.defaults;
      delete s.override;
    }
  // The modifier materials belong to m_modifiers, so they are freed apart from the sets that point
  // to them.
  SetMaterialModifier(nullptr);
  ForEachNode([](CScnNode& n) { delete &n; });
  m_parts.clear();
  // With enable false this only frees the records and returns before it would touch the nodes,
  // which are gone by now.
  BuildShadowVolumes(false, 0, CDspLight(), 0.0f, 0.0f);
}

const std::vector<CResource::CPartNode>* CResource::FindPart(const std::string& part) const {
  const uint16_t index = m_resourceTemplate->FindPartIndex(part);
  if (index == CTemplate::kNoPart) return nullptr;
  // A part whose nodes were not made yet is answered like an unknown name. Entries of m_parts
  // appear with their first node, so a returned list is not empty.
  auto it = m_parts.find(index);
  return it == m_parts.end() ? nullptr : &it->second;
}

void CResource::SetPartVisible(const std::string& part, bool visible) {
  const std::vector<CPartNode>* nodes = FindPart(part);
  if (!nodes) return;
  for (const CPartNode& n : *nodes)
    n.node->SetFlags(visible ? n.node->GetFlags() & ~kScnNodeHidden : n.node->GetFlags() | kScnNodeHidden);
}

void CResource::ShowOnlyPart(const std::string& part) {
  const uint16_t index = m_resourceTemplate->FindPartIndex(part);
  for (const auto& [i, nodes] : m_parts)
    for (const CPartNode& n : nodes)
      n.node->SetFlags(i == index ? n.node->GetFlags() & ~kScnNodeHidden
                                  : n.node->GetFlags() | kScnNodeHidden);
}

void CResource::ActivatePart(const char* part) {
  for (const auto& [index, p] : m_resourceTemplate->GetParts())
    if (uint16_t(index) != CTemplate::kNoPart) CreatePart(uint16_t(index));
  SetPartVisible(part ? part : "", true);
}

void CResource::SetTransform(const CMatMatrix43& transform) {
  // Hidden nodes move too, so a part is in place when it is shown. Nodes made after this call are
  // not placed until the next one.
  for (const auto& [i, nodes] : m_parts)
    for (const CPartNode& n : nodes) n.node->SetTransform(transform * n.local, true);
}

void CResource::AddToRenderList(CScnList& list, bool /*reflectionPass*/, CDspContext* context) {
  AddNodes(list, context);
}

void CResource::AddShadowCasters(CScnList& list, bool /*reflectionPass*/) { AddNodes(list, nullptr); }

CScnStaticMeshNode* CResource::CreateStaticNode(CScnResource* resource) {
  return new CScnStaticMeshNode(resource);
}

CScnAnimatedMeshNode* CResource::CreateAnimatedNode(CScnResource* resource) {
  return new CScnAnimatedMeshNode(resource, CMatMatrix43());
}

void CResource::CreatePart(uint16_t part) {
  auto found = m_parts.find(part);
  // A part that already has nodes is left alone, so repeated calls neither duplicate nodes nor
  // hide shown ones.
  if (found != m_parts.end() && !found->second.empty()) return;
  std::vector<CScnResource*> resources;
  CMatMatrix43 local;
  m_resourceTemplate->GetPartResources(part, resources, local, m_ownerValue);
  for (CScnResource* r : resources) {
    if (!r) continue;
    CScnNode* node;
    if (r->GetSkeleton()) {
      CScnAnimatedMeshNode* a = CreateAnimatedNode(r);
      m_animatedNodes.push_back(a);
      // Pushed in step with m_animatedNodes, because ApplyMaterialSets pairs node i with set i.
      m_animatedSets.push_back({r, nullptr, nullptr, nullptr});
      node = a;
    } else {
      CScnStaticMeshNode* s = CreateStaticNode(r);
      m_staticNodes.push_back(s);
      m_staticSets.push_back({r, nullptr, nullptr, nullptr});
      node = s;
    }
    node->SetFlags(node->GetFlags() | kScnNodeHidden);
    m_parts[part].push_back({node, local});
    m_allNodes.push_back(node);
    // A null per node keeps m_prepared the same length as m_allNodes, which AddNodes and
    // BuildShadowVolumes index alike.
    m_prepared.push_back(nullptr);
  }
}

void CResource::AddNodes(CScnList& list, CDspContext* context) {
  for (size_t i = 0; i < m_allNodes.size(); ++i) {
    CScnNode* node = m_allNodes[i];
    // A prepared volume was built from the unposed vertices, so a node with a skeleton pose is
    // added as itself, and so is a hidden one.
    if (m_prepared[i] && !(node->GetFlags() & kScnNodeHidden) && !node->GetSkeletonPose())
      list.AddPreparedItem(*m_prepared[i]);
    else
      list.AddNode(node, context);
  }
}

void CResource::SetNodeFlags(uint32_t bits, bool set) {
  ForEachNode([&](CScnNode& n) { n.SetFlags(set ? n.GetFlags() | bits : n.GetFlags() & ~bits); });
}

int CResource::CountPartNodes(const std::string& part) const {
  const std::vector<CPartNode>* nodes = FindPart(part);
  return nodes ? int(nodes->size()) : 0;
}

CMatBox CResource::GetBounds() const {
  CMatBox box({-1, -1, -1}, {1, 1, 1});
  bool first = true;
  ForEachNode([&](CScnNode& n) {
    // The first box replaces the -1..1 default instead of extending it: boxes of 2..3 and 5..6
    // along an axis give 2..6, not -1..6. Hidden nodes count, and the nodes' transforms are not
    // applied here.
    if (first) {
      box = n.GetLocalBox();
      first = false;
    } else {
      box.Extend(n.GetLocalBox().min);
      box.Extend(n.GetLocalBox().max);
    }
  });
  return box;
}

void CResource::EnsureVariants(CNodeMaterialSets& sets) {
  const CDspMeshFile* file = sets.resource ? sets.resource->GetMeshFile() : nullptr;
  auto make = [&]() {
    return file ? new CDspMaterialOverrides(*file)
                : new CDspMaterialOverrides(std::span<CDspMaterial* const>());
  };
  // Each missing set is made on its own, so sets already handed to nodes are not replaced.
  if (!sets.modifier) sets.modifier = make();
  if (!sets.defaults) sets.defaults = make();
  if (!sets.override) sets.override = make();
}

void CResource::ApplyMaterialSets() {
  auto choose = [&](const CNodeMaterialSets& s) {
    // The override wins over the modifier: with both flags set (3) the override is used, and
    // clearing it brings the modifier back.
    if (m_materialFlags & kOverrideSelected) return s.override;
    if (m_materialFlags & kModifierSelected) return s.modifier;
    return s.defaults;
  };
  for (size_t i = 0; i < m_staticNodes.size(); ++i) m_staticNodes[i]->SetMaterialSet(choose(m_staticSets[i]));
  for (size_t i = 0; i < m_animatedNodes.size(); ++i)
    m_animatedNodes[i]->SetMaterialSet(choose(m_animatedSets[i]));
}

void CResource::UseMaterialModifier(bool on) {
  // Switching on applies the sets even when already selected, while switching off twice does
  // nothing. The modifier sets come from SetMaterialModifier or SetMaterialOverride; before either
  // has run the nodes receive null.
  if (!(m_materialFlags & kModifierSelected) && !on) return;
  m_materialFlags = on ? m_materialFlags | kModifierSelected : m_materialFlags & ~kModifierSelected;
  ApplyMaterialSets();
}

void CResource::SetMaterialOverride(CDspMaterial* material) {
  if (!material) {
    m_materialFlags &= ~kOverrideSelected;
    ApplyMaterialSets();
    return;
  }
  if (m_materialFlags & kOverrideSelected) return;
  m_materialFlags |= kOverrideSelected;
  for (auto* sets : {&m_animatedSets, &m_staticSets})
    for (CNodeMaterialSets& s : *sets) {
      // All three variants are made here, so clearing the override later finds a default set to
      // return to.
      EnsureVariants(s);
      s.override->SetAll(material);
    }
  ApplyMaterialSets();
}

void CResource::SetMaterialModifier(const CMtlMaterialModifierParams* params) {
  for (CMtlMaterialModifier* m : m_modifiers) delete m;
  m_modifiers.clear();
  if (!params) return;
  for (auto* sets : {&m_animatedSets, &m_staticSets})
    for (CNodeMaterialSets& s : *sets) {
      EnsureVariants(s);
      for (uint32_t i = 0; i < s.modifier->GetCount(); ++i) {
        // Each modifier wraps the default material of the same index, not the current modifier, so
        // repeated calls do not stack.
        auto* m = new CMtlMaterialModifier(s.defaults->Get(i), *params);
        m_modifiers.push_back(m);
        s.modifier->Set(i, m);
      }
    }
}

void CResource::BuildShadowVolumes(bool enable, uint8_t mask, const CDspLight& light, float extrusion,
                                   float bias) {
  // Old volumes go first, on a rebuild as well as on switching off; the slots are set to null
  // rather than erased to keep their index.
  for (CScnShadowVolumeRecord*& r : m_prepared) {
    if (!r) continue;
    delete r->mesh;
    delete r;
    r = nullptr;
  }
  if (!enable) return;
  for (size_t i = 0; i < m_allNodes.size(); ++i) {
    CScnNode* node = m_allNodes[i];
    CScnResource* resource = node->GetResource();
    CDspGeometryMesh* shadow = resource ? resource->GetShadowMeshes() : nullptr;
    const CDspMeshFile* file = resource ? resource->GetMeshFile() : nullptr;
    const CDspShadowEdgeList* edges = file ? file->GetShadowEdges() : nullptr;
    const CDspShadowTriangles* triangles = file ? file->GetShadowTriangles() : nullptr;
    if (!shadow || !edges || !triangles) continue;
    const size_t vertexCount = shadow->GetPositions().GetCount();
    if (vertexCount == 0 || vertexCount > CDspShadowVolumeMesh::kMaxVertices) continue;
    CDspSpotLight spot;
    spot.Set(light.color, light.position, CMatVector3(0, -1, 0), light.range, light.intensity, 6.2831855f,
             0.0f, 1.0f);
    // The light moves from world space into the node's: for an unrotated, unscaled node at (10, 0,
    // 0) a light at (12, 5, 0) becomes (2, 5, 0). The volume therefore fits only the node's
    // transform at this moment and has to be built again after a move.
    spot.position = node->GetTransform().InverseTransformPoint(spot.position);
    auto* mesh = new CDspShadowVolumeMesh(false);
    mesh->Build(spot, node->GetTransform(), shadow->GetPositions().GetData(), uint16_t(vertexCount),
                shadow->GetIndices().GetData(), uint32_t(shadow->GetIndices().GetCount()), *edges, *triangles,
                extrusion, bias, true, true);
    // A volume past the 16-bit index range builds empty: the node then draws itself.
    if (mesh->GetPositions().GetCount() == 0) {
      delete mesh;
      continue;
    }
    auto* record = new CScnShadowVolumeRecord;
    record->lightIndex = 0;
    record->mesh = mesh;
    record->nearClip = 0;
    record->mask = mask;
    m_prepared[i] = record;
  }
}

void CResource::ApplyBlendTree(const CAniBlendNode* root) {
  for (CScnAnimatedMeshNode* n : m_animatedNodes) {
    // Hidden nodes keep their last pose, so one shown later needs another call to follow the tree.
    if (n->GetFlags() & kScnNodeHidden) continue;
    CAniSkeletonPose& pose = n->GetPose();
    pose.SetBlendTree(root);
    pose.Evaluate();
    pose.BuildPalette();
  }
}

bool CResource::ReadState(CBaseStreamIn& in) {
  const std::vector<CPartNode>* defaults = FindPart("default");
  if (!defaults) return true;
  uint8_t count = 0;
  if (!in.Read(&count, 1)) return false;
  // A saved count of 2 with 3 nodes restores the first two and leaves the third as it is.
  const size_t n = std::min<size_t>(count, defaults->size());
  for (size_t k = 0; k < n; ++k) {
    CScnNode& node = *(*defaults)[k].node;
    uint8_t records = 0;
    if (!in.Read(&records, 1)) return false;
    const uint8_t subMeshes = SubMeshCountOf(node);
    // Records past the node's sub-meshes are read and dropped so the next node stays in step.
    for (uint32_t i = 0; i < records; ++i) {
      bool present = false;
      CDspLayerRecord r;
      if (!ReadSubMeshRecord(in, present, r)) return false;
      if (present && i < subMeshes) SetRecord(node, i, r);
    }
  }
  const std::vector<CPartNode>* damaged = FindPart("damaged");
  // Nodes are paired by position, which only makes sense when both parts have equally many.
  if (!damaged || damaged->size() != defaults->size()) return true;
  for (size_t k = 0; k < n; ++k) {
    CScnNode& from = *(*defaults)[k].node;
    CScnNode& to = *(*damaged)[k].node;
    const CDspLayerRecordArray* records = RecordsOf(from);
    if (!records) continue;
    // With 5 sub-meshes against 3, only records 0 to 2 are considered.
    const uint32_t limit = std::min(SubMeshCountOf(from), SubMeshCountOf(to));
    for (uint32_t i = 0; i < limit; ++i) {
      const CDspLayerRecord* r = records->Get(i);
      // A keyA of -1 is not copied, so the damaged node keeps its own record there.
      if (r && r->keyA != -1) SetRecord(to, i, *r);
    }
  }
  return true;
}

}  // namespace Visual
