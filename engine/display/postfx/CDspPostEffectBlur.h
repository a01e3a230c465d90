// The picture blurred in two small targets of its own, optionally along one direction and shifted, laid
// over the frame with the effect's weight as opacity, optionally shaped by a mask.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/postfx/CDspPostEffect.h"
#include "engine/display/postfx/DspPostEffectShared.h"

class CDspRendertargetTexture;
class CDspStdTexture;

class CDspPostEffectBlur : public CDspPostEffect {
 public:
  static constexpr uint32_t kBlockVersion = 4;

  // Reads the block. A target side of 0 or above DspPostFxShared::kMaxTargetSize, targets beyond the file's
  // remaining bytes (targetBytesLeft, in/out; null: a block read on its own, with a whole file's budget) or a
  // pass count outside 0..kMaxBlurPasses are refused: the stream is marked failed.
  explicit CDspPostEffectBlur(CBaseStreamIn& in, uint64_t* targetBytesLeft = nullptr);
  ~CDspPostEffectBlur() override;

  uint32_t GetTypeCode() const override { return DspPostEffectCode::kBlur; }
  void Prepare(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Render(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Write(CBaseStreamOut& out) override;

  // The first pass's step: the offset times the weight.
  void GetFirstStep(float step[2]) const;
  // The target holding the result after all passes.
  uint32_t ResultTarget() const { return DspPostFxShared::ResultTarget(m_blurPasses); }

  const DspPostEffectKernel& GetKernel() const { return m_kernel; }
  const float* GetOffset() const { return m_offset; }
  const float* GetPassStep() const { return m_passStep; }
  bool IsDirectional() const { return m_directional; }
  bool HasMask() const { return m_hasMask; }
  const std::string& GetMaskName() const { return m_maskName; }

 private:
  uint32_t m_targetWidth = 0;
  uint32_t m_targetHeight = 0;
  int32_t m_blurPasses = 0;
  float m_scale[2] = {1.0f, 1.0f};
  float m_passStep[2] = {0.0f, 0.0f};
  float m_offset[2] = {0.0f, 0.0f};
  float m_angle = 0.0f;
  bool m_directional = false;
  int32_t m_passCounter = 0;
  std::unique_ptr<CDspRendertargetTexture> m_targets[2];
  std::unique_ptr<CDspStdTexture> m_mask;
  std::string m_maskName;
  bool m_hasMask = false;
  DspPostEffectKernel m_kernel;
};
