/*
 * Creates, finds and drops a level's game entities, keeping the scene in step through their visual
 * entities. The description's changeable flag picks the owning list, and only the updated list is
 * polled each frame.
 */
#include "game/game/CEntityManager.h"

#include "game/game/CDescriptionRegistry.h"
#include "game/visual/CEntityScene.h"

namespace Game {

CEntityManager::~CEntityManager() {
  m_static.clear();
  m_updated.clear();
}

CStaticEntity* CEntityManager::CreateEntity(uint32_t description, const CMatMatrix43& placement, uint32_t id,
                                            uint32_t ownerValue, uint8_t flag) {
  const CEntityStaticDescription* d = m_registry.FindStatic(description);
  if (!d) return nullptr;
  auto entity = std::make_unique<CStaticEntity>(*d, placement, id, ownerValue, flag != 0);
  CStaticEntity* e = entity.get();
  Visual::CStaticEntity* visual = e->GetVisualEntity();
  if (d->changeable) {
    m_updated.push_back(std::move(entity));
  } else {
    m_static.push_back(std::move(entity));
    if (visual) visual->SetFlag(Visual::CEntity::kInTrie, true);
  }
  if (visual) m_scene.AddStaticEntity(visual);
  return e;
}

void CEntityManager::RemoveEntity(CEntity* entity) {
  if (!entity) return;
  // Must pick the same list as CreateEntity did, so changeable may not change while entities of
  // the description exist.
  auto& list = entity->GetDescription().changeable ? m_updated : m_static;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() != entity) continue;
    // The scene goes first, since ReleaseVisual clears the pointer it needs.
    if (Visual::CStaticEntity* visual = entity->GetVisualEntity()) m_scene.RemoveStaticEntity(visual);
    entity->ReleaseVisual();
    list.erase(it);
    return;
  }
}

CEntity* CEntityManager::FindEntity(uint32_t id, bool updated, bool statics) const {
  // A null stands for a list not asked for; updated entities win over static ones with the same
  // id.
  for (const auto* list : {updated ? &m_updated : nullptr, statics ? &m_static : nullptr}) {
    if (!list) continue;
    for (const auto& e : *list)
      if (e->GetVisualEntity() && e->GetVisualEntity()->GetId() == id) return e.get();
  }
  return nullptr;
}

void CEntityManager::Update(float seconds) {
  for (auto it = m_updated.begin(); it != m_updated.end();) {
    // A disabled entity is deleted here without a call to the scene; its visual entity is only
    // flagged kRemove and released.
    if ((*it)->IsEnabled(seconds)) {
      ++it;
      continue;
    }
    (*it)->ReleaseVisual();
    it = m_updated.erase(it);
  }
}

}  // namespace Game
