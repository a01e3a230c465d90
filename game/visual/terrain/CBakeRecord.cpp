/*
 * Gathers what the bake passes need to know about one patch and puts it in the patch's own terms.
 * The constructor works out the texture placement of the four layers, then the two collect methods
 * turn decals into overlays through Place and sort the whole list again. Static decals have to be
 * collected before dynamic ones for ties to fall as Sort describes. The record keeps raw pointers
 * to instance, patterns and textures, so these must outlive it.
 */
#include "game/visual/terrain/CBakeRecord.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CMatMatrix22.h"
#include "engine/display/CDspTexture.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CGroundMaterials.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CPatternManager.h"

namespace PatchGround {

CBakeRecord::CBakeRecord(CPatchInstance* instance, const CPatternManager* patterns, float s,
                         const CTextureManager*, float tu, float tv)
    : m_instance(instance), m_texelU(tu), m_texelV(tv) {
  const CPatch& patch = *instance->GetPatch();
  for (int i = 0; i < 4; ++i) {
    const CPattern* p = patterns != nullptr ? patterns->GetPattern(patch.GetLayerPattern(i)) : nullptr;
    m_patterns[i] = p;
    Placement& l = m_placement[i];
    CMatMatrix22 r;
    if (p != nullptr) {
      l = {p->scaleU, p->scaleV, p->offsetU + patch.GetLayerOffset(i)[0],
           patch.GetLayerOffset(i)[1] + p->offsetV};
      r = CMatMatrix22::FromRotation(p->angle);
    } else {
      // A layer without a pattern gets a plain placement and still goes through the widening
      // below.
      l = {1.0f, 1.0f, 0.0f, 0.0f};
    }
    m_rotation[i][0] = r.m00;
    m_rotation[i][1] = r.m01;
    m_rotation[i][2] = r.m10;
    m_rotation[i][3] = r.m11;
    // Widened by one texel on every side.
    const CMatVector3& o = patch.GetOrigin();
    // The offsets need the scales before widening, so they come first. With scale 1, texel 0.01
    // and origin and offset 0, the offset becomes -0.01 and the scale 1.02, so 0 to 1 covers -0.01
    // to 1.01.
    l.offsetU = (o.x / s) * l.scaleU - l.scaleU * tu + l.offsetU;
    // V runs against z, so it starts at the patch's far edge: spacing 2, 32 rows and origin z 64
    // give -(64 + 64) / 2 = -64.
    l.offsetV = (-(s * float(patch.GetRows()) + o.z) / s) * l.scaleV - l.scaleV * tv + l.offsetV;
    l.scaleU = l.scaleU * (1.0f + 2.0f * tu);
    l.scaleV = l.scaleV * (1.0f + 2.0f * tv);
  }
}

namespace {
// Fills what both decal types share; textures, texture transform, kind and subOrder are left to
// the caller. V is measured down from max z: in a box from 0 to 64 a decal at z 48 gets centreV
// 16.
void Place(CBakeOverlay& o, const CBaseDecal& d, const CMatBox& patchBox, float width, float depth) {
  o.centreU = d.m_x - patchBox.min.x;
  o.centreV = patchBox.max.z - d.m_z;
  o.halfSizeU = width * 0.5f * d.m_scaleX;
  o.halfSizeV = depth * 0.5f * d.m_scaleZ;
  const CMatMatrix22 r = CMatMatrix22::FromRotation(-d.m_angle);
  o.rotation[0] = r.m00;
  o.rotation[1] = r.m01;
  o.rotation[2] = r.m10;
  o.rotation[3] = r.m11;
  o.opacity = d.m_opacity;
  o.heightMax = d.m_heightMax;
  o.threshold = d.m_threshold;
  o.thresholdWidth = d.m_thresholdWidth;
  o.order = d.m_order;
}
}  // namespace

void CBakeRecord::Sort() {
  // Ties on all keys keep the order of collection: static decals first, each kind in list order.
  std::stable_sort(m_overlays.begin(), m_overlays.end(), [](const CBakeOverlay& a, const CBakeOverlay& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.subOrder != b.subOrder) return a.subOrder < b.subOrder;
    // A NaN here would break the ordering std::stable_sort requires; CBaseDecal::Read refuses
    // heights that are not finite.
    return a.heightMax < b.heightMax;
  });
}

void CBakeRecord::CollectDecals(CDecalManager& decals, uint32_t variant) {
  const CMatBox& box = m_instance->GetPatch()->GetBox();
  std::vector<CDecal*> found;
  decals.Query(box, found);
  for (const CDecal* d : found) {
    const CDecalTemplate* t = d->GetTemplate();
    const CDecalMaterial* m = t != nullptr ? decals.FindMaterial(t->m_materialId) : nullptr;
    // The range test must stand before the shift, as shifting a 32-bit value by 32 or more is
    // undefined. A variant of 32 or above therefore collects nothing.
    if (m == nullptr || !m->colour || variant >= 32 || ((d->GetVariantMask() >> variant) & 1u) == 0) continue;
    CBakeOverlay o;
    o.colourTexture = m->colour.get();
    o.normalTexture = t->m_hasNormalMap ? m->normal.get() : nullptr;
    Place(o, *d, box, t->m_width, t->m_depth);
    o.textureTransform[0] = t->m_uEnd - t->m_uStart;
    // V is flipped: with vStart 0.25 and vEnd 0.75 the scale is -0.5 and the offset 0.75, so 0
    // maps to 0.75 and 1 to 0.25.
    o.textureTransform[1] = -(t->m_vEnd - t->m_vStart);
    o.textureTransform[2] = t->m_uStart;
    o.textureTransform[3] = t->m_vEnd;
    o.kind = t->m_kind;
    o.subOrder = 0;
    m_overlays.push_back(o);
  }
  Sort();
}

void CBakeRecord::CollectDynamicDecals(CDynamicDecalList& decals) {
  const CMatBox& box = m_instance->GetPatch()->GetBox();
  std::vector<CDynamicDecal*> found;
  decals.QueryInBox(box, found);
  for (const CDynamicDecal* d : found) {
    const CGroundMaterial* m = d->GetMaterial();
    if (m == nullptr) continue;
    CBakeOverlay o;
    o.colourTexture = m->colourTexture;
    o.normalTexture = m->useNormal != 0 ? m->normalTexture : nullptr;
    Place(o, *d, box, m->width, m->length);
    float w = 1.0f, h = 1.0f;
    if (m->colourTexture != nullptr) {
      w = float(m->colourTexture->GetDescription().width);
      h = float(m->colourTexture->GetDescription().height);
    }
    // Keeps the divisions below from dividing by zero when the texture reports an empty size.
    if (!(w > 0)) w = 1.0f;
    if (!(h > 0)) h = 1.0f;
    o.textureTransform[0] = float(m->sourceWidth) / w;
    // The source rectangle is in pixels and V is flipped as for static decals: sourceY 64 and
    // sourceHeight 128 in a 256 high texture give -0.5 and 0.75.
    o.textureTransform[1] = -float(m->sourceHeight) / h;
    o.textureTransform[2] = float(m->sourceX) / w;
    o.textureTransform[3] = float(m->sourceY + m->sourceHeight) / h;
    o.kind = m->kind;
    o.subOrder = d->GetSubOrder();
    m_overlays.push_back(o);
  }
  Sort();
}

}  // namespace PatchGround
