// The cache of cooked triangle meshes (".cpx" files), made by the physics interface from the file's bytes.
#pragma once

#include "game/visual/CAssetCache.h"

class CPskMain;

namespace Visual {

class CPhysicAssetCache : public CAssetCache<CPskTriangleMesh> {
 public:
  // Cooked meshes of the sample levels are a few hundred KiB; a larger file is refused unread.
  static constexpr uint64_t kMaxFileSize = 64u << 20;

  CPhysicAssetCache(const std::string& folder, CPskMain* physics)
      : CAssetCache<CPskTriangleMesh>(folder), m_physics(physics) {}

  // A missing or oversized file, or bytes the physics makes no triangles of, is a failure.
  bool Load(Entry& entry, const std::string& name) override;
  CPskMain* GetPhysics() const { return m_physics; }

 private:
  CPskMain* m_physics;
};

}  // namespace Visual
