/*
 * Finds, inflates and creates shader programs on demand, independent of the shader kind. A request
 * turns its feature mask into a slot, picks the best descriptor for the model, and creates the
 * program only if the slot has no handle yet. Derived classes supply the index, descriptors,
 * register maps and program creation through virtual calls.
 */
#include "glowcraft/shaders/CGcxGeneratedShader.h"

#include <cstring>

#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"

namespace glowcraft {
namespace {

struct UnusedRegisterMapTable {
  int32_t slots[CGcxGeneratedShader::kUnusedRegisterMapSlots];
  UnusedRegisterMapTable() {
    // 255 marks an input as unused.
    for (int32_t& slot : slots) slot = 255;
  }
};

const UnusedRegisterMapTable kUnusedRegisterMapTable;

}  // namespace

const int32_t* CGcxGeneratedShader::UnusedRegisterMap() { return kUnusedRegisterMapTable.slots; }

CGcxGeneratedShader::CGcxGeneratedShader(uint32_t slotCount, uint32_t descriptorCount, uint32_t allFeatures)
    : m_slotCount(slotCount),
      m_slots(new GcxShaderSlot[slotCount]),
      m_descriptorCount(descriptorCount),
      m_allFeatures(allFeatures) {}

CGcxGeneratedShader::~CGcxGeneratedShader() = default;

// The scan overwrites out with every descriptor it visits, so the winner is read again at the end.
// Because ties are accepted, candidates 1, 2, 2, 3 for model 2 select the third.
const int32_t* CGcxGeneratedShader::FindBestVariant(uint16_t model, uint32_t mask, GcxShaderVariant& out,
                                                    const int32_t*& registerMap) {
  int32_t best = -1;
  uint16_t bestModel = 0;
  for (uint32_t i = 0; i < m_descriptorCount; ++i) {
    GetVariantDescriptor(static_cast<int32_t>(i), out);
    const uint16_t candidate = static_cast<uint16_t>(out.model);
    if (out.mask == mask && candidate <= model && candidate >= bestModel) {
      best = static_cast<int32_t>(i);
      bestModel = candidate;
    }
  }
  if (best < 0) {
    // No descriptor to read: the request gets nothing rather than the record before the table.
    out = GcxShaderVariant{mask, 0, nullptr, 0, nullptr, 0};
    registerMap = UnusedRegisterMap();
    return registerMap;
  }
  GetVariantDescriptor(best, out);
  registerMap = GetConstants(best);
  if (!registerMap) registerMap = UnusedRegisterMap();
  return registerMap;
}

// A slot is keyed by mask alone, so a family must keep to one model, as the template does with
// m_model. A failed creation leaves the handle at -1, and the next request tries again.
int32_t CGcxGeneratedShader::LoadVariant(uint16_t model, uint32_t mask, uint32_t& constantCount,
                                         const GcxShaderConstant*& constants) {
  const int32_t index = GetVariantIndex(mask);
  if (index < 0 || static_cast<uint32_t>(index) >= m_slotCount) {
    // A mask without a variant has no slot to read.
    constantCount = 0;
    constants = nullptr;
    currentRegisterMap = UnusedRegisterMap();
    return -1;
  }
  GcxShaderSlot& slot = m_slots[static_cast<uint32_t>(index)];
  GcxShaderVariant descriptor{};
  // Runs even when the program exists, since the slot does not store the constants. It also writes
  // the slot's register map through the reference.
  FindBestVariant(model, mask, descriptor, slot.registerMap);
  constantCount = descriptor.constantCount > 0 ? static_cast<uint32_t>(descriptor.constantCount) : 0;
  constants = constantCount ? descriptor.constants : nullptr;
  // Count and pointer agree: a null pointer always comes with a count of zero.
  if (!constants) constantCount = 0;
  currentRegisterMap = slot.registerMap;
  if (slot.handle == -1 && descriptor.compressedText && descriptor.compressedSize >= 8) {
    CBaseMemoryStreamIn in(descriptor.compressedText, descriptor.compressedSize, false, false);
    const CBaseInflatedBuffer inflated(in);
    const unsigned char* text = inflated.GetData();
    const uint32_t size = inflated.GetSize();
    // Only a whole text with its one zero byte last reaches the host.
    if (text && size > 0 && size <= static_cast<uint32_t>(INT32_MAX) &&
        std::memchr(text, 0, size) == text + size - 1)
      slot.handle =
          CreateProgram(descriptor, reinterpret_cast<const char*>(text), static_cast<int32_t>(size));
  }
  return slot.handle;
}

// Replaces the previous contents of text. With the pixel table, mask 0x3A gives "normal_mapping
// pointx3 ".
void DescribeShaderMask(const GcxShaderFeatureName* names, uint32_t mask, std::string& text) {
  text.clear();
  for (const GcxShaderFeatureName* entry = names; entry->value != 0; ++entry) {
    // Every bit of an entry must be present, so a partial overlap does not match.
    if ((mask & entry->value) != entry->value) continue;
    text += entry->name;
    text += ' ';
    // Removing the matched bits keeps 0x38 from also reporting the entries for 0x18 and 0x08.
    mask &= ~entry->value;
  }
}

}  // namespace glowcraft
