// The bases of the generated shader classes: each class carries a table of precompiled variants (one per
// feature combination and shader model, zlib-compressed bytecode) and a constant row per variant naming
// the registers and samplers of its inputs. A variant is inflated and created on first use and bound
// through the state caches; the lit and skinned combinations upload the context's records. The classes
// themselves are generated from engine/display/shaders into CDspShaders.h.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseSmallObject.h"

class CDspContext;
struct CDspSkinningPalette;
struct CMatVector4;

// One descriptor row: the feature bits of the variant, its model (0x200, 0x300) and its packed data.
struct CDspShaderDescriptor {
  uint32_t feature;
  uint32_t model;
  uint32_t packedSize;
  uint32_t unpackedSize;
  const void* data;
};

class CDspGeneratedShader {
 public:
  virtual ~CDspGeneratedShader();
  virtual void GetDescriptor(int index, CDspShaderDescriptor* out) const = 0;
  // The constant row of variant index, or null for a class without inputs.
  virtual const int32_t* GetConstantRow(int index) const = 0;

  // The row of the highest model the device offers for the feature index (the later row on equal
  // models); false when none fits.
  bool FindVariant(uint32_t feature, CDspShaderDescriptor* out, const int32_t** row);

  int GetKind() const { return m_kind; }
  int GetDescriptorCount() const { return m_descriptorCount; }
  uint32_t GetFeatureMask() const { return m_featureMask; }
  uint32_t GetModel() const { return m_model; }
  const int32_t* GetCurrentRow() const { return m_currentRow; }
  int GetSlotHandle(int slot) const { return slot >= 0 && slot < m_slotCount ? m_slots[slot].handle : -1; }

  // The text of the last refused combination (names of its bits, each followed by a blank).
  static const std::string& GetLastDiagnostic();
  // How many selections were refused so far (no variant, no row for the device's model, creation failed). A
  // draw whose material had a selection refused is skipped, so it never runs with another class's program.
  static uint32_t GetRefusalCount();

 protected:
  CDspGeneratedShader(int kind, int descriptorCount, int slotCount, uint32_t featureMask);
  // Binds the variant of feature in slot (creating it first); false when it cannot be had.
  bool BindSlot(int slot, uint32_t feature);
  void Refuse(const std::string& names);
  // Counts a refusal and drops the current row; answers false.
  bool Refused();
  // Column c of the current row, -1 without a row.
  int Column(int c) const { return m_currentRow && c >= 0 ? m_currentRow[c] : -1; }

  struct Slot {
    int handle = -1;
    const int32_t* row = nullptr;
  };
  const int32_t* m_currentRow = nullptr;

 private:
  CDspGeneratedShader(const CDspGeneratedShader&) = delete;
  CDspGeneratedShader& operator=(const CDspGeneratedShader&) = delete;

  int m_kind;
  int m_descriptorCount;
  uint32_t m_featureMask;
  uint32_t m_model = 0;
  int m_slotCount;
  Slot* m_slots;
};

class CDspGeneratedVertexShader : public CDspGeneratedShader {
 public:
  static constexpr int kSlotCount = 48;
  // The slot of a combination of vertex feature bits, -1 when it is not a valid one.
  static int SlotOf(uint32_t bits);
  // "softskinned shadowmap " and so on.
  static std::string FeatureNames(uint32_t bits);

  virtual int GetPaletteRegister() const { return -1; }
  virtual int GetProjectorRegister() const { return -1; }
  virtual int GetFogVolumeRegister() const { return -1; }
  virtual int GetSpareRegister() const { return -1; }

  bool Select(uint32_t bits);
  // Binds the soft (1) or rigid (2) variant and uploads the bones; answers 0xC.
  uint32_t SelectWithPalette(const CDspSkinningPalette& palette);
  // Binds the variant of the caller bits and the context's features (those of the mask), uploads what
  // they need and answers the skinning stream's format bits (0, 0x8 rigid, 0xC soft). An eye position
  // goes to the spare register when the variant has one. reserved is always 0.
  uint32_t Apply(const CDspContext* context, const CMatVector4* eye, int reserved, uint32_t callerBits);
  void Unbind() { m_currentRow = nullptr; }
  uint32_t GetBoundFeature() const { return m_boundFeature; }

 protected:
  CDspGeneratedVertexShader(int descriptorCount, uint32_t featureMask);

 private:
  uint32_t m_boundFeature = 0;
};

class CDspGeneratedPixelShader : public CDspGeneratedShader {
 public:
  static constexpr int kSlotCount = 40;
  static int SlotOf(uint32_t bits);
  // The light code of a light count: 0, 1, 3, 7 or 15.
  static uint32_t LightCode(int lightCount);
  // The feature bits a context adds (light code, 0x10, 0x20).
  static uint32_t ContextFeatures(const CDspContext& context);

  virtual int GetSpareRegister(int) const { return -1; }
  virtual int GetColorsRegister() const { return -1; }
  virtual int GetLightsRegister() const { return -1; }
  virtual int GetSpotLightsRegister() const { return -1; }
  virtual int GetLightSlotCount() const { return -1; }

  bool Apply(uint32_t bits, const CDspContext* context);
  void Unbind() { m_currentRow = nullptr; }
  // The two arrays of slots slots each (two registers a slot) that the upload sends.
  static void BuildLightArrays(const CDspContext& context, int slots, CMatVector4* lights,
                               CMatVector4* spots);

 protected:
  CDspGeneratedPixelShader(int descriptorCount, uint32_t featureMask);

 private:
  void UploadLights(const CDspContext& context);
};

// Applies a pixel shader for the time it lives, unbinding it at the end unless kept.
class CDspPixelShaderSelect : public CBaseSmallObject {
 public:
  CDspPixelShaderSelect(CDspGeneratedPixelShader* shader, uint32_t bits, const CDspContext* context);
  virtual ~CDspPixelShaderSelect();
  void Reapply(uint32_t bits, const CDspContext* context);
  void Keep() { m_keep = true; }

 private:
  CDspGeneratedPixelShader* m_shader;
  bool m_keep = false;
};
