// Fuzz target of the shader families' variant blocks: the bytes as the stored block of a test-only pixel
// and vertex variant, and (since mutated zlib streams rarely pass their checksum) the bytes as the text of
// a well-formed block, requested through LoadVariant at each model, twice, so whatever inflates whole
// reaches the recording layer; then the families destroyed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestShaders.h"

namespace {

using glowcraft::CGcxRecordingLayer;
using glowcraft::GcxShaderConstant;
using glowcraft::GcxTestVariantSource;

std::string SeedBlock(const std::string& text) {
  const std::vector<unsigned char> block = glowcraft::MakeShaderBlock(text);
  return std::string(block.begin(), block.end());
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(SeedBlock(std::string("vs_3_0\ndcl_position v0\nmov oPos, v0\n", 35) + '\0'));
  seeds.push_back(SeedBlock(std::string("ps_3_0\nmov oC0, c0\n") + '\0'));
  seeds.push_back(SeedBlock("ps_3_0 no final zero"));
  seeds.push_back(SeedBlock(std::string("vs_3_0\0inner zero\0", 18)));
  seeds.push_back(SeedBlock(std::string(1, '\0')));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<unsigned char> raw(data, data + size);
  const std::vector<unsigned char> packed =
      glowcraft::MakeShaderBlock(std::string(reinterpret_cast<const char*>(data), size), 1);
  // One manager for the run: its shared buffers take far longer to build than a block to read.
  static CGcxRecordingLayer layer;
  static glowcraft::CGcxTestManager manager(layer, 0x13);
  layer.ClearCalls();
  std::vector<GcxTestVariantSource> sources(2);
  sources[0].mask = 0x00;
  sources[1].mask = 0x08;
  sources[1].constants.push_back(GcxShaderConstant{4, 1, 2, 3, 4});
  for (const std::vector<unsigned char>* block : {&raw, &packed}) {
    glowcraft::CGcxTestPixelShader pixel(manager, sources);
    glowcraft::CGcxTestVertexShader vertex(manager, sources);
    pixel.table.SetBlock(0, *block);
    vertex.table.SetBlock(1, *block);
    for (uint16_t model : {glowcraft::kGcxShaderModel30, glowcraft::kGcxShaderModel20}) {
      for (int round = 0; round < 2; ++round) {
        uint32_t count = 0;
        const GcxShaderConstant* constants = nullptr;
        const int32_t p = pixel.LoadVariant(model, 0x00, count, constants);
        const int32_t v = vertex.LoadVariant(model, 0x08, count, constants);
        if (!pixel.currentRegisterMap || !vertex.currentRegisterMap) std::abort();
        // Whatever was created came from a whole text with its one zero byte last.
        for (int32_t handle : {p, v})
          if (handle != -1 && layer.GetShaders()[size_t(handle)].length !=
                                  static_cast<int32_t>(layer.GetShaders()[size_t(handle)].text.size() + 1))
            std::abort();
      }
    }
  }
  if (layer.LiveShaders() != 0) std::abort();
  return 0;
}
