/*
 * Decodes one patch record from a level stream, answers height queries that may reach over a
 * border, and builds the patch's collision body. The constructor reads, then builds;
 * SetCollisionThickness builds again later. A query outside the patch goes from BorderIndex to the
 * stored link and on to the neighbour, which the world looks up by id each time. Samples are
 * relative to their own patch's base height, so a neighbour's value has to be converted.
 */
#include "game/visual/terrain/CPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "game/visual/terrain/CPatternManager.h"
#include "game/visual/terrain/CWorld.h"

namespace PatchGround {

std::vector<CLodLevel> CreateDefaultLodTable() { return {CLodLevel{0.0f, 0.0f, 3.4028235e38f, 1.0f}}; }

// Call with rising distances, since each call cuts off the level before it. With distance 50 and
// fade width 10 the old last level ends at 2500 and the new one starts there, but an instance
// already on it stays down to 1600.
void AddLod(std::vector<CLodLevel>& table, float distance, float fadeWidth, float factor) {
  const float start = distance * distance;
  if (!table.empty()) table.back().end = start;
  const float fade = distance - fadeWidth;
  table.push_back(CLodLevel{start, fade * fade, 3.4028235e38f, factor});
}

namespace {
bool Finite(const CMatVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

CPatch::CPatch(CWorld* world, CBaseStreamIn& in, CPskMaterial* defaultMaterial, float sampleSpacing,
               float heightRange)
    : m_world(world) {
  if (!Read(in)) return;
  // Set before the build, because BuildPhysics does nothing for a patch that is not valid.
  m_valid = true;
  BuildPhysics(defaultMaterial, sampleSpacing, heightRange);
}

CPatch::~CPatch() { ReleasePhysics(); }

bool CPatch::Read(CBaseStreamIn& in) {
  in >> m_flags;
  // Without the flag the version stays 8, so such a record is read with light-map count, detail,
  // id, neighbours and cell layers but without layer offsets.
  if ((m_flags & kHasVersion) != 0) in >> m_version;
  in >> m_columns >> m_rows >> m_origin.x >> m_origin.y >> m_origin.z >> m_layerMaskIndex;
  uint8_t lightMaps = 1;
  if (m_version >= 8) in >> lightMaps;
  if (in.HasFailed() || uint64_t(lightMaps) * 4 > in.Remaining()) return false;
  for (uint32_t i = 0; i < lightMaps; ++i) {
    int32_t index = -1;
    in >> index;
    // The other indices are read only to move the stream past them; with a count of 0 the index
    // stays -1.
    if (i == 0) m_lightMapIndex = index;
  }
  in >> m_baseHeight >> m_reserved1 >> m_reserved2;
  in >> m_box.min.x >> m_box.min.y >> m_box.min.z >> m_box.max.x >> m_box.max.y >> m_box.max.z;
  if (m_version >= 3) in >> m_textureDetail;
  if (m_version >= 5) in >> m_id;
  if (in.HasFailed() || !Finite(m_origin) || !Finite(m_box.min) || !Finite(m_box.max)) return false;
  if (m_version >= 7) {
    uint32_t n = 0;
    in >> n;
    // Checked before the resize, and in 64 bits: 0x40000001 entries times 4 would wrap to 4 in 32
    // bits and pass.
    if (in.HasFailed() || uint64_t(n) * 4 > in.Remaining()) return false;
    m_neighbourIds.resize(n);
    for (uint32_t& id : m_neighbourIds) in >> id;
    uint32_t m = 0;
    in >> m;
    if (in.HasFailed() || uint64_t(m) * 4 > in.Remaining()) return false;
    m_borderLinks.resize(m);
    for (CBorderLink& l : m_borderLinks) in >> l.xSlot >> l.xRow >> l.zSlot >> l.zColumn;
  } else {
    // Older records carry no links, so each border sample gets a default one, meaning no
    // neighbour. A patch of 4 by 3 cells has 2 * 4 + 2 * 3 = 14.
    m_borderLinks.resize(m_rows == 0 ? size_t(m_columns) + 1 : 2 * size_t(m_columns) + 2 * size_t(m_rows));
  }
  if (m_version >= 8) {
    uint32_t n = 0;
    in >> n;
    if (in.HasFailed() || n > in.Remaining()) return false;
    m_cellLayers.resize(n);
    if (n > 0 && !in.Read(m_cellLayers.data(), n)) return false;
  }
  if (m_version >= 9) {
    for (auto& offset : m_layerOffsets) {
      in >> offset[0] >> offset[1];
      if (!std::isfinite(offset[0]) || !std::isfinite(offset[1])) return false;
    }
  }
  for (uint16_t& p : m_layerPatterns) in >> p;
  const uint32_t samples = (uint32_t(m_columns) + 1) * (uint32_t(m_rows) + 1);
  if (in.HasFailed() || uint64_t(samples) * 2 > in.Remaining()) return false;
  m_heights.resize(samples);
  // Heights are stored as they lie in memory, never byte-swapped.
  return in.Read(m_heights.data(), samples * 2);
}

int16_t CPatch::GetSample(int32_t column, int32_t row) const {
  if (m_heights.empty()) return 0;
  const int32_t c = std::clamp(column, 0, int32_t(m_columns));
  const int32_t r = std::clamp(row, 0, int32_t(m_rows));
  return m_heights[size_t(r) * (size_t(m_columns) + 1) + size_t(c)];
}

uint8_t CPatch::GetCellLayer(uint32_t column, uint32_t row) const {
  const size_t i = size_t(row) * m_columns + column;
  // The column needs its own test: with 4 columns, column 5 of row 0 would give index 5, which is
  // column 1 of row 1.
  if (column >= m_columns || i >= m_cellLayers.size()) return 0;
  const uint8_t layer = m_cellLayers[i];
  return layer > 3 ? 0 : layer;
}

// Numbers the border samples row by row: all of row 0, two for each middle row, then all of the
// last row; -1 for an inner or outside sample. With C = 4 and R = 3 that is 0 to 4, then 5 and 6,
// 7 and 8, and 9 to 13.
int32_t CPatch::BorderIndex(int32_t c, int32_t r) const {
  const int32_t C = m_columns, R = m_rows;
  if (c < 0 || c > C || r < 0 || r > R) return -1;
  if (r == 0) return c;
  if (r < R) {
    if (c == 0) return C + 2 * r - 1;
    if (c == C) return C + 2 * r;
    return -1;
  }
  return C + 2 * R - 1 + c;
}

CBorderLink CPatch::GetBorderLink(int32_t index) const {
  if (index < 0 || size_t(index) >= m_borderLinks.size()) return CBorderLink();
  return m_borderLinks[size_t(index)];
}

const CPatch* CPatch::Neighbour(uint8_t slot) const {
  if (slot == 255 || slot >= m_neighbourIds.size() || m_world == nullptr) return nullptr;
  return m_world->FindPatchById(m_neighbourIds[slot]);
}

int32_t CPatch::GetHeight(int32_t c, int32_t r) const {
  const int32_t C = m_columns, R = m_rows;
  const bool cInside = c >= 0 && c <= C, rInside = r >= 0 && r <= R;
  if (cInside && rInside) return GetSample(c, r);
  if (cInside == rInside) return GetSample(c, r);  // outside both ways: clamped
  // The neighbour's sample is clamped into the neighbour, so a walk never crosses a second border.
  const CPatch* n = nullptr;
  int32_t value = 0;
  if (c < 0 || c > C) {
    const CBorderLink link = GetBorderLink(BorderIndex(c < 0 ? 0 : C, r));
    n = Neighbour(link.xSlot);
    // Linked patches share their border line. With C = 4, column 5 is column 1 of the neighbour;
    // column -1 is column 3 of a neighbour with 4 columns.
    if (n != nullptr) value = n->GetSample(c < 0 ? c + n->m_columns : c - C, link.xRow);
  } else {
    const CBorderLink link = GetBorderLink(BorderIndex(c, r < 0 ? 0 : R));
    n = Neighbour(link.zSlot);
    if (n != nullptr) value = n->GetSample(link.zColumn, r < 0 ? r + n->m_rows : r - R);
  }
  if (n == nullptr) return GetSample(c, r);
  // Moves the sample to this patch's base: 100 over a base of 500, seen from a base of 300, gives
  // 300. The result can leave the 16-bit range, hence int32_t.
  return value + int32_t(n->m_baseHeight) - int32_t(m_baseHeight);
}

void CPatch::SetFlag(uint8_t mask, bool on) {
  if (on)
    m_flags = uint8_t(m_flags | mask);
  else
    m_flags = uint8_t(m_flags & ~mask);
}

void CPatch::SetActorTag(uint8_t tag) {
  if (m_actor == nullptr) return;
  m_actor->m_tag = tag;
  m_actor->m_userId = int32_t(m_id);
}

void CPatch::SetCollisionThickness(float thickness, bool solidBase) {
  const bool base = (m_flags & kSolidBase) != 0;
  // The negated comparison makes a NaN thickness count as no change.
  if (!(std::fabs(thickness - m_collisionThickness) > 1.1920929e-7f) && base == solidBase) return;
  m_collisionThickness = thickness;
  SetFlag(kSolidBase, solidBase);
  if (m_world != nullptr)
    BuildPhysics(m_world->GetPhysicsMaterial(), m_world->GetSampleSpacing(), m_world->GetHeightRange());
}

void CPatch::ReleasePhysics() {
  if (m_actor != nullptr) m_actor->Release();
  if (m_layout != nullptr) m_layout->Release();
  m_actor = nullptr;
  m_layout = nullptr;
}

void CPatch::BuildPhysics(CPskMaterial* defaultMaterial, float spacing, float heightRange) {
  CPskMain* physics = m_world != nullptr ? m_world->GetPhysics() : nullptr;
  // With no columns or rows the C - 1 and R - 1 below would wrap around.
  if (physics == nullptr || m_columns == 0 || m_rows == 0 || !m_valid) return;
  // The layers' materials, each distinct one once, in first-seen order.
  std::vector<CPskMaterial*> materials;
  uint8_t slots[4] = {0, 0, 0, 0};
  const CPatternManager* patterns = m_world->GetPatterns();
  for (int layer = 0; layer < 4; ++layer) {
    const CPattern* pattern = patterns != nullptr ? patterns->GetPattern(m_layerPatterns[layer]) : nullptr;
    CPskMaterial* material = pattern != nullptr && !pattern->physicsMaterial.empty()
                                 ? physics->GetMaterial(pattern->physicsMaterial)
                                 : nullptr;
    if (material == nullptr) material = defaultMaterial;
    // Materials A, B, A and D give the list A, B, D and the slots 0, 1, 0, 2.
    auto it = std::find(materials.begin(), materials.end(), material);
    if (it == materials.end()) it = materials.insert(materials.end(), material);
    slots[layer] = uint8_t(it - materials.begin());
  }
  // The factor is 1/32767, so step is the world height of one sample unit, matching the scale
  // given to AddHeightField.
  const float step = heightRange * 3.0518509e-05f;
  const float straight = step / spacing;
  const float diagonal = step / (spacing * std::sqrt(2.0f));
  const uint32_t C = m_columns, R = m_rows;
  std::vector<uint8_t> samples(size_t(C + 1) * (R + 1) * 6, 0);
  float steepest = 0;
  int32_t lowest = 30000;
  for (uint32_t r = 0; r <= R; ++r) {
    for (uint32_t c = 0; c <= C; ++c) {
      // There is one more sample than cells each way, so samples of the last column and row take
      // the layer of the last cell.
      const uint32_t cc = std::min(c, C - 1), cr = std::min(r, R - 1);
      const uint8_t slot = slots[GetCellLayer(cc, cr)];
      const int16_t h = GetSample(int32_t(c), int32_t(r));
      uint8_t* record = &samples[(size_t(r) * (C + 1) + c) * 6];
      std::memcpy(record, &h, 2);
      record[2] = slot;
      record[3] = slot;
      record[4] = 0;
      steepest = std::max(steepest, float(std::abs(h - GetSample(int32_t(cc + 1), int32_t(cr)))) * straight);
      steepest =
          std::max(steepest, float(std::abs(h - GetSample(int32_t(cc + 1), int32_t(cr + 1)))) * diagonal);
      steepest = std::max(steepest, float(std::abs(h - GetSample(int32_t(cc), int32_t(cr + 1)))) * straight);
      lowest = std::min(lowest, int32_t(h));
    }
  }
  m_maxSlopeAngle = std::atan(steepest);
  // Read before ReleasePhysics drops the old actor, so that the id and tag set through SetActorTag
  // survive a rebuild.
  const bool first = m_actor == nullptr;
  const int32_t userValue = first ? 0 : m_actor->m_userId;
  const uint8_t tag = first ? 255 : m_actor->m_tag;
  ReleasePhysics();
  m_layout = physics->CreateActorLayout("patch", true, false, 9);
  if (m_layout == nullptr) return;
  // Sample (c, r) is record (C + 1) r + c: x-row c, z-column r, the columns running towards -z.
  m_layout->AddHeightField(materials, R + 1, C + 1, samples.data(), uint32_t(samples.size()),
                           CMatVector3(spacing, heightRange / 32767.0f, -spacing), -m_collisionThickness);
  if ((m_flags & kSolidBase) != 0) {
    // The box has its top at the height of lowest and covers the whole patch. With thickness 3 it
    // is 3.1 deep, its centre 1.55 below that height.
    const float depth = m_collisionThickness + 0.1f;
    CMatMatrix43 pose;
    pose.SetIdentityTransform();
    pose.translation = CMatVector3(float(C) * spacing * 0.5f, float(lowest) * step - depth * 0.5f,
                                   -float(R) * spacing * 0.5f);
    m_layout->AddBox(defaultMaterial,
                     CMatVector3(float(C) * spacing * 0.5f, depth * 0.5f, float(R) * spacing * 0.5f), pose);
  }
  CMatMatrix43 pose;
  pose.SetIdentityTransform();
  // The field runs towards -z from row 0, so it is placed at the far z edge: row r lies at origin
  // z + (R - r) * spacing, and row R at the origin.
  pose.translation = CMatVector3(m_origin.x, m_origin.y, m_origin.z + float(R) * spacing);
  m_actor = physics->CreateActor(m_layout, pose);
  ++m_builds;
  if (m_actor != nullptr) {
    if (!first) m_actor->m_userId = userValue;
    m_actor->m_tag = tag;
  }
}

}  // namespace PatchGround
