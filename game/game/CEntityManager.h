// The game entities of one level: made from the configuration's descriptions, each registered with the
// level's entity scene through its visual entity.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CEntity.h"

namespace Visual {
class CEntityScene;
}

namespace Game {

class CDescriptionRegistry;

class CEntityManager {
 public:
  CEntityManager(const CDescriptionRegistry& registry, Visual::CEntityScene& scene)
      : m_registry(registry), m_scene(scene) {}
  virtual ~CEntityManager();
  CEntityManager(const CEntityManager&) = delete;
  CEntityManager& operator=(const CEntityManager&) = delete;

  // id: the visual entity's id; ownerValue: handed to its instances; flag 0 makes it without a body. Null
  // for an unknown description.
  CStaticEntity* CreateEntity(uint32_t description, const CMatMatrix43& placement, uint32_t id,
                              uint32_t ownerValue, uint8_t flag);
  // Unregisters the visual entity and deletes the entity.
  void RemoveEntity(CEntity* entity);
  // The first entity whose visual entity carries the id, in the lists asked for.
  CEntity* FindEntity(uint32_t id, bool updated, bool statics) const;
  void Update(float seconds);

  size_t GetStaticCount() const { return m_static.size(); }
  size_t GetUpdatedCount() const { return m_updated.size(); }

 private:
  const CDescriptionRegistry& m_registry;
  Visual::CEntityScene& m_scene;
  std::list<std::unique_ptr<CEntity>> m_updated;
  std::list<std::unique_ptr<CEntity>> m_static;
};

}  // namespace Game
