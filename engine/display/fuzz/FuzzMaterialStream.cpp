// Fuzz target of the material reader: materials read one after another from a stream (the first byte
// chooses the byte order), as a mesh file's sub-mesh list reads them, each described, copied and
// applied. The game's material factory is registered with a display on the recording device, as the
// application registers it, so the CMtl families read their parameters too.
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspStandardMaterials.h"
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
    // The CMtl families, with the textures, choices and flags they read.
    for (uint16_t code : {0x6461, 0x6D23, 0x6D61, 0x6D62, 0x6D64, 0x6D66, 0x6D6C, 0x6D6E, 0x6D73, 0x6D75,
                          0x6D78, 0x7374, 0x746D}) {
      CMaterialStreamWriter w(code);
      w.AddTexture(kDspCodeDiffuse, "d.dds").AddTexture(kDspCodeConstant1, "c.dds", 2);
      w.AddColor(kDspCodeSpecular, 1, 0, 1).AddScalar(kDspCodeSpecular, 16).AddChoice(4).AddChoice(1);
      w.SetFlags(0x80000007u).AppendTo(bytes, big);
    }
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

namespace {
// The display and the registered factory for the whole run.
struct FuzzMaterialDisplay {
  FuzzMaterialDisplay() {
    // The run draws millions of materials: a call log kept for all of them would fill the memory.
    D3D9Rec::CurrentScript().logEnabled = false;
    if (CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings()))
      CDspMain::Get()->AddMaterialCallbacks(&factory);
  }
  CMtlMaterialCallbacks factory;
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
    delete material;
  }
  return 0;
}
