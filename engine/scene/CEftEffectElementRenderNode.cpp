/*
 * Turns a library render element into a render item: a mesh over the manager's buffers plus a
 * table of shader constant records. The constructor sizes the table and builds the mesh once;
 * Update then refreshes the records, primitive count, transform and sort depth, and
 * AddToRenderList passes mesh and table on with the material. For particles, PrepareInstances must
 * run in each frame that draws them, since it copies their vertices into space reserved for that
 * frame.
 */
#include "engine/scene/CEftEffectElementRenderNode.h"

#include <algorithm>
#include <cstring>

#include "engine/display/CDspIndices.h"
#include "engine/scene/CDspVertexStackVertices.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CEftMesh.h"
#include "engine/scene/CScnList.h"

namespace {

// The record counts are 8-bit values.
uint32_t EftVertexRecords(const GcxRenderData* data) {
  return data ? uint32_t(std::clamp(data->bindingCount, 0, 255)) : 0;
}
uint32_t EftPixelRecords(const GcxRenderData* data) {
  return data ? uint32_t(std::clamp(data->pixelBindingCount, 0, 255)) : 0;
}

}  // namespace

// The record table gets its size here and does not grow later, so the two counts stored in the
// integers also fix where the pixel records begin.
CEftEffectElementRenderNode::CEftEffectElementRenderNode(GcxEffectRenderElement* element,
                                                         CEftEffectElementRenderTemplate* renderTemplate)
    : CEftEffectElementNode(element),
      m_renderTemplate(renderTemplate),
      m_renderElement(element),
      m_dynamicData(2,
                    EftVertexRecords(element->GetRenderData()) + EftPixelRecords(element->GetRenderData())) {
  m_flags |= kScnNodeUnlit;
  m_flags |= kScnNodeDrawable;
  const GcxRenderData* data = element->GetRenderData();
  const uint32_t vertexRecords = EftVertexRecords(data), pixelRecords = EftPixelRecords(data);
  for (uint32_t i = 0; i < vertexRecords && data->bindings; ++i) CopyRecord(i, data->bindings[i]);
  for (uint32_t i = 0; i < pixelRecords && data->pixelBindings; ++i)
    CopyRecord(vertexRecords + i, data->pixelBindings[i]);
  m_dynamicData.GetIntegers()[0] = int32_t(vertexRecords);
  m_dynamicData.GetIntegers()[1] = int32_t(pixelRecords);
  BuildMesh(data);
  UpdateBounds();
  UpdateWorldBox();
}

CEftEffectElementRenderNode::~CEftEffectElementRenderNode() { delete m_mesh; }

// Stores the pointer to the constants, not their values: the material reads them when it is
// applied, so the library's data must still be there then.
void CEftEffectElementRenderNode::CopyRecord(uint32_t slot, const GcxConstantBinding& binding) {
  if (slot >= m_dynamicData.records.size()) return;
  m_dynamicData.records[slot] = {binding.registerIndex, binding.count, binding.data};
}

// A mesh is made even for unusable render data, so that m_mesh is set after construction. Such a
// mesh gets no declaration, as BuildDeclaration runs only if all streams and the index buffer were
// found.
void CEftEffectElementRenderNode::BuildMesh(const GcxRenderData* data) {
  GcxEffectRenderElementTemplate* library = m_renderTemplate->GetLibraryTemplate();
  const GcxRenderSetup* setup = library ? library->GetRenderSetup() : nullptr;
  const uint32_t primitives = setup ? uint32_t(std::max(setup->primitiveCount, 0)) : 0;
  const int32_t streams = data ? data->streamCount : 0;
  CEftManager* manager = CEftManager::Get();
  // Render data beyond four streams or naming buffers the bridge does not hold draws nothing.
  bool valid = data && manager && streams >= 0 && streams <= int32_t(CEftMesh::kMaxLibraryStreams) &&
               (streams == 0 || data->streams);
  m_mesh = new CEftMesh(primitives, valid ? uint32_t(streams) : 0);
  if (!valid) return;
  for (int32_t i = 0; i < streams; ++i) {
    CDspCustomVertices* vertices = manager->GetVertexBuffer(data->streams[i]);
    if (!vertices) valid = false;
    m_mesh->SetStream(uint32_t(i), vertices);
  }
  CDspStdIndices* indices = manager->GetIndexBuffer(data->indexBuffer);
  if (!indices) valid = false;
  m_mesh->SetIndices(indices);
  if (data->particles && data->particleCount > 0 && manager->GetDynamicBuffer())
    m_mesh->SetVertexStack(new CDspVertexStackVertices(manager->GetDynamicBuffer()));
  if (valid) m_mesh->BuildDeclaration();
}

