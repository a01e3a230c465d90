// The mesh draw sequence and the per-format declaration cache.
#include "engine/display/CDspMesh.h"

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

CDspMesh::CDspMesh(uint32_t vertexCount, uint32_t streamCount, uint32_t primitiveCount)
    : m_vertexCount(vertexCount),
      m_streamCount(streamCount),
      m_primitiveCount(primitiveCount),
      m_bounds(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)) {}

CDspMesh::~CDspMesh() = default;

// Splits the format bits over the vertex streams and caches the resulting declaration per format.
// A bit goes to the first stream that has it: for format 0x7 with streams holding 0x3 and 0x6, the
// masks become 0x3 and 0x4 and the count is 2.
int CDspMesh::GetStreams(uint32_t format, uint32_t* streamCount) {
  for (const CachedDeclaration& c : m_declarations)
    if (c.format == format) {
      if (streamCount) *streamCount = c.streams;
      return c.declaration;
    }
  uint32_t masks[4] = {}, layouts[4] = {};
  uint32_t remaining = format, n = 0;
  // The mask and layout arrays hold four entries, so streams past the fourth take no part.
  const uint32_t streams = m_streamCount < 4 ? m_streamCount : 4;
  for (uint32_t i = 0; i < streams; ++i) {
    CDspVertices* v = GetVertices(i);
    if (!v) break;
    layouts[i] = v->GetFormat();
    masks[i] = v->GetFormat() & remaining;
    remaining &= ~v->GetFormat();
    // The count runs up to the last stream looked at, including one that gave no bits, because
    // BindStreams binds by index from 0.
    n = i + 1;
    if (!remaining) break;
  }
  int declaration = -1;
  CDspVertices* first = GetVertices(0);
  if (!first || n == 0 || !first->GetDeclaration(masks, layouts, n, &declaration)) declaration = -1;
  // A failed declaration is cached as -1 as well, so the same format isn't tried again on each
  // draw.
  m_declarations.push_back({format, declaration, n});
  if (streamCount) *streamCount = n;
  return declaration;
}

void CDspMesh::BindStreams(CDspView* view, uint32_t streamCount, int declaration, uint32_t primitiveCount) {
  view->SetVertexDeclaration(declaration);
  for (uint32_t i = 0; i < streamCount; ++i)
    if (CDspVertices* v = GetVertices(i))
      view->SetVertexBuffer(i, v->GetHandle(), v->GetStreamOffset(), v->GetStride());
  view->DrawIndexed(m_vertexCount, primitiveCount, 0, 0, 0, int(m_primitiveType));
}

// On false the caller must not draw. By then the primitive count, index buffer and alpha test may
// already be set, but format is written only on success.
bool CDspMesh::PrepareDraw(CDspMaterial* material, CDspView* view, CDspMesh* mesh, const CDspContext* context,
                           const CDspMaterialDynamicData* data, uint32_t* format, uint32_t* primitiveCount) {
  if (!material || !view || !mesh) return false;
  if ((view->GetLayerMask() & material->GetRenderLayers()) == 0) return false;
  CDspIndices* indices = mesh->GetIndices();
  // A mesh without an index set (a refused grid) draws nothing.
  if (!indices) return false;
  *primitiveCount = data && data->GetPrimitiveCount() ? data->GetPrimitiveCount() : mesh->m_primitiveCount;
  view->SetIndexBuffer(indices->GetHandle());
  if (material->GetStateFlags() & CDspMaterial::kAlphaTested) view->SetAlphaTested();
  // Apply may return format bits although a shader was refused on the way, so the counter is
  // compared before and after: 7 before and 8 after means no draw.
  const uint32_t refusals = CDspGeneratedShader::GetRefusalCount();
  uint32_t bits = material->Apply(view, context, data);
  // A material with no shader for this device or pass draws nothing rather than with the previous program.
  if (bits == CDspMaterial::kNoDraw || CDspGeneratedShader::GetRefusalCount() != refusals) return false;
  // Short blend weights swap bit 0x4 for 0x40, so 0x15 becomes 0x51. This has to happen before
  // GetStreams, which matches these bits against the streams' formats.
  if (mesh->m_shortBlendWeights && (bits & 0x4)) bits = (bits & ~0x4u) | 0x40u;
  *format = bits;
  return true;
}

void CDspMesh::DrawPasses(CDspView* view, CDspMesh* mesh, const CDspContext* context, CDspMaterial* material,
                          uint32_t format, uint32_t primitiveCount) {
  bool extra = false;
  // Numbering starts at 1 because DrawSequence has already drawn the first pass.
  for (int pass = 1; material->NextPass(view, context, pass); ++pass) {
    static const float kNeutralFog[2][4] = {{-1.0f, 100000.0f, -1.0f, 100000.0f}, {0.0f, 0.0f, 0.0f, 0.01f}};
    // The fog rows are written after NextPass, so they replace anything it put in these constants,
    // and before the draw that uses them.
    if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(&kNeutralFog[0][0], 8, 2);
    uint32_t streams = 0;
    const int declaration = mesh->GetStreams(format, &streams);
    mesh->BindStreams(view, streams, declaration, primitiveCount);
    extra = true;
  }
  // The loop overwrote the fog constants, so the view applies its fog again; without an extra pass
  // they were left alone.
  if (extra) view->ApplyFog(true);
  // Runs even when no extra pass was drawn, with extra telling the material which case it is.
  material->EndPasses(view->GetPass(), extra);
}

void CDspMesh::DrawSequence(CDspMaterial* material, CDspView* view, CDspMesh* mesh,
                            const CDspContext* context, const CMatMatrix43* world,
                            const CDspMaterialDynamicData* data) {
  uint32_t format = 0, primitives = 0;
  // Apply runs in here and must come first, since its format bits choose the declaration. When it
  // draws nothing, EndPasses isn't called either.
  if (!PrepareDraw(material, view, mesh, context, data, &format, &primitives)) return;
  // The matrix is uploaded only if the caller gave one and the material asks for it through its
  // state flag.
  if (world && (material->GetStateFlags() & CDspMaterial::kUploadWorld)) view->SetWorldTransform(*world);
  uint32_t streams = 0;
  const int declaration = mesh->GetStreams(format, &streams);
  mesh->BindStreams(view, streams, declaration, primitives);
  DrawPasses(view, mesh, context, material, format, primitives);
}

void CDspMesh::Draw(CDspMaterial* material, CDspView* view, CDspMesh* mesh, const CDspContext* context,
                    const CMatMatrix43& world, const CDspMaterialDynamicData* data) {
  DrawSequence(material, view, mesh, context, &world, data);
}

void CDspMesh::DrawWithoutTransform(CDspMaterial* material, CDspView* view, CDspMesh* mesh,
                                    const CDspContext* context, const CDspMaterialDynamicData* data) {
  // The null matrix leaves the view's current world transform as it is, whatever the material's
  // flags say.
  DrawSequence(material, view, mesh, context, nullptr, data);
}
