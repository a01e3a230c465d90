// The CMtl families' fixture scenes: one quad of each family's vertex kind over the view in clip space
// (identity camera and projection), with fixture textures, lights and an environment set. The GL
// pictures read their pixels; the recording device checks their draws and states.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/mtl/CMtlGhostly.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace mtl_scenes {

// The fixture files are the material tests' shared ones.
inline std::map<std::string, std::string>& SceneFiles() { return mtl_test::Files(); }

// A 4 x 4 DDS of one ARGB colour; a cube has six such faces.
inline std::string SceneDds(uint32_t color, bool cube = false) {
  std::vector<uint8_t> texels;
  for (int i = 0; i < (cube ? 96 : 16); ++i)
    texels.insert(texels.end(), reinterpret_cast<uint8_t*>(&color), reinterpret_cast<uint8_t*>(&color) + 4);
  DdsWriter::Header header;
  header.cube = cube;
  return DdsWriter::Build(header, texels);
}

// A packed direction (blue, green and red as x, y and z).
inline uint32_t Packed(float x, float y, float z) {
  auto c = [](float v) { return uint32_t((v * 0.5f + 0.5f) * 255.0f + 0.5f); };
  return 0xFF000000u | c(z) << 16 | c(y) << 8 | c(x);
}

// One full-view quad of a vertex kind at depth 0.5, normal towards the viewer, wound as the display culls.
class SceneQuad : public mtl_test::QuadMesh {
 public:
  explicit SceneQuad(CDspVertices* vertices) : QuadMesh(vertices) {
    const uint32_t format = vertices->GetFormat();
    const uint32_t stride = DspVertexStride(format);
    std::vector<uint8_t> bytes(stride * 4);
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    auto put = [&](int vertex, uint32_t bit, const void* value, size_t size) {
      const int at = DspVertexElementOffset(format, bit);
      if (at >= 0) std::memcpy(&bytes[vertex * stride + uint32_t(at)], value, size);
    };
    for (int i = 0; i < 4; ++i) {
      const float position[3] = {corners[i][0], corners[i][1], 0.5f};
      const float normal[3] = {0, 0, -1};
      const float uv[2] = {corners[i][0] * 0.5f + 0.5f, 0.5f - corners[i][1] * 0.5f};
      const int16_t uvShort[2] = {int16_t(corners[i][0] * 32767), int16_t(-corners[i][1] * 32767)};
      const uint32_t n = Packed(0, 0, -1), t = Packed(1, 0, 0), b = Packed(0, 1, 0);
      put(i, DspVertexFormat::kXYZ, position, sizeof(position));
      put(i, DspVertexFormat::kNormal, normal, sizeof(normal));
      put(i, DspVertexFormat::kTex1, uv, sizeof(uv));
      put(i, 0x04000000, uvShort, sizeof(uvShort));
      put(i, 0x08000000, uvShort, sizeof(uvShort));
      put(i, 0x00008000, &n, 4);
      put(i, 0x00010000, &t, 4);
      put(i, 0x00000020, &b, 4);
    }
    void* data2 = nullptr;
    vertices->Lock(&data2);
    std::memcpy(data2, bytes.data(), bytes.size());
    vertices->Unlock();
  }
};

using SceneEnvironment = mtl_test::EnvironmentSet;

inline std::unique_ptr<CDspMaterial> SceneMaterial(const CMaterialStreamWriter& writer) {
  return mtl_test::FactoryMaterial(writer);
}

inline void SceneDraw(CDspMaterial* material, CDspView* view, CDspMesh* mesh, const CDspContext* context,
                      const CDspMaterialDynamicData* data = nullptr) {
  mtl_test::SetIdentityCamera();
  CDspMesh::Draw(material, view, mesh, context, CMatMatrix43(), data);
}

