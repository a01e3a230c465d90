/*
 * Reads a list of slides, and at each Render works out where they stand at the effect's local time
 * and draws those that show. EvaluateSlide does the arithmetic without touching the device: it
 * mixes the two poses, applies fades and weight, and fits the colour to the blend mode. Render
 * turns its result into shader constants and a quad, slide by slide in list order. Write must keep
 * the constructor's field order.
 */
#include "engine/display/postfx/CDspPostEffectSlideShow.h"

#include <cmath>

#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/DspValueFunctions.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/postfx/CDspPostEffectHandlers.h"
#include "engine/display/postfx/DspPostEffectShared.h"
#include "engine/display/postfx/DspPostEffectStream.h"

namespace {

// Nine floats make 36 bytes a pose. kMinSlideBytes counts two of them, so a new field has to
// change it and WriteSlideKey too.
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
  // Textures are made only after the whole block was read, so a failed block loads none.
  if (in.HasFailed()) return;
  for (Slide& slide : m_slides)
    slide.texture = std::make_unique<CDspStdTexture>(slide.textureName.c_str(), 0, 0, 26);
}

CDspPostEffectSlideShow::~CDspPostEffectSlideShow() = default;

bool CDspPostEffectSlideShow::EvaluateSlide(const Slide& slide, float localTime, float weight,
                                            SlidePose* pose) {
  // Both ends are exclusive: with start 2 and duration 4 nothing is drawn at 2 or at 6. A duration
  // of 0 fails here too, so the division below is by a positive number and f stays between 0 and
  // 1.
  if (!(localTime > slide.start && localTime - slide.start < slide.duration)) return false;
  const float f = (localTime - slide.start) / slide.duration;
  const SlideKey& a = slide.startPose;
  const SlideKey& b = slide.endPose;
  constexpr float kTwoPi = 6.2831855f;
  float angle = a.angle + f * AngleDifference(b.angle, a.angle);
  // Wraps the angle to the range from -pi up to but not including pi: 4 becomes 4 - 6.283 =
  // -2.283.
  angle -= kTwoPi * std::floor(angle / kTwoPi + 0.5f);
  pose->angle = angle;
  for (int i = 0; i < 2; ++i) pose->position[i] = a.position[i] + f * (b.position[i] - a.position[i]);
  pose->scale = a.scale + f * (b.scale - a.scale);
  for (int i = 0; i < 4; ++i) {
    pose->colour[i] = a.colour[i] + f * (b.colour[i] - a.colour[i]);
    pose->multiplier[i] = 1.0f;
  }
  float alpha = pose->colour[3];
  // With a fade-in of 0.25, f = 0.1 scales alpha by 0.4; with a fade-out of 0.5, f = 0.8 gives 0.2
  // / 0.5 = 0.4. Where both overlap only the fade-in counts.
  if (a.fade > f) {
    alpha *= f / a.fade;
  } else if (f > 1.0f - b.fade) {
    alpha *= (1.0f - f) / b.fade;
  }
  alpha *= weight;
  // Written this way round, the test refuses a NaN alpha too. The pose is partly filled by now, so
  // it means nothing after false.
  if (!(alpha > 0.0f)) return false;
  pose->colour[3] = alpha;
  // Reads the alpha from colour[3], so the faded value must be stored first.
  DspPostFxShared::AdjustForBlendMode(slide.blendMode, pose->colour, pose->multiplier);
  return true;
}

// The shaders and shared states are set for the first slide drawn only, so a frame without a visible
// slide changes nothing. Vertex columns: rotation, (scale, scale, position); pixel columns: slide,
// colour, multiplier.
void CDspPostEffectSlideShow::Render(CDspTexture*, float, float) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  CDspPostEffectSlideShowHandler* h = nullptr;
  for (const Slide& slide : m_slides) {
    SlidePose pose;
    if (!EvaluateSlide(slide, m_localTime, m_weight, &pose)) continue;
    const bool first = h == nullptr;
    if (first) {
      h = CDspPostEffectSlideShowHandler::Acquire();
      h->vertexShader->Select(0);
      h->pixelShader->Apply(0, nullptr);
      rs->SetCullMode(0);
      rs->SetDepthMode(6);
      rs->SetColorWriteMask(0xF);
    }
    Sampler(*h->pixelShader, 0, slide.texture.get(), 0, 1);
    rs->SetBlendMode(int(slide.blendMode), 0, 0.0f);
    const float c = std::cos(pose.angle), s = std::sin(pose.angle);
    const float rotation[4] = {c, -s, s, c};
    const float placement[4] = {pose.scale, pose.scale, pose.position[0], pose.position[1]};
    VertexVector(*h->vertexShader, 0, rotation);
    VertexVector(*h->vertexShader, 1, placement);
    PixelVector(*h->pixelShader, 1, pose.colour);
    PixelVector(*h->pixelShader, 2, pose.multiplier);
    DrawQuad(first);
  }
}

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
  // Appends without clearing, with times on the same local clock that EvaluateSlide uses.
  for (const Slide& slide : m_slides) items->push_back({slide.start, slide.duration, slide.textureName});
}
