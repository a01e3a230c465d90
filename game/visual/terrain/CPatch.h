// A terrain patch: a grid of 16-bit height samples with its place, its four texture layers, per-cell
// layers, its mask and light-map records, the links to its neighbours and a static height-field body in
// the physics. Also the texture level-of-detail table and the bake settings the game configures.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatVector3.h"

class CBaseStreamIn;
class CPskActor;
class CPskActorLayout;
class CPskMaterial;

namespace PatchGround {

class CWorld;

// Per border sample: the neighbour across x (slot into the neighbour ids, 255 none) with the row there,
// and the neighbour across z with the column there.
struct CBorderLink {
  uint8_t xSlot = 255;
  uint8_t xRow = 0;
  uint8_t zSlot = 255;
  uint8_t zColumn = 0;
};

// Squared distances (start, hysteresis start, end) and the texture factor of one level.
struct CLodLevel {
  float start = 0;
  float hysteresisStart = 0;
  float end = 3.4028235e38f;
  float factor = 1.0f;
};

std::vector<CLodLevel> CreateDefaultLodTable();
// The previous last level ends at distance squared; the new one starts there, its hysteresis at
// (distance - fade width) squared, and reaches to the largest float.
void AddLod(std::vector<CLodLevel>& table, float distance, float fadeWidth, float factor);

struct CBakeSettings {
  CBakeSettings(int32_t pages = 20, int32_t texels = 25,
                const std::vector<CLodLevel>& table = CreateDefaultLodTable())
      : lodTable(table), pageCount(pages), texelsPerCell(texels) {}
  std::vector<CLodLevel> lodTable;
  int32_t pageCount;
  int32_t texelsPerCell;
};

class CPatch : public CBaseSmallObject {
 public:
  enum Flags : uint8_t {
    kGeometryDirty = 0x01,
    kTextureDirty = 0x02,
    kShown = 0x04,
    kSolidBase = 0x10,
    kHasVersion = 0x20,
  };
  static constexpr float kDefaultThickness = 3.0f;

  // Reads one record and builds the body. Check IsValid: false when the record is cut short, a count does
  // not fit the bytes left, or the origin or box is not finite.
  CPatch(CWorld* world, CBaseStreamIn& in, CPskMaterial* defaultMaterial, float sampleSpacing,
         float heightRange);
  ~CPatch() override;
  CPatch(const CPatch&) = delete;
  CPatch& operator=(const CPatch&) = delete;

  bool IsValid() const { return m_valid; }
  // Needs one row and one column of cells at least; a smaller patch has no body.
  void BuildPhysics(CPskMaterial* defaultMaterial, float sampleSpacing, float heightRange);
  // Rebuilds the body when the thickness changes by more than 2^-23 or the solid-base flag differs.
  void SetCollisionThickness(float thickness, bool solidBase);
  void SetFlag(uint8_t mask, bool on);
  // Sample (c, r) relative to this patch's base height; across a border from the linked neighbour, one
  // border at most.
  int32_t GetHeight(int32_t column, int32_t row) const;
  int32_t BorderIndex(int32_t column, int32_t row) const;
  // The border link of a sample; past the stored links, no neighbours.
  CBorderLink GetBorderLink(int32_t index) const;
  // The raw sample, clamped into the patch.
  int16_t GetSample(int32_t column, int32_t row) const;
  // 0 to 3: the layer of a cell; cells the record gave none or a bad value take layer 0.
  uint8_t GetCellLayer(uint32_t column, uint32_t row) const;
  // Sets the body's tag byte and user value (the id).
  void SetActorTag(uint8_t tag);
  // Worth drawing: shown and at least one cell.
  bool IsDrawable() const { return (m_flags & kShown) != 0 && m_columns > 0 && m_rows > 0; }

  uint32_t GetId() const { return m_id; }
  uint8_t GetFlags() const { return m_flags; }
  uint8_t GetColumns() const { return m_columns; }
  uint8_t GetRows() const { return m_rows; }
  uint8_t GetVersion() const { return m_version; }
  uint8_t GetTextureDetail() const { return m_textureDetail; }
  const CMatVector3& GetOrigin() const { return m_origin; }
  const CMatBox& GetBox() const { return m_box; }
  uint16_t GetBaseHeight() const { return m_baseHeight; }
  float GetMaxSlopeAngle() const { return m_maxSlopeAngle; }
  uint16_t GetLayerPattern(int layer) const { return m_layerPatterns[layer & 3]; }
  uint32_t GetLayerMaskIndex() const { return m_layerMaskIndex; }
  int32_t GetLightMapIndex() const { return m_lightMapIndex; }
  const float* GetLayerOffset(int layer) const { return m_layerOffsets[layer & 3]; }
  float GetCollisionThickness() const { return m_collisionThickness; }
  const std::vector<uint32_t>& GetNeighbourIds() const { return m_neighbourIds; }
  const std::vector<CBorderLink>& GetBorderLinks() const { return m_borderLinks; }
  const std::vector<uint8_t>& GetCellLayers() const { return m_cellLayers; }
  const std::vector<int16_t>& GetHeights() const { return m_heights; }
  CPskActor* GetActor() const { return m_actor; }
  uint32_t GetBuildCount() const { return m_builds; }

 private:
  bool Read(CBaseStreamIn& in);
  const CPatch* Neighbour(uint8_t slot) const;
  void ReleasePhysics();

  CWorld* m_world;
  uint32_t m_id = 0;
  uint8_t m_flags = 0;
  uint8_t m_version = 8;
  uint8_t m_columns = 0;
  uint8_t m_rows = 0;
  uint8_t m_textureDetail = 3;
  CMatVector3 m_origin;
  std::vector<int16_t> m_heights;
  uint16_t m_baseHeight = 0;
  uint16_t m_reserved1 = 0, m_reserved2 = 0;
  float m_maxSlopeAngle = 0;
  uint16_t m_layerPatterns[4] = {0, 0, 0, 0};
  uint32_t m_layerMaskIndex = 0;
  int32_t m_lightMapIndex = -1;
  float m_layerOffsets[4][2] = {};
  float m_collisionThickness = kDefaultThickness;
  CMatBox m_box{CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)};
  std::vector<uint8_t> m_cellLayers;
  std::vector<uint32_t> m_neighbourIds;
  std::vector<CBorderLink> m_borderLinks;
  CPskActorLayout* m_layout = nullptr;
  CPskActor* m_actor = nullptr;
  uint32_t m_builds = 0;
  bool m_valid = false;
};

}  // namespace PatchGround
