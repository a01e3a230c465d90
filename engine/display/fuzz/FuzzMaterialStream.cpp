// Fuzz target of the material reader: materials read one after another from a stream (the first byte
// chooses the byte order), as a mesh file's sub-mesh list reads them, each described, copied and
// applied: with no context, and in a view's passes with a context holding a layer record, an environment
// set with records and light maps, a sun and more lights than a draw keeps, then through its extra passes.
// The game's material factory is registered with a display on the recording device, as the application
// registers it, so the CMtl families read their parameters too.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (bool big : {false, true}) {
    std::vector<uint8_t> bytes(1, big ? 1 : 0);
    CMaterialStreamWriter(0x7364)
        .AddColor(kDspCodeDiffuse, 1, 0.5f, 0)
        .SetFlags(0x80000000u)
        .AppendTo(bytes, big);
    CMaterialStreamWriter(0xF8F0).AddScalar(kDspCodeConstant1, 0.5f).AddChoice(3).AppendTo(bytes, big);
    CMaterialStreamWriter(0x6868)
        .AddScalar(kDspCodeConstant4, 2)
        .AddTexture(kDspCodeDiffuse, "n.dds", 1)
        .AppendTo(bytes, big);
    CMaterialStreamWriter(0xF8F1).AppendTo(bytes, big);
    CMaterialStreamWriter(0xF8F2).AppendTo(bytes, big);
    CMaterialStreamWriter(0xF8F3).SetFlags(1).AppendTo(bytes, big);
    // Every CMtl family, with the textures, choices and flags they read.
    for (const CMtlMaterialFamily& family : CMtlMaterialCallbacks::GetFamilies()) {
      CMaterialStreamWriter w(uint16_t(family.typeCode));
      w.AddTexture(kDspCodeDiffuse, "d.dds").AddTexture(kDspCodeConstant1, "c.dds", 2);
      w.AddColor(kDspCodeSpecular, 1, 0, 1).AddScalar(kDspCodeSpecular, 16).AddChoice(4).AddChoice(1);
      w.SetFlags(0x80000007u).AppendTo(bytes, big);
    }
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

namespace {

// Two environment records and two light maps, found by keys 3 and 8; other keys get the default.
class FuzzEnvironmentSet : public CDspEnvironmentSet {
 public:
  const CDspEnvironmentRecord* GetRecord(int number) const override {
    return number == 3 || number == 8 ? &records[number == 8] : nullptr;
  }
  CDspTexture* FindLightMap(uint32_t key, CDspTexture* defaultTexture) const override {
    return key == 3 || key == 8 ? lightMaps[key == 8] : defaultTexture;
  }
  CDspEnvironmentRecord records[2];
  CDspTexture* lightMaps[2] = {};
};

// The display, the registered factory, a view in its frame and a rich context for the whole run.
struct FuzzMaterialDisplay {
  FuzzMaterialDisplay() {
    // The run draws millions of materials: a call log kept for all of them would fill the memory.
    D3D9Rec::CurrentScript().logEnabled = false;
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
      return;
    CDspMain::Get()->AddMaterialCallbacks(&factory);
    for (int i = 0; i < 2; ++i) {
      textures[i] = std::make_unique<CDspStdTexture>(4, 4, 0, 0);
      environment.records[i].texture = textures[i].get();
      environment.lightMaps[i] = textures[i].get();
    }
    layer.keyA = 3;
    layer.keyB = -1;
    context.SetLayerRecord(&layer);
    context.SetEnvironmentSet(&environment);
    CDspDirectionalLight sun;
    sun.direction = CMatVector3(0, -1, 0.5f).Normalized();
    context.SetDirectionalLight(sun);
    const float white[3] = {1, 1, 1};
    for (int i = 0; i < 9; ++i) {
      CDspLight light;
      InitPointLight(CMatVector3(float(i), 2, 0), white, light, 10, 1, 0);
      context.AddPointLight(light);
    }
    if (CDspMain::Get()->BeginFrame()) view = CDspMain::Get()->CreateScreenView(0, 1);
    if (view && !view->Begin(1, true, true)) view = nullptr;
  }
  CMtlMaterialCallbacks factory;
  FuzzEnvironmentSet environment;
  std::unique_ptr<CDspStdTexture> textures[2];
  CDspLayerRecord layer;
  CDspContext context;
  CDspView* view = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzMaterialDisplay display;
  if (size < 1 || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data + 1, uint32_t(size - 1), false, (data[0] & 1) != 0);
  for (int i = 0; i < 64; ++i) {
    CDspMaterial* material = CDspMaterial::Read(stream);
    if (!material) break;
    CDspMaterialDescription description;
    material->Describe(description);
    float color[3];
    float value = 0;
    material->FindColorParameter(kDspCodeDiffuse, color);
    material->FindScalarParameter(kDspCodeConstant1, &value);
    CDspVertexColorMaterial copy;
    material->CopyParameters(&copy);
    material->Apply(nullptr, nullptr, nullptr);
    material->EndPasses(1, true);
    if (display.view) {
      for (int pass : {1, 6}) {
        display.view->SetPass(pass, true);
        material->Apply(display.view, &display.context, nullptr);
        int extra = 1;
        // A material asks for at most a few extra passes; the bound keeps a broken one from looping.
        for (; extra < 16 && material->NextPass(display.view, &display.context, extra); ++extra) {
        }
        material->EndPasses(pass, extra > 1);
      }
    }
    delete material;
  }
  return 0;
}
