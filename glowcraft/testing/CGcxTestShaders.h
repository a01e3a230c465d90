// Test-only pieces of the shader families: a manager whose flag word a test sets, and generated classes
// whose variants are made from texts at run time with the block writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"

namespace glowcraft {

class CGcxTestManager : public CGcxManager {
 public:
  CGcxTestManager(GcxSystemLayer& layer, uint32_t flags) : CGcxManager(layer, flags, 1.0f) {}
  // Any flag word, also one the manager would normalise away.
  void SetFlags(uint32_t flags) { OverrideFlags(flags); }
};

struct GcxTestVariantSource {
  uint32_t mask = 0;
  uint16_t model = kGcxShaderModel30;
  std::string text;  // the block holds it with one zero byte added
  std::vector<GcxShaderConstant> constants;
};

// The stored block of bytes as they are (no zero byte added), made with the block writer.
std::vector<unsigned char> MakeShaderBlock(const std::string& bytes, int level = 9);

// The variants of a generated class; register map i holds {i, mask, model} and unused slots.
class CGcxTestVariantTable {
 public:
  explicit CGcxTestVariantTable(const std::vector<GcxTestVariantSource>& sources);
  // Puts raw bytes in place of variant index's block.
  void SetBlock(int32_t index, std::vector<unsigned char> block);
  void Describe(int32_t index, GcxShaderVariant& out) const;
  const int32_t* Map(int32_t index) const;
  uint32_t Count() const { return static_cast<uint32_t>(m_sources.size()); }

 private:
  std::vector<GcxTestVariantSource> m_sources;
  std::vector<std::vector<unsigned char>> m_blocks;
  std::vector<std::vector<int32_t>> m_maps;
};

// A generated class of the family's kind over the given variants, with every feature bit of the kind.
template <typename Family, uint32_t kAllFeatures>
class CGcxTestShader : public Family {
 public:
  CGcxTestShader(CGcxManager& manager, const std::vector<GcxTestVariantSource>& sources)
      : Family(static_cast<uint32_t>(sources.size()), kAllFeatures, manager), table(sources) {}
  void GetVariantDescriptor(int32_t index, GcxShaderVariant& out) override { table.Describe(index, out); }
  const int32_t* GetConstants(int32_t index) override { return table.Map(index); }
  CGcxTestVariantTable table;
};

using CGcxTestPixelShader = CGcxTestShader<CGcxGeneratedPixelShader, 63>;
using CGcxTestVertexShader = CGcxTestShader<CGcxGeneratedVertexShader, 2047>;

}  // namespace glowcraft
