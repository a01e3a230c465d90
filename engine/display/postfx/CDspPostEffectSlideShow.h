// Images over the frame, each in its own time window, moving, turning, scaling and recolouring from a
// start pose to an end pose, faded in and out and combined through a numbered blend mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CDspTexture.h"
#include "engine/display/postfx/CDspPostEffect.h"

struct SlideKey {
  float angle = 0.0f;                // radians
  float position[2] = {0.0f, 0.0f};  // clip-space centre, y up
  float scale = 1.0f;                // 1 covers the screen
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float fade = 0.0f;  // fraction of the duration: fade-in in the start pose, fade-out in the end
};

struct Slide {
  std::unique_ptr<CDspStdTexture> texture;
  std::string textureName;
  uint32_t blendMode = 0;
  float start = 0.0f;
  float duration = 0.0f;
  SlideKey startPose;
  SlideKey endPose;
};

// Where and how one slide is drawn at a moment.
struct SlidePose {
  float angle = 0.0f;
  float position[2] = {0.0f, 0.0f};
  float scale = 1.0f;
  float colour[4] = {};  // with the faded, weighted alpha and the blend mode's adjustment
  float multiplier[4] = {};
};

class CDspPostEffectSlideShow : public CDspPostEffect {
 public:
  static constexpr uint32_t kBlockVersion = 1;
  // Bytes of the smallest slide in the file.
  static constexpr uint32_t kMinSlideBytes = 4 + 4 + 8 + 2 * 36;

  explicit CDspPostEffectSlideShow(CBaseStreamIn& in);
  ~CDspPostEffectSlideShow() override;

  uint32_t GetTypeCode() const override { return DspPostEffectCode::kSlideShow; }
  void Render(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Write(CBaseStreamOut& out) override;
  void ListTimelineItems(std::vector<TimelineItem>* items) override;

  // False when the slide is not drawn at local time (outside its window, or no alpha left).
  static bool EvaluateSlide(const Slide& slide, float localTime, float weight, SlidePose* pose);

  const std::vector<Slide>& GetSlides() const { return m_slides; }

 private:
  std::vector<Slide> m_slides;
};
