/*
 * Loads the static decals of one level variant and answers box queries over them. Load reads
 * materials, templates and decals in that order, because a decal looks up its template by id while
 * it is being read. BuildTrie has to run after the decal list is filled, since the trie works on
 * pointers to the same decals. The manager owns decals and templates, and queries share two
 * scratch vectors, so two queries must not overlap.
 */
#include "game/visual/terrain/CDecalManager.h"

#include <algorithm>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspTexture.h"
#include "game/visual/terrain/CGroundMaterials.h"

namespace PatchGround {

CDecalManager::CDecalManager(CWorld* world, CBaseStreamIn& in, uint32_t variant) : m_world(world) {
  // Variant 3 gives mask 8: a decal with mask 10 stays, one with mask 5 goes. Shifting by 32 or
  // more is undefined in C++, so such a variant gets mask 0, which keeps no decal.
  m_valid = Load(in, variant < 32 ? 1u << variant : 0u);
  BuildTrie();
}

CDecalManager::~CDecalManager() { Clear(); }

void CDecalManager::Clear() {
  // Trie, decals, templates: each is freed before the objects it points to.
  delete m_trie;
  m_trie = nullptr;
  m_materials.clear();
  for (CDecal* d : m_decals) delete d;
  m_decals.clear();
  for (auto& [id, t] : m_templates) delete t;
  m_templates.clear();
}

bool CDecalManager::Load(CBaseStreamIn& in, uint32_t variantMask) {
  Clear();
  in >> m_keptA >> m_keptB;
  uint16_t materials = 0;
  in >> materials;
  // A material is an id and two strings at the least.
  if (in.HasFailed() || uint64_t(materials) * 12 > in.Remaining()) return false;
  for (uint32_t i = 0; i < materials; ++i) {
    uint32_t id = 0;
    std::string colour, normal;
    in >> id >> colour >> normal;
    if (in.HasFailed()) return false;
    CDecalMaterial& entry = m_materials[id];
    entry.colourName = colour;
    entry.normalName = normal;
    entry.colour = LoadTerrainTexture(colour);
    entry.normal = LoadTerrainTexture(normal);
  }
  uint16_t templates = 0;
  in >> templates;
  // Id, kind, material, six floats and the normal flag.
  if (in.HasFailed() || uint64_t(templates) * 32 > in.Remaining()) return false;
  for (uint32_t i = 0; i < templates; ++i) {
    uint16_t id = 0;
    in >> id;
    CDecalTemplate* t = CreateTemplate(in);
    if (t == nullptr) return false;
    // The last template of a repeated id wins. No decal has been read yet, so none can point to
    // the one freed here.
    auto [it, added] = m_templates.emplace(id, t);
    if (!added) {
      delete it->second;
      it->second = t;
    }
  }
  uint16_t decals = 0;
  in >> decals;
  // Template id, variant mask and a version-9 record.
  if (in.HasFailed() || uint64_t(decals) * 54 > in.Remaining()) return false;
  m_decals.reserve(decals);
  for (uint32_t i = 0; i < decals; ++i) {
    CDecal* d = CreateDecal(in);
    if (in.HasFailed()) {
      delete d;
      return false;
    }
    if (d == nullptr) continue;
    if (!d->IsValid()) {
      delete d;
      return false;
    }
    if ((d->GetVariantMask() & variantMask) == 0) {
      delete d;
      continue;
    }
    // Counts kept decals only, so the index equals the position in m_decals and Query can sort by
    // it.
    d->m_listIndex = uint32_t(m_decals.size());
    m_decals.push_back(d);
  }
  return true;
}

CDecal* CDecalManager::CreateDecal(CBaseStreamIn& in) {
  uint16_t id = 0;
  in >> id;
  const auto it = m_templates.find(id);
  CDecal* d = new CDecal(it != m_templates.end() ? it->second : nullptr, in);
  // Only a complete record with an unknown template gives null; a broken one is returned invalid,
  // so Load can tell skipping from failing.
  if (d->IsValid() && d->GetTemplate() == nullptr) {
    delete d;
    return nullptr;
  }
  return d;
}

CDecalTemplate* CDecalManager::CreateTemplate(CBaseStreamIn& in) {
  auto* t = new CDecalTemplate(this);
  if (!t->Read(in, 4)) {
    delete t;
    return nullptr;
  }
  return t;
}

void CDecalManager::BuildTrie() {
  delete m_trie;
  m_trie = nullptr;
  if (m_decals.empty()) return;
  const std::vector<CDecal*> objects(m_decals);
  m_trie = new Trie(objects, CGeoTrieParams{6, CMatVector3(100.0f, 0.0f, 100.0f)});
}

void CDecalManager::Query(const CMatBox& box, std::vector<CDecal*>& out) {
  if (m_trie == nullptr) {
    for (CDecal* d : m_decals)
      if (d->GetWorldBox().Classify(box) != kMatOutside) out.push_back(d);
    return;
  }
  m_found.clear();
  m_stack.clear();
  m_stack.push_back(m_trie->GetRoot());
  while (!m_stack.empty()) {
    Node* node = m_stack.back();
    m_stack.pop_back();
    // A cell outside the box drops its whole subtree, as its children are never pushed.
    if (node->bounds.Classify(box) == kMatOutside) continue;
    for (CDecal* d : node->objects)
      if (d->GetWorldBox().Classify(box) != kMatOutside) m_found.push_back(d);
    for (auto* child : node->children) m_stack.push_back(child);
  }
  // A decal kept in several cells is found in each: once each, in list order.
  std::sort(m_found.begin(), m_found.end(),
            [](const CDecal* a, const CDecal* b) { return a->m_listIndex < b->m_listIndex; });
  m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
  out.insert(out.end(), m_found.begin(), m_found.end());
}

const CDecalMaterial* CDecalManager::FindMaterial(uint32_t id) const {
  const auto it = m_materials.find(id);
  return it != m_materials.end() ? &it->second : nullptr;
}

}  // namespace PatchGround