// Fixture values of the scenes, shared with the references.
constexpr float kSceneSun[3] = {0.5f, 0.25f, 0.1f};
constexpr float kSceneAmbient[3] = {0.25f, 0.25f, 0.25f};
constexpr float kSceneWaterColor[3] = {0.4f, 0.6f, 0.8f};
constexpr uint32_t kSceneCube = 0xFF4080C0;
constexpr float kSceneEnvironmentStrength = 0.5f;

inline std::string SceneWaterText(bool mirror) {
  std::string text = "Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1\n";
  text += "Color 0.4 0.6 0.8 1 Color 0.4 0.6 0.8 1 Color 1 1 1 1\nSpecular 0 1 1\nEnvironment 0.5 1\n";
  text += mirror ? "Fresnel 1 1 1\n" : "Fresnel 0 0 1\n";
  return text;
}

// Flat water through its three passes: the masks of passes 3 and 5, the surface in pass 6; or the water of
// another template text on another mesh of simple vertices.
inline void WaterScene(CDspView* view, bool mirror, CDspTexture* cube, CDspTexture* reflection,
                       const std::string* otherText = nullptr, CDspMesh* otherMesh = nullptr) {
  const std::string text = otherText ? *otherText : SceneWaterText(mirror);
  CBaseMemoryStreamIn stream(text.data(), uint32_t(text.size()), false, false);
  CMtlWaterTemplate waterTemplate(&stream);
  CMtlWater water(&waterTemplate, 50.0f);
  SceneQuad flat(new CDspSimpleVertices(4, 0));
  CDspMesh& quad = otherMesh ? *otherMesh : flat;
  CDspMaterialDynamicData vectors(2);
  vectors.GetVectors()[0].Set(1, 1, 0, 0);
  vectors.GetVectors()[1].Set(0, -1, 0, 0);  // the mesh brings its positions
  SceneEnvironment set;
  set.records[3].texture = reflection;
  set.records[4].texture = cube;
  CDspContext context;
  CDspDirectionalLight sun;
  sun.Set(CMatVector3(0, -1, 0), kSceneSun);
  context.SetDirectionalLight(sun);
  context.SetColor(kSceneAmbient, 0);
  context.SetEnvironmentSet(&set);
  context.SetMode(4);
  for (int pass : {3, 5, 6}) {
    view->SetPass(pass, true);
    SceneDraw(&water, view, &quad, &context, &vectors);
  }
}

inline CDspContext SceneSunContext(float strength) {
  CDspContext context;
  CDspDirectionalLight sun;
  const float color[3] = {strength, strength, strength};
  sun.Set(CMatVector3(0, 0, 1), color);  // shining into the view, onto the quad
  context.SetDirectionalLight(sun);
  return context;
}

// Translucent, model 1, with an empty specific map: the diffuse map under the sun of 0.25.
constexpr uint32_t kSceneTranslucentDiffuse = 0xFFCC6633;
inline void TranslucentScene(CDspView* view) {
  SceneFiles()["tl_diffuse.dds"] = SceneDds(kSceneTranslucentDiffuse);
  SceneFiles()["tl_normals.dds"] = SceneDds(0xFF808000);  // object normal (0, 0, -1)
  SceneFiles()["tl_specific.dds"] = SceneDds(0x00000000);
  auto m = SceneMaterial(CMaterialStreamWriter(0x746C)
                             .AddTexture(kDspCodeDiffuse, "tl_diffuse.dds")
                             .AddTexture(kMtlCodeNormals, "tl_normals.dds")
                             .AddTexture(kDspCodeConstant1, "tl_specific.dds")
                             .AddColor(kDspCodeSpecular, 0, 0, 0)
                             .AddChoice(0)
                             .AddChoice(1)
                             .AddChoice(1)
                             .AddChoice(0));
  SceneQuad quad(new CDspCompressed32ByteVertices(4, 0));
  const CDspContext context = SceneSunContext(0.25f);
  SceneDraw(m.get(), view, &quad, &context);
}

