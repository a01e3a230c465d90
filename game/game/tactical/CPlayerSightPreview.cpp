/*
 * Set does the costly work once: it casts the rays, fills locked buffers with the fan and hands
 * them to a static mesh. Render then only tests that mesh against the view and draws it, so a
 * moved soldier or a changed level shows after the next Set.
 */
#include "game/game/tactical/CPlayerSightPreview.h"

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatSphere.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/CDspViewFrustum.h"
#include "game/game/tactical/CSightConesWorker.h"
#include "game/visual/CSightRays.h"

namespace Game::BK {

namespace {

constexpr float kSightDegree = 0.017453292f;

}  // namespace

CPlayerSightPreview::CPlayerSightPreview() : CPlayerPreview(true, true, 2), m_material(kColor, kAlpha) {}

CPlayerSightPreview::~CPlayerSightPreview() = default;

void CPlayerSightPreview::Set(const CSightPreviewRecord& record) {
  m_position = record.eye;
  m_heading = record.heading;
  // Half an angle in degrees becomes the full angle in radians: 45 gives 1.571. The ray builder is
  // passed half of that again.
  m_viewAngle = record.halfViewAngle * 2.0f * kSightDegree;
  m_range = record.viewDistance;
  const CMatVector3 direction = CMatMatrix33::FromAxisRotation(1, m_heading).Transform(CMatVector3(1, 0, 0));
  const Visual::CSightRays rays =
      BuildSightRays(m_position, direction, CMatVector3(0, 1, 0), m_viewAngle * 0.5f, 1.0f, m_range, nullptr);
  Visual::CSightFan fan(rays, kRays);
  // Dropped first, so the early return below cannot leave the previous fan on show.
  m_mesh.reset();
  CSightBuffers buffers;
  // The buffers hold 251 vertices and 747 indices, which is 249 triangles; a fan of another size
  // must not be written into them.
  if (fan.GetVertexCount() != kVertexCount || !buffers.Create(kVertexCount, kIndexCount)) return;
  fan.Fill(buffers.vertexData, buffers.indexData);
  const float* v = buffers.vertexData;
  Visual::CSightBox box;
  box.Start(m_position);
  // The box spans the eye and fan vertices 1, 125 and 250. Their positions are read through the
  // locked pointer, so this has to precede Unlock.
  for (uint32_t i : {1u, uint32_t(kRays), uint32_t(kRays / 2)})
    box.Grow(CMatVector3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]));
  buffers.Unlock();
  m_mesh = std::make_unique<CDspStaticMesh>(int(kIndexCount), CMatBox(box.low, box.high), buffers.indices,
                                            buffers.vertices, int(kVertexCount), true);
  // The mesh owns them now.
  buffers.indices = nullptr;
  buffers.vertices = nullptr;
}

void CPlayerSightPreview::Render(CDspView& view, const CDspContext* context) {
  if (!m_mesh) return;
  // The range limits the rays, so a sphere of that radius around the eye encloses the fan.
  if (ClassifySphereFrustum(CMatSphere(m_range, m_position), view.GetFrustum()) == 2) return;
  CDspMesh::Draw(&m_material, &view, m_mesh.get(), context, CMatMatrix43(), nullptr);
}

}  // namespace Game::BK
