// The bright parts of the picture, extracted into a small target, blurred a number of times and added
// back tinted through a numbered blend mode.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/display/postfx/CDspPostEffect.h"
#include "engine/display/postfx/DspPostEffectShared.h"

class CDspRendertargetTexture;

class CDspPostEffectGlow : public CDspPostEffect {
 public:
  static constexpr uint32_t kBlockVersion = 3;
  // Threshold components are held below 1, where the bright pass's scale would be infinite.
  static constexpr float kMaxThreshold = 0.999f;

  // Reads the block. A target side of 0 or above DspPostFxShared::kMaxTargetSize, targets beyond the file's
  // remaining bytes (targetBytesLeft, in/out; null: a block read on its own, with a whole file's budget) or a
  // pass count outside 0..kMaxBlurPasses are refused: the stream is marked failed.
  explicit CDspPostEffectGlow(CBaseStreamIn& in, uint64_t* targetBytesLeft = nullptr);
  ~CDspPostEffectGlow() override;

  uint32_t GetTypeCode() const override { return DspPostEffectCode::kGlow; }
  void Prepare(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Render(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Write(CBaseStreamOut& out) override;

  // The bright pass's scale 1 / (1 - t) and bias -t / (1 - t) per channel; the fourth values are 1.
  void GetBrightScaleBias(float scale[4], float bias[4]) const;
  // The tint with its alpha times the weight, and the multiplier, as the blend mode needs them.
  void GetRenderColors(float colour[4], float multiplier[4]) const;
  // The target holding the result after all passes.
  uint32_t ResultTarget() const { return DspPostFxShared::ResultTarget(m_blurPasses); }

  const DspPostEffectKernel& GetBrightKernel() const { return m_brightKernel; }
  const DspPostEffectKernel& GetBlurKernel() const { return m_blurKernel; }
  const float* GetThreshold() const { return m_threshold; }
  uint32_t GetBlendMode() const { return m_blendMode; }
  int32_t GetBlurPasses() const { return m_blurPasses; }
  uint32_t GetTargetWidth() const { return m_targetWidth; }
  uint32_t GetTargetHeight() const { return m_targetHeight; }

 private:
  DspPostEffectKernel m_brightKernel;
  DspPostEffectKernel m_blurKernel;
  uint32_t m_blendMode = 0;
  float m_tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t m_blurPasses = 0;
  uint32_t m_targetWidth = 0;
  uint32_t m_targetHeight = 0;
  bool m_flag = false;  // kept for the file, not used in drawing
  float m_threshold[3] = {0.0f, 0.0f, 0.0f};
  int32_t m_passCounter = 0;
  std::unique_ptr<CDspRendertargetTexture> m_targets[2];
};
