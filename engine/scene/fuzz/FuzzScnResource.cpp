// Fuzz target of scene resources: a whole ".crf" file loaded through CScnResource on the recording device,
// with its shadow copies built and every part walked.
#include <fstream>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnSkinning.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/scenewriter/CChunkFileWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"
#include "tools/scenewriter/CSkinningChunkWriter.h"

// The seed is a complete file around one triangle, used both as the visible submesh and as the
// shadow mesh, so that mutations start from input that reaches all the parts walked below.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  MeshFileDescription d;
  d.boxMax = {1, 1, 0};
  d.subMeshes.push_back({MakeStaticMesh(p, {0, 1, 2}, PositionStream(p)),
                         CMaterialStreamWriter(CDspMonoColorMaterial::kTypeCode).Write(), 0});
  d.hasShadowMesh = true;
  d.shadowMesh = MakeStaticMesh(p, {0, 1, 2}, PositionStream(p));
  // Twelve bytes, 4 for each of the three vertices.
  d.shadowMesh.streams.push_back({0x8, 4, std::vector<uint8_t>(12, 2), {}, 0});
  // Works on the description as filled so far, so it comes after the shadow mesh and its streams
  // and before the chunks are written.
  ComputeShadowData(d);
  CChunkFileWriter w;
  w.Root().Add("meshfile", WriteMeshFileChunk(d), 3);
  w.Root().Add("meshfile", WriteMeshFileChunk(d), 1);
  w.Root().Add("jointmap", WriteJointMapChunk({{1, 2}, {}}), 2);
  // 141 bytes laid out by hand; whatever is not set below stays zero.
  std::vector<uint8_t> skeleton(8 + 64 + 4 + 64 + 1, 0);
  skeleton[4] = 1;                                                                   // one bone
  skeleton[8 + 12] = skeleton[8 + 13] = skeleton[8 + 14] = skeleton[8 + 15] = 0xFF;  // parent -1
  w.Root().Add("skeleton", skeleton);
  w.Root().Add("skininfo", WriteSkinInfoChunk({{{1, 0, 0, 0}, {0, 1, 2, 3}}}));
  auto& geo =
      w.Root().Add("geomesh", WriteGeometryMeshChunk({0, 1, 2}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}));
  // Degenerate shapes on purpose: a triangle whose corners are all vertex 0, then a mesh with no
  // indices and no vertices.
  geo.Add("collisionShape", WriteGeometryMeshChunk({0, 0, 0}, {{0, 0, 0, 1}}));
  geo.Add("occlusionShape", WriteGeometryMeshChunk({}, {}));
  const std::vector<uint8_t> file = w.Write();
  seeds.emplace_back(file.begin(), file.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process. If the device cannot be set up, ready stays false and every input
  // returns at once.
  static bool ready = [] {
    D3D9Rec::ResetScript();
    std::ofstream("fuzz_scene_resource.crf", std::ios::binary);  // empty: the resource starts without parts
    return CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
  }();
  // Inputs above 1,048,576 bytes are ignored.
  if (!ready || size > (1u << 20)) return 0;
  {
    // Created on the first accepted input, when the device and the empty file exist. The one
    // object then takes every later input, so each Load also has to replace what the previous one
    // left.
    static CScnResource resource("fuzz_scene_resource.crf", 0);
    resource.Load(data, size);
    volatile float sum = 0;
    // Load's result is not looked at; each part is tested for presence instead. The indices are
    // used unchecked, so one at or past the vertex count would read outside the positions.
    if (CDspGeometryMesh* shadow = resource.GetShadowMeshes())
      for (uint16_t i : shadow->GetIndices()) sum = sum + shadow->GetPositions()[i].y;
    CDspGeometryMesh* geometry = nullptr;
    CScnSkinInfo* skin = nullptr;
    // Both pointers are used only if the call reports success.
    if (resource.GetShadowSkinData(&geometry, &skin))
      for (const CScnSkinVertex& v : skin->GetVertices()) sum = sum + float(v.bones[3]);
    for (uint32_t s = 0; s < resource.GetGeometryCount(); ++s) {
      const CDspGeometryMesh* g = resource.GetGeometryMesh(s);
      for (uint16_t i : g->GetIndices()) sum = sum + g->GetPositions()[i].z;
    }
    if (resource.GetSkeleton())
      for (uint32_t b = 0; b < resource.GetSkeleton()->GetBoneCount(); ++b)
        sum = sum + float(resource.GetSkeleton()->GetBone(b).parent);
    if (resource.GetJointMap())
      for (size_t l = 0; l < resource.GetJointMap()->GetListCount(); ++l)
        sum = sum + float(resource.GetJointMap()->GetList(l).GetCount());
  }
  // The log outlives the input, so without this it would grow with each resource loaded.
  D3D9Rec::CurrentLog()->Clear();
  return 0;
}
