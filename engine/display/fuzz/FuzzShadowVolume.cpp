// Fuzz target of the shadow volume build: a "meshfile" chunk whose shadow mesh, edges and triangles, as
// read, go through the triangle computation and the volume build for two lights, the second inside the
// mesh's box.
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowEdgeList.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/scenewriter/CMeshFileWriter.h"

// Bits 0, 1 and 2 of a corner's number pick the sign of its x, y and z, so corner 5 is (0.5, -0.5,
// 0.5); the index list relies on that numbering.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<std::array<float, 3>> p;
  for (int i = 0; i < 8; ++i)
    p.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  // Six indices make one face, as two triangles wound so that (b - a) x (c - a) points out of the
  // cube: 0, 2, 3 gives (0, 0, -1) on the face at z = -0.5.
  const std::vector<uint32_t> cube = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 4, 6, 0, 6, 2,
                                      1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3};
  for (uint32_t version : {5u, 6u}) {
    MeshFileDescription d;
    d.version = version;
    d.boxMin = {-0.5f, -0.5f, -0.5f};
    d.boxMax = {0.5f, 0.5f, 0.5f};
    d.hasShadowMesh = true;
    d.shadowMesh = MakeStaticMesh(p, cube, PositionStream(p));
    // Works on the description as filled so far, so it has to follow the shadow mesh and precede
    // the writing.
    ComputeShadowData(d);
    const std::vector<uint8_t> bytes = WriteMeshFileChunk(d);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs on the first input alone; later inputs reuse the display, and a failed set-up turns every
  // run into an early return.
  static bool displayReady = [] {
    D3D9Rec::ResetScript();
    return CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
  }();
  if (!displayReady || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  {
    // The inner block destroys the file, the geometry and the volume before the call log is
    // cleared, so calls logged by their destruction are dropped as well.
    CDspMeshFile file(in);
    const CDspStaticMesh* shadow = file.GetShadowMesh();
    CDspGeometryMesh geometry;
    // Build takes the vertex count as uint16_t: 65536 positions would arrive as 0, so larger
    // meshes are skipped.
    if (shadow && shadow->ReadBackGeometry(geometry) && geometry.GetPositions().GetCount() <= 0xFFFF) {
      // Gives Build a list to refer to when the file has no edges; it must outlive the reference
      // bound to it below.
      const CDspShadowEdgeList noEdges;
      const CDspShadowEdgeList& edges = file.GetShadowEdges() ? *file.GetShadowEdges() : noEdges;
      const uint32_t indexCount = uint32_t(geometry.GetIndices().GetCount());
      const uint32_t vertexCount = uint32_t(geometry.GetPositions().GetCount());
      CDspShadowTriangles computed;
      // Derived from the positions and indices just read back, so this triangle data fits the mesh
      // whatever the file stored.
      ComputeShadowTriangles(geometry.GetIndices().GetData(), computed, geometry.GetPositions().GetData(),
                             indexCount, vertexCount);
      // One volume serves both lights, so later builds also start from the state an earlier one
      // left.
      CDspShadowVolumeMesh volume(true);
      CDspSpotLight light;
      for (const CMatVector3& at : {CMatVector3(0.3f, 40.0f, -2.0f), CMatVector3(0.01f, 0.02f, 0.03f)}) {
        light.position = at;
        // The file's own triangle data first (it may not match the mesh), then the computed one.
        if (const CDspShadowTriangles* stored = file.GetShadowTriangles())
          volume.Build(light, CMatMatrix43(), geometry.GetPositions().GetData(), uint16_t(vertexCount),
                       geometry.GetIndices().GetData(), indexCount, edges, *stored, 20, 0.02f, true, true);
        volume.Build(light, CMatMatrix43(), geometry.GetPositions().GetData(), uint16_t(vertexCount),
                     geometry.GetIndices().GetData(), indexCount, edges, computed, 20, 0.02f, true, true);
        // The result is dropped; the call is there to run the code that hands out the built
        // vertices.
        volume.GetVertices(0);
      }
    }
  }
  D3D9Rec::CurrentLog()->Clear();
  return 0;
}
