// A family of generated shader programs: one variant per supported feature mask, chosen for a shader model,
// inflated and created through the manager at its first request and kept until the family goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/GcxShaderVariant.h"

namespace glowcraft {

struct GcxShaderSlot {
  int32_t handle = -1;
  const int32_t* registerMap = nullptr;
};

class CGcxGeneratedShader {
 public:
  // Slots of any register map that no variant stands behind: every input unused.
  static constexpr int kUnusedRegisterMapSlots = 64;
  static const int32_t* UnusedRegisterMap();

  CGcxGeneratedShader(uint32_t slotCount, uint32_t descriptorCount, uint32_t allFeatures);
  CGcxGeneratedShader(const CGcxGeneratedShader&) = delete;
  CGcxGeneratedShader& operator=(const CGcxGeneratedShader&) = delete;
  // The kinds release their created slots.
  virtual ~CGcxGeneratedShader();

  // The program of the text (length in bytes with the final zero), or -1.
  virtual int32_t CreateProgram(const GcxShaderVariant& variant, const char* text, int32_t length) = 0;
  // The slot of mask, -1 when it has none.
  virtual int32_t GetVariantIndex(uint32_t mask) = 0;
  virtual void GetVariantDescriptor(int32_t index, GcxShaderVariant& out) = 0;
  virtual const int32_t* GetConstants(int32_t index) = 0;

  // The program of mask at model (-1 when it has no variant, its block is bad or the host refuses it);
  // constantCount and constants get the variant's literal constants on every request.
  int32_t LoadVariant(uint16_t model, uint32_t mask, uint32_t& constantCount,
                      const GcxShaderConstant*& constants);
  // The last descriptor of mask with the highest model at or below model; out and registerMap get it, or a
  // zeroed descriptor and the unused map when none qualifies.
  const int32_t* FindBestVariant(uint16_t model, uint32_t mask, GcxShaderVariant& out,
                                 const int32_t*& registerMap);

  // The register map of the variant the latest request returned.
  const int32_t* currentRegisterMap = nullptr;

  uint32_t GetSlotCount() const { return m_slotCount; }
  const GcxShaderSlot& GetSlot(uint32_t index) const { return m_slots[index]; }
  uint32_t GetDescriptorCount() const { return m_descriptorCount; }
  uint32_t GetAllFeatures() const { return m_allFeatures; }

 protected:
  GcxShaderSlot& Slot(uint32_t index) { return m_slots[index]; }

 private:
  uint32_t m_slotCount;
  std::unique_ptr<GcxShaderSlot[]> m_slots;
  uint32_t m_descriptorCount;
  uint32_t m_allFeatures;
};

// Appends the names of the table's features present in mask, each followed by one blank.
void DescribeShaderMask(const GcxShaderFeatureName* names, uint32_t mask, std::string& text);

// What sets the two kinds apart: slot and mask counts, the mask table's loops, the feature names, the
// model a flag word selects, how a text reaches the host and how a program is released.
struct GcxPixelShaderKind {
  static constexpr uint32_t kSlotCount = 20;
  static constexpr uint32_t kMaskCount = 64;
  static const GcxShaderFeatureName kFeatureNames[];
  static void Build(int32_t* table);
  static uint16_t ModelForFlags(uint32_t flags);
  static int32_t CreateProgram(CGcxManager& manager, const GcxShaderVariant& variant, const char* text,
                               int32_t length);
  static void Release(CGcxManager& manager, int32_t handle);
};

struct GcxVertexShaderKind {
  static constexpr uint32_t kSlotCount = 288;
  static constexpr uint32_t kMaskCount = 2048;
  static const GcxShaderFeatureName kFeatureNames[];
  static void Build(int32_t* table);
  static uint16_t ModelForFlags(uint32_t flags);
  static int32_t CreateProgram(CGcxManager& manager, const GcxShaderVariant& variant, const char* text,
                               int32_t length);
  static void Release(CGcxManager& manager, int32_t handle);
};

// A family of one kind over the manager, at the model the manager's flag word selects; the kind's
// mask-to-slot table is shared by every family of the kind.
template <typename Kind>
class CGcxGeneratedShaderFamily : public CGcxGeneratedShader {
 public:
  static constexpr uint32_t kSlotCount = Kind::kSlotCount;
  static constexpr uint32_t kMaskCount = Kind::kMaskCount;
  static constexpr const GcxShaderFeatureName* kFeatureNames = Kind::kFeatureNames;

  CGcxGeneratedShaderFamily(uint32_t descriptorCount, uint32_t allFeatures, CGcxManager& manager)
      : CGcxGeneratedShader(kSlotCount, descriptorCount, allFeatures),
        m_manager(manager),
        m_model(Kind::ModelForFlags(manager.GetFlags())) {
    if (s_variantTable[0] == -2) BuildVariantTable();
  }
  ~CGcxGeneratedShaderFamily() override {
    for (uint32_t i = 0; i < GetSlotCount(); ++i)
      if (GetSlot(i).handle != -1) Kind::Release(m_manager, GetSlot(i).handle);
  }

  int32_t CreateProgram(const GcxShaderVariant& variant, const char* text, int32_t length) override {
    return Kind::CreateProgram(m_manager, variant, text, length);
  }
  int32_t GetVariantIndex(uint32_t mask) override {
    if (mask >= kMaskCount) return -1;
    if (s_variantTable[0] == -2) BuildVariantTable();
    return s_variantTable[mask];
  }
  int32_t GetShader(uint32_t mask) {
    uint32_t count = 0;
    const GcxShaderConstant* constants = nullptr;
    return LoadVariant(m_model, mask, count, constants);
  }
  int32_t GetShaderWithConstants(uint32_t mask, uint32_t& constantCount,
                                 const GcxShaderConstant*& constants) {
    return LoadVariant(m_model, mask, constantCount, constants);
  }

  static void BuildVariantTable() { Kind::Build(s_variantTable); }
  static bool IsMaskSupported(uint32_t mask) {
    if (mask >= kMaskCount) return false;
    if (s_variantTable[0] == -2) BuildVariantTable();
    return s_variantTable[mask] != -1;
  }
  static void DescribeVariant(uint32_t mask, std::string& text) {
    DescribeShaderMask(Kind::kFeatureNames, mask, text);
  }
  // The mask-to-slot table: entry 0 holds -2 until it is built.
  static const int32_t* GetVariantTable() { return s_variantTable; }
  // The model a family runs at under a flag word.
  static uint16_t ModelForFlags(uint32_t flags) { return Kind::ModelForFlags(flags); }

  uint16_t GetModel() const { return m_model; }

 private:
  CGcxManager& m_manager;
  uint16_t m_model;
  static inline int32_t s_variantTable[Kind::kMaskCount] = {-2};
};

class CGcxGeneratedPixelShader : public CGcxGeneratedShaderFamily<GcxPixelShaderKind> {
 public:
  using CGcxGeneratedShaderFamily::CGcxGeneratedShaderFamily;
};

class CGcxGeneratedVertexShader : public CGcxGeneratedShaderFamily<GcxVertexShaderKind> {
 public:
  using CGcxGeneratedShaderFamily::CGcxGeneratedShaderFamily;
};

}  // namespace glowcraft
