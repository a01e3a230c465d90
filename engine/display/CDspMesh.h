// The display core's drawable geometry: a vertex count, vertex streams, one index set, a primitive count
// and bounds, with the draw sequence every mesh-with-material goes through: render-layer test, material
// apply, streams and declaration, the first draw and the material's extra passes.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatBox.h"

struct CMatMatrix43;
class CDspContext;
class CDspIndices;
class CDspMaterial;
class CDspMaterialDynamicData;
class CDspVertices;
class CDspView;

class CDspMesh {
 public:
  CDspMesh() = default;
  CDspMesh(uint32_t vertexCount, uint32_t streamCount, uint32_t primitiveCount);
  virtual ~CDspMesh();

  virtual CDspVertices* GetVertices(uint32_t index) const = 0;
  virtual CDspIndices* GetIndices() const = 0;
  virtual int Reserved() const { return 0; }
  // The declaration of the streams the format bits need, and how many streams that is; cached per format.
  virtual int GetStreams(uint32_t format, uint32_t* streamCount);

  void BindStreams(CDspView* view, uint32_t streamCount, int declaration, uint32_t primitiveCount);
  // False when the material's layers miss the view's or there is nothing to draw.
  static bool PrepareDraw(CDspMaterial* material, CDspView* view, CDspMesh* mesh, const CDspContext* context,
                          const CDspMaterialDynamicData* data, uint32_t* format, uint32_t* primitiveCount);
  static void DrawPasses(CDspView* view, CDspMesh* mesh, const CDspContext* context, CDspMaterial* material,
                         uint32_t format, uint32_t primitiveCount);
  static void Draw(CDspMaterial* material, CDspView* view, CDspMesh* mesh, const CDspContext* context,
                   const CMatMatrix43& world, const CDspMaterialDynamicData* data);
  static void DrawWithoutTransform(CDspMaterial* material, CDspView* view, CDspMesh* mesh,
                                   const CDspContext* context, const CDspMaterialDynamicData* data);

  uint32_t GetVertexCount() const { return m_vertexCount; }
  uint32_t GetStreamCount() const { return m_streamCount; }
  uint32_t GetPrimitiveCount() const { return m_primitiveCount; }
  uint32_t GetPrimitiveType() const { return m_primitiveType; }
  const CMatBox& GetBounds() const { return m_bounds; }
  void SetShortBlendWeights(bool on) { m_shortBlendWeights = on; }
  size_t GetCachedDeclarationCount() const { return m_declarations.size(); }

 protected:
  // The whole sequence; world null leaves the world transform as it is.
  static void DrawSequence(CDspMaterial* material, CDspView* view, CDspMesh* mesh, const CDspContext* context,
                           const CMatMatrix43* world, const CDspMaterialDynamicData* data);

  struct CachedDeclaration {
    uint32_t format;
    int declaration;
    uint32_t streams;
  };

  uint32_t m_vertexCount = 0;
  uint32_t m_streamCount = 0;
  uint32_t m_primitiveCount = 0;
  uint32_t m_primitiveType = 0;
  CMatBox m_bounds;
  std::vector<CachedDeclaration> m_declarations;
  bool m_shortBlendWeights = false;
};
