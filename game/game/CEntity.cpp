/*
 * Ties a game entity's lifetime to its one reference on a visual entity: the constructor makes the
 * visual entity, and ReleaseVisual gives it up.
 */
#include "game/game/CEntity.h"

#include "game/game/CEntityDescription.h"
#include "game/visual/CEntityHit.h"
#include "game/visual/CStaticEntity.h"

namespace Game {

CStaticEntity::CStaticEntity(const CEntityDescription& description, const CMatMatrix43& placement,
                             uint32_t id, uint32_t ownerValue, bool physics)
    : CEntity(description),
      m_visual(new Visual::CStaticEntity(description.templates, placement, id, ownerValue, !physics)) {}

CStaticEntity::~CStaticEntity() { ReleaseVisual(); }

void CStaticEntity::ApplyHit(const Visual::CEntityHit& hit) {
  if (m_visual) m_visual->Hit(hit);
}

void CStaticEntity::ReleaseVisual() {
  if (!m_visual) return;
  // Flagged before Release, after which the pointer may no longer be used; clearing it makes the
  // destructor's repeat call harmless.
  m_visual->SetFlag(Visual::CEntity::kRemove, true);
  m_visual->Release();
  m_visual = nullptr;
}

}  // namespace Game
