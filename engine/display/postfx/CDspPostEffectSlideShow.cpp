#include "engine/display/postfx/CDspPostEffectSlideShow.h"

#include <cmath>

#include "engine/display/CDspTexture.h"
#include "engine/display/DspValueFunctions.h"
#include "engine/display/postfx/DspPostEffectShared.h"
#include "engine/display/postfx/DspPostEffectStream.h"

namespace {

void ReadSlideKey(CBaseStreamIn& in, SlideKey& key) {
  using namespace DspPostFxStream;
  key.angle = ReadF32(in);
  ReadFloats(in, key.position, 2);
  key.scale = ReadF32(in);
  ReadFloats(in, key.colour, 4);
  key.fade = ReadF32(in);
}

void WriteSlideKey(CBaseStreamOut& out, const SlideKey& key) {
  out << key.angle;
  DspPostFxStream::WriteFloats(out, key.position, 2);
  out << key.scale;
  DspPostFxStream::WriteFloats(out, key.colour, 4);
  out << key.fade;
}

}  // namespace

CDspPostEffectSlideShow::CDspPostEffectSlideShow(CBaseStreamIn& in) : CDspPostEffect(3) {
  using namespace DspPostFxStream;
  ReadU32(in);  // every version has the same fields
  const uint32_t count = ReadCount(in, kMinSlideBytes);
  for (uint32_t i = 0; i < count && !in.HasFailed(); ++i) {
    Slide slide;
    slide.textureName = ReadString(in);
    slide.blendMode = ReadU32(in);
    slide.start = ReadF32(in);
    slide.duration = ReadF32(in);
    ReadSlideKey(in, slide.startPose);
    ReadSlideKey(in, slide.endPose);
    m_slides.push_back(std::move(slide));
  }
  if (in.HasFailed()) return;
  for (Slide& slide : m_slides) slide.texture = std::make_unique<CDspStdTexture>(slide.textureName.c_str(), 0, 0, 26);
}

CDspPostEffectSlideShow::~CDspPostEffectSlideShow() = default;

bool CDspPostEffectSlideShow::EvaluateSlide(const Slide& slide, float localTime, float weight, SlidePose* pose) {
  if (!(localTime > slide.start && localTime - slide.start < slide.duration)) return false;
  const float f = (localTime - slide.start) / slide.duration;
  const SlideKey& a = slide.startPose;
  const SlideKey& b = slide.endPose;
  constexpr float kTwoPi = 6.2831855f;
  float angle = a.angle + f * AngleDifference(b.angle, a.angle);
  angle -= kTwoPi * std::floor(angle / kTwoPi + 0.5f);
  pose->angle = angle;
  for (int i = 0; i < 2; ++i) pose->position[i] = a.position[i] + f * (b.position[i] - a.position[i]);
  pose->scale = a.scale + f * (b.scale - a.scale);
  for (int i = 0; i < 4; ++i) {
    pose->colour[i] = a.colour[i] + f * (b.colour[i] - a.colour[i]);
    pose->multiplier[i] = 1.0f;
  }
  float alpha = pose->colour[3];
  if (a.fade > f) {
    alpha *= f / a.fade;
  } else if (f > 1.0f - b.fade) {
    alpha *= (1.0f - f) / b.fade;
  }
  alpha *= weight;
  if (!(alpha > 0.0f)) return false;
  pose->colour[3] = alpha;
  DspPostFxShared::AdjustForBlendMode(slide.blendMode, pose->colour, pose->multiplier);
  return true;
}

// Least build: the slide shaders come with the shader generator; the poses are worked out (see
// EvaluateSlide) but nothing is bound or drawn, so no state changes either.
void CDspPostEffectSlideShow::Render(CDspTexture*, float, float) {}

void CDspPostEffectSlideShow::Write(CBaseStreamOut& out) {
  out << kBlockVersion << uint32_t(m_slides.size());
  for (const Slide& slide : m_slides) {
    out << slide.textureName << slide.blendMode << slide.start << slide.duration;
    WriteSlideKey(out, slide.startPose);
    WriteSlideKey(out, slide.endPose);
  }
}

void CDspPostEffectSlideShow::ListTimelineItems(std::vector<TimelineItem>* items) {
  if (!items) return;
  for (const Slide& slide : m_slides) items->push_back({slide.start, slide.duration, slide.textureName});
}
