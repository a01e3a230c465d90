// The visual entities of one level: kept by id, sorted by what they need each frame, the unmoving ones
// placed in a spatial trie; each frame the visible ones per view (main, reflection) are found, the
// changing ones updated, and the visible ones handed to the render list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/scene/CScnTrie.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CSystem.h"

class CDspContext;
class CScnList;
struct CDspLight;

namespace Visual {

class CEntityScene {
 public:
  static constexpr uint32_t kViews = 2;
  // By id, not by address: the order entities are activated and released in is the order their physics
  // bodies enter and leave the world, and a world filled in another order solves its contacts a little
  // differently, so one level would play differently from run to run.
  struct ById {
    bool operator()(const CStaticEntity* a, const CStaticEntity* b) const {
      return a->GetId() != b->GetId() ? a->GetId() < b->GetId() : std::less<const CStaticEntity*>()(a, b);
    }
  };
  using EntitySet = std::set<CStaticEntity*, ById>;

  CEntityScene();
  // Releases the scene's reference on every entity.
  ~CEntityScene();
  CEntityScene(const CEntityScene&) = delete;
  CEntityScene& operator=(const CEntityScene&) = delete;

  void SetDrawDistances(const CSystem::DrawDistances& distances) { m_drawDistances = distances; }
  const CSystem::DrawDistances& GetDrawDistances() const { return m_drawDistances; }
  // The scene takes a reference; an earlier entity of the same id loses its map entry.
  void AddStaticEntity(CStaticEntity* entity);
  // Takes the entity out of every set and both visible lists at once, then drops the scene's reference.
  void RemoveStaticEntity(CStaticEntity* entity);
  CStaticEntity* FindStaticEntity(uint32_t id) const;
  // The entities the game rules refer to become changeable.
  void MarkLogicEntities(const std::vector<uint32_t>& ids);
  void BuildShadowVolumes(bool enable, uint8_t mask, const CDspLight& light, float extrusion, float bias);
  // seconds: frame time; stamp: the frame's stamp for the trie's per-view marks; cameras: main view first,
  // the reflection view second when there is one.
  void Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras,
              bool rebuildAllowed);
  void AddToRenderList(const CDspViewFrustum& camera, bool reflection, CScnList& list, CDspContext* context);
  const std::vector<CStaticEntity*>& GetVisible(uint32_t view) const { return m_visible[view % kViews]; }

  bool IsTrieDirty() const { return m_trieDirty; }
  const CScnTrie<CStaticEntity>* GetTrie() const { return m_trie.get(); }
  const EntitySet& GetPendingStatic() const { return m_pendingStatic; }
  const EntitySet& GetChangeable() const { return m_changeable; }
  const EntitySet& GetPlain() const { return m_plain; }
  const EntitySet& GetTrieEntities() const { return m_trieEntities; }
  uint32_t GetLastStamp(uint32_t view) const { return m_lastStamp[view % kViews]; }
  size_t GetEntityCount() const { return m_byId.size(); }
  template <typename F>
  void ForEachEntity(F&& f) const {
    for (const auto& [id, e] : m_byId) f(*e);
  }

 private:
  void Sort(CStaticEntity* entity);
  void Rebuild(std::vector<CStaticEntity*>& list);
  void FindVisible(const CDspViewFrustum& camera, uint32_t view, uint32_t stamp,
                   std::vector<CStaticEntity*>& out);
  bool PassesDistance(const CStaticEntity& entity, const CMatVector3& eye) const;

  EntitySet m_pendingStatic;
  EntitySet m_changeable;
  EntitySet m_plain;
  EntitySet m_trieEntities;
  std::map<uint32_t, CStaticEntity*> m_byId;
  std::vector<CStaticEntity*> m_trieResults;
  std::vector<CStaticEntity*> m_trieInsertions;
  std::vector<CStaticEntity*> m_visible[kViews];
  std::vector<CStaticEntity*> m_visibleWork[kViews];
  uint32_t m_lastStamp[kViews] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  std::unique_ptr<CScnTrie<CStaticEntity>> m_trie;
  bool m_trieDirty = false;
  CSystem::DrawDistances m_drawDistances;
};

}  // namespace Visual
