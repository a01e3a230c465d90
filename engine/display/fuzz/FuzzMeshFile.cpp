// Fuzz target of the mesh file reader: a "meshfile" chunk alone, on the recording device so that vertex and
// index data land in buffers, then every sub-mesh and the shadow mesh copied back for the shadow code.
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (uint32_t version : {0u, 4u, 6u}) {
    MeshFileDescription d;
    d.oldHead = version == 0;
    d.version = version;
    d.boxMax = {1, 1, 1};
    StaticMeshRecord m = MakeStaticMesh(p, {0, 1, 2, 0, 2, 3}, PositionStream(p));
    m.streams.push_back({0xC, 8, std::vector<uint8_t>(32, 1), {}, 0});
    d.subMeshes.push_back(
        {m, CMaterialStreamWriter(CDspMonoColorMaterial::kTypeCode).AddColor(0x64666673, 1, 0, 0).Write(),
         3});
    d.hasShadowMesh = version != 0;
    d.shadowMesh = MakeStaticMesh(p, {0, 1, 2, 0, 2, 3}, StdStream(p, {}, {}));
    ComputeShadowData(d);
    d.groups = {{0, 1, "m_skin_sh"}};
    const std::vector<uint8_t> bytes = WriteMeshFileChunk(d);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool displayReady = [] {
    D3D9Rec::ResetScript();
    return CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
  }();
  if (!displayReady || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  {
    CDspMeshFile file(in);
    volatile float sum = 0;
    auto copyBack = [&](const CDspStaticMesh* mesh) {
      if (!mesh) return;
      CDspGeometryMesh geometry;
      if (mesh->ReadBackGeometry(geometry))
        for (uint16_t i : geometry.GetIndices()) sum = sum + geometry.GetPositions()[i].x;
      CBaseAlignedArray<CScnSkinVertex> skin;
      if (mesh->ReadBackSkinning(skin))
        for (const CScnSkinVertex& v : skin) sum = sum + v.weights[0];
    };
    for (uint32_t i = 0; i < file.GetSubMeshCount(); ++i) copyBack(file.GetSubMesh(i).mesh);
    copyBack(file.GetShadowMesh());
    for (uint32_t g = 0; g < file.GetMaterialGroupCount(); ++g)
      sum = sum + float(file.GetMaterialGroup(g).name[0]);
  }
  // The recording device keeps every call; the runs of one process would otherwise pile them up.
  D3D9Rec::CurrentLog()->Clear();
  return 0;
}
