// A full post-effect sequence over a 1280 x 720 picture: all seven kinds at weight 1 (100 refracting overlay
// layers, a 320 x 180 glow of 3 passes, a masked directional 640 x 360 blur of 2 passes, a textured colour
// matrix, a gamma ramp, two slides and events), beside a chain of seven effects that draw nothing, so only
// the chain's copies remain. On the GL face (needs a display, for example under Xvfb) and on the recording
// device, which measures our own layer alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/display/BenchDisplayStart.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspPostRender.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/postfx/CDspPostEffect.h"
#include "engine/display/postfx/CDspPostEffectSequence.h"
#include "engine/display/tests/DdsWriter.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"

namespace {

constexpr int kPostFxWidth = 1280, kPostFxHeight = 720;

const char kFullSequence[] = R"(sequence 2 1000
element ovly
 refraction 1
 distortion 4
 grid 2 2
 colour drop.dds
 normal dropnormal.dds
 count 100
 life 100000
 lifejitter 0
 key 0 1000
element glow
 passes 3
 blend 1
 tint 1 1 1 1
 width 320
 height 180
 threshold 0.6 0.6 0.6
 key 0 1000
element blur
 passes 2
 width 640
 height 360
 mask 1
 maskname mask.dds
 offset 0.01 0
 directional 1
 angle 0.5
 key 0 1000
element comx
 desaturation 0.3 0.3 0.3 0
 contrast 0.2 0.2 0.2 0
 offset 0.05 0.05 0.05 0
 key 0 1000
texture
 name noise.dds
texture
 name noise.dds
 transform 2 2 0.5 1
texture
 name noise.dds
 wrap 0
element gara
 ramp ramp.dds
 key 0 1000
element slsh
 key 0 1000
slide
 name slide.dds
 start 0
 duration 1000
 from 0 -0.5 0 0.5 1 0.5 0.25 0.5 0
 to 0 0.5 0 0.5 1 1 1 1 0
slide
 name slide.dds
 start 0
 duration 1000
 from 0 0.5 0.5 0.25 0.25 1 1 1 0
 to 3 0.5 0.5 0.25 0.25 1 1 1 0
element evnt
 key 0 1000
event
 time 500
event
 time 600
)";

// 64 x 64 textures with some texture to them, by file name.
std::map<std::string, std::string> g_benchPostFxFiles;
const std::string* BenchPostFxFile(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const auto it = g_benchPostFxFiles.find(slash == std::string::npos ? path : path.substr(slash + 1));
  return it == g_benchPostFxFiles.end() ? nullptr : &it->second;
}
bool BenchPostFxExists(const std::string& path) { return BenchPostFxFile(path) != nullptr; }
bool BenchPostFxRead(const std::string& path, std::vector<uint8_t>* bytes) {
  const std::string* file = BenchPostFxFile(path);
  if (!file) return false;
  bytes->assign(file->begin(), file->end());
  return true;
}

void BenchPostFxTextures() {
  const char* names[] = {"drop.dds", "dropnormal.dds", "mask.dds", "noise.dds", "ramp.dds", "slide.dds"};
  for (int n = 0; n < 6; ++n) {
    DdsWriter::Header h;
    h.width = h.height = 64;
    std::vector<uint8_t> texels;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float r = std::hypot(float(x) - 32.0f, float(y) - 32.0f) / 32.0f;
        const uint8_t v = uint8_t(std::fmin(255.0f, r * 255.0f));
        texels.insert(texels.end(), {uint8_t(x * 4), uint8_t(y * 4), v, uint8_t(255 - v / (n + 1))});
      }
    g_benchPostFxFiles[names[n]] = DdsWriter::Build(h, texels);
  }
}

// An effect that draws nothing: a chain of them costs the chain's copies and nothing else.
class BenchCopyOnlyEffect : public CDspPostEffect {
 public:
  BenchCopyOnlyEffect() : CDspPostEffect(0) {}
  void Render(CDspTexture*, float, float) override {}
  uint32_t GetTypeCode() const override { return 0; }
  void Write(CBaseStreamOut&) override {}
};

class BenchPostFxChain : public CDspPostRender {
 public:
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) override { list = effects; }
  std::vector<CDspPostEffect*> effects;
};

void RunPostEffectFrames(benchmark::State& state, bool gl, bool copiesOnly, int width = kPostFxWidth,
                         int height = kPostFxHeight) {
  CDspMainDX9* display = StartBenchDisplay(state, gl, width, height);
  if (!display) return;
  BenchPostFxTextures();
  CDspTextures::SetFileAccess(&BenchPostFxExists, &BenchPostFxRead);
  CFmtPfxSequence parsed;
  std::string error;
  auto sequence = std::make_unique<CDspPostEffectSequence>();
  std::vector<std::unique_ptr<BenchCopyOnlyEffect>> copies;
  BenchPostFxChain post;
  if (copiesOnly) {
    for (int i = 0; i < 7; ++i) {
      copies.push_back(std::make_unique<BenchCopyOnlyEffect>());
      post.effects.push_back(copies.back().get());
    }
  } else {
    if (!CFmtPostEffectWriter::Parse(kFullSequence, parsed, error)) {
      state.SkipWithError(error.c_str());
      display->Release();
      return;
    }
    const std::vector<uint8_t> bytes = CFmtPostEffectWriter::Write(parsed);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    if (!sequence->Read(in)) {
      state.SkipWithError("the sequence did not read");
      sequence.reset();
      display->Release();
      return;
    }
    sequence->SetLooping(true);
    sequence->Play();
  }
  CDspView* screen = display->CreateScreenView(0, 1);
  for (auto _ : state) {
    if (!copiesOnly) {
      sequence->Update(1.0f / 60.0f);
      post.effects.clear();
      sequence->CollectActive(post.effects);
    }
    display->BeginFrame();
    screen->Begin(1, true, true);
    screen->Clear(3, 0xFF204060);
    screen->End(&post, true);
    display->EndFrame();
  }
  state.counters["effects"] = double(post.effects.size());
  screen->Release();
  // The effects hold display resources: they go before the display.
  sequence.reset();
  copies.clear();
  display->Release();
  CDspTextures::SetFileAccess(nullptr, nullptr);
  if (gl) D3D9GL::Uninstall();
}

void BM_PostFxFullSequenceGL(benchmark::State& state) { RunPostEffectFrames(state, true, false); }
void BM_PostFxCopiesOnlyGL(benchmark::State& state) { RunPostEffectFrames(state, true, true); }
void BM_PostFxFullSequenceRecording(benchmark::State& state) { RunPostEffectFrames(state, false, false); }
void BM_PostFxCopiesOnlyRecording(benchmark::State& state) { RunPostEffectFrames(state, false, true); }
// The recording device copies and clears its surfaces' bytes like a device would, which at 1280 x 720 costs
// far more than our own layer; at 160 x 90 the same calls remain and the pixels all but vanish.
void BM_PostFxFullSequenceRecordingSmall(benchmark::State& state) {
  RunPostEffectFrames(state, false, false, 160, 90);
}

BENCHMARK(BM_PostFxFullSequenceGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PostFxCopiesOnlyGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PostFxFullSequenceRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFxCopiesOnlyRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFxFullSequenceRecordingSmall)->Unit(benchmark::kMicrosecond);

}  // namespace