// Multi-functional with tint mask 1: the tint between dark and bright by the diffuse red, lit by 0.5.
constexpr uint32_t kSceneTintDiffuse = 0xFF80C040;
constexpr float kSceneTintBright[3] = {0.8f, 0.4f, 1.0f};
inline void MultiFunctionalScene(CDspView* view) {
  SceneFiles()["mf_diffuse.dds"] = SceneDds(kSceneTintDiffuse);
  SceneFiles()["mf_mask.dds"] = SceneDds(0xFFFF0000);
  auto m = SceneMaterial(
      CMaterialStreamWriter(0x6D6D)
          .AddTexture(kDspCodeDiffuse, "mf_diffuse.dds")
          .AddTexture(kDspCodeSpecular, "mf_mask.dds")
          .AddColor(kDspCodeConstant1, 0, 0, 0)
          .AddColor(kDspCodeConstant2, kSceneTintBright[0], kSceneTintBright[1], kSceneTintBright[2]));
  SceneQuad quad(new CDspStdVertices(4, 0));
  const CDspContext context = SceneSunContext(0.5f);
  SceneDraw(m.get(), view, &quad, &context);
}

// A ghost adding a white LayerA times its layer colour; the gradients are clear.
constexpr float kSceneLayerColor[3] = {0.6f, 0.3f, 0.1f};
inline void GhostScene(CDspView* view) {
  SceneFiles()["gh_white.dds"] = SceneDds(0xFFFFFFFF);
  SceneFiles()["gh_clear.dds"] = SceneDds(0x00000000);
  CMtlGhostly ghost("gh_white.dds", "gh_clear.dds", "gh_clear.dds", "");
  for (int i = 0; i < 3; ++i) ghost.layerColor[i] = kSceneLayerColor[i];
  ghost.blendKind = 0;
  SceneQuad quad(new CDspCompressed32ByteVertices(4, 0));
  CDspContext context;
  SceneDraw(&ghost, view, &quad, &context);
}

// Transparent environment: a red diffuse map of alpha 128 under white context colours, blended.
inline void TransparentEnvScene(CDspView* view) {
  SceneFiles()["te_diffuse.dds"] = SceneDds(0x80FF0000);
  auto m = SceneMaterial(CMaterialStreamWriter(0x6D74).AddTexture(kDspCodeDiffuse, "te_diffuse.dds"));
  SceneQuad quad(new CDspCompressed32ByteVertices(4, 0));
  CDspContext context;
  const float white[3] = {1, 1, 1};
  context.SetColor(white, 0);
  context.SetColor(white, 1);
  SceneDraw(m.get(), view, &quad, &context);
}

// Lacquer under two point lights: drawn twice, the second pass with the second light, added.
constexpr float kSceneLacquerLight = 0.1f;
inline CMatVector3 SceneLacquerLightPosition(int i) {
  return CMatVector3(i == 0 ? -10.0f : 10.0f, 0.0f, -10.0f);
}
inline void LacquerScene(CDspView* view) {
  SceneFiles()["lq_diffuse.dds"] = SceneDds(0xFF808080);
  SceneFiles()["lq_normals.dds"] = SceneDds(0xFF808000);
  SceneFiles()["lq_specific.dds"] = SceneDds(0x00000000);
  auto m = SceneMaterial(CMaterialStreamWriter(0x736C)
                             .AddTexture(kDspCodeDiffuse, "lq_diffuse.dds")
                             .AddTexture(kMtlCodeNormals, "lq_normals.dds")
                             .AddTexture(kDspCodeSpecular, "lq_specific.dds"));
  SceneQuad quad(new CDspCompressed16ByteVertices(4, 0));
  CDspContext context;
  const float color[3] = {kSceneLacquerLight, kSceneLacquerLight, kSceneLacquerLight};
  for (int i = 0; i < 2; ++i) {
    CDspLight light;
    InitPointLight(SceneLacquerLightPosition(i), color, light, 1000.0f, 1.0f, 0);
    context.AddPointLight(light);
  }
  SceneDraw(m.get(), view, &quad, &context);
}

}  // namespace mtl_scenes
