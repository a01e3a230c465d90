/*
 * Keeps a level's entities by id and in sets: pending until they activate, then changeable, in the
 * trie, or plain. Update works in a fixed order: activate and sort, rebuild the trie if needed and
 * allowed, find what each camera sees, update the changeable entities, drop the finished ones, and
 * publish the visible lists that AddToRenderList reads. The scene takes its reference when an
 * entity enters the pending set and gives it back on removal or destruction; the id map and the
 * lists hold plain pointers.
 */
#include "game/visual/CEntityScene.h"

#include <algorithm>

#include "engine/display/CDspLight.h"

namespace Visual {

namespace {

const CMatVector3 kMinChildExtent(30.0f, 50.0f, 30.0f);

void Erase(std::vector<CStaticEntity*>& list, const CStaticEntity* e) {
  list.erase(std::remove(list.begin(), list.end(), e), list.end());
}

}  // namespace

CEntityScene::CEntityScene() = default;

CEntityScene::~CEntityScene() {
  // The sets are walked and not m_byId, since an entity whose id was taken over by a later one is
  // missing from the map but still holds a reference.
  for (auto* set : {&m_trieEntities, &m_pendingStatic, &m_changeable, &m_plain})
    for (CStaticEntity* e : *set) e->Release();
}

void CEntityScene::AddStaticEntity(CStaticEntity* entity) {
  if (!entity) return;
  m_byId[entity->GetId()] = entity;
  if (m_pendingStatic.insert(entity).second) entity->AddRef();
}

void CEntityScene::RemoveStaticEntity(CStaticEntity* entity) {
  if (!entity) return;
  auto it = m_byId.find(entity->GetId());
  // A later entity may have taken over the id, and its entry must stay.
  if (it != m_byId.end() && it->second == entity) m_byId.erase(it);
  size_t erased = 0;
  for (auto* set : {&m_trieEntities, &m_plain, &m_changeable, &m_pendingStatic}) erased += set->erase(entity);
  // An entity found in no set carries no reference of the scene, so there is none to release.
  if (!erased) return;
  // The release below may destroy the entity: nothing of this frame may still point at it.
  for (uint32_t v = 0; v < kViews; ++v) {
    Erase(m_visible[v], entity);
    Erase(m_visibleWork[v], entity);
  }
  if (entity->GetFlags() & CEntity::kInTrie) {
    Erase(m_trieInsertions, entity);
    if (m_trie) m_trie->Remove(entity, (entity->GetFlags() & CEntity::kSearchWholeTrie) != 0);
  }
  entity->Release();
}

CStaticEntity* CEntityScene::FindStaticEntity(uint32_t id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

void CEntityScene::MarkLogicEntities(const std::vector<uint32_t>& ids) {
  for (uint32_t id : ids) {
    CStaticEntity* e = FindStaticEntity(id);
    if (!e || (e->GetFlags() & CEntity::kChangeable)) continue;
    e->SetFlag(CEntity::kChangeable, true);
    // A pending entity is in neither set: it only gets the flag, which steers Sort once it
    // activates. One taken from m_trieEntities keeps kInTrie and stays in the trie.
    if (m_plain.erase(e) || m_trieEntities.erase(e)) m_changeable.insert(e);
  }
}

void CEntityScene::BuildShadowVolumes(bool enable, uint8_t mask, const CDspLight& light, float extrusion,
                                      float bias) {
  for (const auto& [id, e] : m_byId) e->BuildShadowVolumes(enable, mask, light, extrusion, bias);
  m_trieInsertions.clear();
  if (m_trie) m_trie->CollectAll(m_trieInsertions);
  Rebuild(m_trieInsertions);
  m_trieInsertions.clear();
}

void CEntityScene::Sort(CStaticEntity* e) {
  if (e->GetFlags() & CEntity::kChangeable)
    m_changeable.insert(e);
  else if (e->GetFlags() & CEntity::kInTrie)
    m_trieEntities.insert(e);
  else
    m_plain.insert(e);
}

void CEntityScene::Rebuild(std::vector<CStaticEntity*>& list) {
  m_trie = std::make_unique<CScnTrie<CStaticEntity>>(list, kViews, 1, kMinChildExtent);
  m_trieDirty = false;
  for (CStaticEntity* e : list) e->SetFlag(CEntity::kSearchWholeTrie, false);
}

// Large entities pass at any distance; smaller ones fade out in proportion to their size. With
// sizeThreshold 10, nearDistance 100 and farDistance 300, an entity of size 5 may use half the
// span: at 150 it passes (0.25 <= 0.5), at 250 it does not (0.75).
bool CEntityScene::PassesDistance(const CStaticEntity& e, const CMatVector3& eye) const {
  const CSystem::DrawDistances& d = m_drawDistances;
  const float size = e.GetSize();
  if (d.sizeThreshold <= size) return true;
  const float distance = (e.GetTransform().translation - eye).Length();
  if (distance < d.nearDistance) return true;
  return distance <= d.farDistance &&
         (distance - d.nearDistance) / (d.farDistance - d.nearDistance) <= size / d.sizeThreshold;
}

void CEntityScene::FindVisible(const CDspViewFrustum& camera, uint32_t view, uint32_t stamp,
                               std::vector<CStaticEntity*>& out) {
  m_lastStamp[view] = stamp;
  // Changeable entities inside the trie are left to the query below; adding them here as well
  // would list them twice.
  for (CStaticEntity* e : m_changeable)
    if (!(e->GetFlags() & CEntity::kInTrie)) out.push_back(e);
  // Plain entities are outside the trie, so they go into every view without a frustum or distance
  // test.
  for (CStaticEntity* e : m_plain) out.push_back(e);
  if (!m_trie) return;
  m_trieResults.clear();
  m_trie->QueryFrustum(camera, view, stamp, m_trieResults);
  for (CStaticEntity* e : m_trieResults)
    if (!m_drawDistances.enabled || PassesDistance(*e, camera.eye)) out.push_back(e);
  m_trieResults.clear();
}

void CEntityScene::Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras,
                          bool rebuildAllowed) {
  for (auto it = m_pendingStatic.begin(); it != m_pendingStatic.end();) {
    CStaticEntity* e = *it;
    if (!e->TryActivate()) {
      ++it;
      continue;
    }
    // The reference taken in AddStaticEntity moves with the entity into its new set, so the count
    // is not touched.
    it = m_pendingStatic.erase(it);
    Sort(e);
    if (e->GetFlags() & CEntity::kInTrie) m_trieInsertions.push_back(e);
  }
  for (CStaticEntity* e : m_changeable) {
    e->SetFlag(CEntity::kVisible, false);
    // kMoved stems from an earlier update, as the entities are updated further down. It is cleared
    // here in any case, so m_trieDirty must remember the move until a rebuild is allowed.
    if ((e->GetFlags() & CEntity::kMoved) && (e->GetFlags() & CEntity::kInTrie)) m_trieDirty = true;
    e->SetFlag(CEntity::kMoved, false);
  }
  if ((!m_trieInsertions.empty() || m_trieDirty) && rebuildAllowed) {
    // The new trie is built from the old one's objects together with the waiting ones. Without
    // permission to rebuild, the waiting list is kept for a later frame.
    if (m_trie) m_trie->CollectAll(m_trieInsertions);
    // The trie hands its objects back by address: rebuilt from them in that order, it would list what is in
    // view, and so draw it, in another order in every run.
    std::stable_sort(m_trieInsertions.begin(), m_trieInsertions.end(), ById());
    Rebuild(m_trieInsertions);
    m_trieInsertions.clear();
  }
  for (uint32_t v = 0; v < kViews; ++v) {
    m_visibleWork[v].clear();
    if (v < cameras.size()) FindVisible(cameras[v], v, stamp, m_visibleWork[v]);
    for (CStaticEntity* e : m_visibleWork[v]) e->SetFlag(CEntity::kVisible, true);
  }
  // Entities whose Update returned false wait here with their reference. m_visibleWork still
  // points at them, and the set itself reads their ids to compare, so they are released only after
  // the visible lists are filtered.
  EntitySet removed;
  for (auto it = m_changeable.begin(); it != m_changeable.end();) {
    CStaticEntity* e = *it;
    if (e->Update(seconds)) {
      ++it;
      continue;
    }
    if ((e->GetFlags() & CEntity::kInTrie) && m_trie)
      m_trie->Remove(e, (e->GetFlags() & CEntity::kSearchWholeTrie) != 0);
    Erase(m_trieInsertions, e);
    it = m_changeable.erase(it);
    auto found = m_byId.find(e->GetId());
    if (found != m_byId.end() && found->second == e) m_byId.erase(found);
    removed.insert(e);
  }
  for (uint32_t v = 0; v < kViews; ++v) {
    m_visible[v].clear();
    for (CStaticEntity* e : m_visibleWork[v])
      if (!removed.count(e)) m_visible[v].push_back(e);
  }
  for (CStaticEntity* e : removed) e->Release();
}

void CEntityScene::AddToRenderList(const CDspViewFrustum& /*camera*/, bool reflection, CScnList& list,
                                   CDspContext* context) {
  // Views follow the order of the cameras given to Update: 0 is the main one, 1 the reflection.
  // Without a second camera the reflection list is empty.
  for (CStaticEntity* e : m_visible[reflection ? 1 : 0]) {
    if (e->GetRenderFlags() & CEntity::kRenderWithContext)
      e->AddToRenderList(list, reflection, context);
    else
      e->AddShadowCasters(list, reflection);
  }
}

}  // namespace Visual
