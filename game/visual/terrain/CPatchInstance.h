// The drawable side of a patch that has been seen: its heights on the graphics card, its rectangle in the
// bake atlas and its texture level of detail.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/CDspVertices.h"
#include "game/visual/terrain/CPatch.h"

struct CDspViewFrustum;

namespace PatchGround {

class CWorld;

// One 4-byte vertex per sample: the sample plus the base height (16-bit wrap) and a 0.
class CHeightVertices : public CDspVerticesOf<0x4000000> {
 public:
  explicit CHeightVertices(uint32_t count) : CDspVerticesOf(count, 2) {}
};

// What the terrain's caches have in common.
class CCached {
 public:
  virtual ~CCached() = default;
};

class CPatchInstance : public CCached {
 public:
  CPatchInstance(CPatch* patch, CWorld* world);
  ~CPatchInstance() override;
  CPatchInstance(const CPatchInstance&) = delete;
  CPatchInstance& operator=(const CPatchInstance&) = delete;

  // Refills the height vertices from the patch.
  void UpdateVertices();
  void SetLod(uint32_t level);
  // The level for the camera; true when it differs from the current one (which is not changed).
  bool SelectLod(const std::vector<CLodLevel>& table, const CDspViewFrustum& camera, uint32_t& level) const;
  // The distance measure the choice compares with the table: squared distance to the box, weighted by
  // how flat the view is.
  static float WeightedDistance(const CMatBox& box, const CMatVector3& camera);

  CPatch* GetPatch() const { return m_patch; }
  int32_t GetAtlasHandle() const { return m_atlasHandle; }
  void SetAtlasHandle(int32_t handle) { m_atlasHandle = handle; }
  bool IsTextureDirty() const { return m_textureDirty != 0; }
  void SetTextureDirty(bool dirty) { m_textureDirty = dirty ? 1 : 0; }
  uint32_t GetLod() const { return m_lodLevel; }
  const float* GetAtlasRect() const { return m_atlasRect; }
  void SetAtlasRect(const float rect[4]);
  CHeightVertices* GetHeightVertices() const { return m_heightVertices.get(); }

 private:
  CPatch* m_patch;
  CWorld* m_world;
  float m_atlasRect[4] = {0, 0, 0, 0};
  std::unique_ptr<CHeightVertices> m_heightVertices;
  int32_t m_atlasHandle = -1;
  uint8_t m_textureDirty = 0;
  uint32_t m_lodLevel = 0;
};

}  // namespace PatchGround
