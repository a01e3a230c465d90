/*
 * Turns shader texts into compressed blocks and serves them as variant descriptors. The table's
 * constructor builds one block and one register map for each source, so the three vectors share an
 * index. Describe hands out pointers into those vectors and copies no data, so a descriptor must
 * not outlive the table.
 */
#include "glowcraft/testing/CGcxTestShaders.h"

#include "glowcraft/base/CBaseMemoryStreamOut.h"

namespace glowcraft {

std::vector<unsigned char> MakeShaderBlock(const std::string& bytes, int level) {
  CBaseMemoryStreamOut text(0);
  text.Write(bytes.data(), static_cast<int>(bytes.size()));
  CBaseMemoryStreamOut block(0);
  // A failed compression yields an empty block, which Describe reports as a null pointer with size
  // 0.
  if (!text.WriteCompressed(block, true, level)) return {};
  return std::vector<unsigned char>(block.GetData(), block.GetData() + block.GetSize());
}

CGcxTestVariantTable::CGcxTestVariantTable(const std::vector<GcxTestVariantSource>& sources)
    : m_sources(sources) {
  for (size_t i = 0; i < m_sources.size(); ++i) {
    m_blocks.push_back(MakeShaderBlock(m_sources[i].text + std::string(1, '\0')));
    // Slots not set below hold 255. Source 2 with mask 5 gives a map that starts 2, 5, model, 255.
    std::vector<int32_t> map(CGcxGeneratedShader::kUnusedRegisterMapSlots, 255);
    map[0] = static_cast<int32_t>(i);
    map[1] = static_cast<int32_t>(m_sources[i].mask);
    map[2] = m_sources[i].model;
    m_maps.push_back(std::move(map));
  }
}

void CGcxTestVariantTable::SetBlock(int32_t index, std::vector<unsigned char> block) {
  // The replaced block's memory is released, so a descriptor fetched earlier for this index must
  // be fetched again.
  if (index >= 0 && static_cast<size_t>(index) < m_blocks.size()) m_blocks[size_t(index)] = std::move(block);
}

void CGcxTestVariantTable::Describe(int32_t index, GcxShaderVariant& out) const {
  if (index < 0 || static_cast<size_t>(index) >= m_sources.size()) {
    // Clears the output, so a reused descriptor keeps nothing from an earlier call.
    out = GcxShaderVariant{};
    return;
  }
  const GcxTestVariantSource& source = m_sources[size_t(index)];
  const std::vector<unsigned char>& block = m_blocks[size_t(index)];
  out = GcxShaderVariant{source.mask,
                         source.model,
                         block.empty() ? nullptr : block.data(),
                         static_cast<int32_t>(block.size()),
                         source.constants.empty() ? nullptr : source.constants.data(),
                         static_cast<int32_t>(source.constants.size())};
}

const int32_t* CGcxTestVariantTable::Map(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_maps.size()) return nullptr;
  return m_maps[size_t(index)].data();
}

}  // namespace glowcraft