// Point and scale play no part: the depth is the one the library gave at the last Update, 0 before
// the first.
bool CEftEffectElementRenderNode::GetDistance(const CMatVector3&, float, float& distance) {
  distance = m_depth;
  return true;
}

void CEftEffectElementRenderNode::Update(float) {
  UpdateBounds();
  m_transform = EftFromFloats(m_renderElement->GetPosition(), m_renderElement->GetRotation());
  UpdateWorldBox();
  const GcxRenderData* data = m_renderElement->GetRenderData();
  if (data) {
    // Only as many records as the data was built with.
    const uint32_t builtVertex = uint32_t(m_dynamicData.GetIntegers()[0]);
    const uint32_t builtPixel = uint32_t(m_dynamicData.GetIntegers()[1]);
    const uint32_t vertexRecords = std::min(EftVertexRecords(data), builtVertex);
    const uint32_t pixelRecords = std::min(EftPixelRecords(data), builtPixel);
    // The first templateBindingCount vertex records keep what the constructor copied. With 6
    // vertex and 2 pixel records built and a template count of 4, vertex slots 4 and 5 are renewed
    // here, then pixel slots 6 and 7.
    const uint32_t first = uint32_t(std::clamp(data->templateBindingCount, 0, 255));
    for (uint32_t i = first; i < vertexRecords && data->bindings; ++i) CopyRecord(i, data->bindings[i]);
    // Pixel slots count from the built number of vertex records, not the current one, because the
    // material splits the table at the built number.
    for (uint32_t i = 0; i < pixelRecords && data->pixelBindings; ++i)
      CopyRecord(builtVertex + i, data->pixelBindings[i]);
    m_dynamicData.SetPrimitiveCount(uint32_t(std::max(data->primitiveCount, 0)));
  }
  m_depth = m_renderElement->GetSortDepth();
}

void CEftEffectElementRenderNode::UpdateBounds() { m_localBox = ElementBoxAround(ElementPosition()); }

void CEftEffectElementRenderNode::AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) {
  list.AddRenderItem(m_renderTemplate, record, m_mesh, &m_dynamicData, nullptr);
}

void CEftEffectElementRenderNode::PrepareInstances() {
  CDspVertexStackVertices* stack = m_mesh ? m_mesh->GetVertexStack() : nullptr;
  if (!stack) return;
  // The stack's region of an earlier frame is gone: without this frame's reservation nothing draws.
  m_mesh->SetStackReady(false);
  const GcxRenderData* data = m_renderElement->GetRenderData();
  if (!data || !data->particles || data->particleCount <= 0) return;
  const uint32_t count = uint32_t(data->particleCount);
  // Keeps 4 * count within 32 bits.
  if (count > 0x0FFFFFFFu) return;
  void* target = nullptr;
  if (!stack->Reserve(4 * count, &target)) return;
  const auto* from = static_cast<const uint8_t*>(data->particles);
  auto* to = static_cast<uint8_t*>(target);
  // Particle i fills target bytes 64 * i to 64 * i + 63 with four copies of its 16 bytes; particle
  // 1, read from bytes 16 to 31, lands in bytes 64 to 127.
  for (uint32_t i = 0; i < count; ++i)
    for (int corner = 0; corner < 4; ++corner, to += 16) std::memcpy(to, from + size_t(i) * 16, 16);
  m_mesh->SetStackReady(true);
}
