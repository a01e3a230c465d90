// The game desktop's interface frame: 2000 image quads over 8 textures on 4 layers, 10922 glyph quads and
// 1500 lines drawn and flushed on the recording device with its log off, beside a plain loop that writes
// the same bytes into locked vertex sets of the same sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/ui/BenchUIStart.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/ui/CUIDisplay.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Times two ways of filling a frame with the same 2D geometry, so the cost of the interface
// display can be read against bare memory writes. Both benchmarks share these counts and repeat
// the same position formulas, so a change to one loop has to be made in the other or the two times
// stop being comparable. Each starts the display, builds its drawing objects, runs one BeginFrame
// to EndFrame per iteration and then stops the display. Both report 14422 items a frame (2000 +
// 10922 + 1500).
constexpr int kImages = 2000, kGlyphs = 10922, kLines = 1500;

bool StartDisplay(benchmark::State& state) { return StartUIBenchDisplay(state); }

void StopDisplay() {
  if (CDspMain::Get()) CDspMain::Get()->Release();
}

void BM_InterfaceFrame(benchmark::State& state) {
  if (!StartDisplay(state)) return;
  {
    // The inner scope ends before StopDisplay, so the interface display and the textures are
    // destroyed while the device still exists.
    CUIDisplay ui(20000, 2000, 1500, 3200);
    std::vector<std::unique_ptr<CDspStdTexture>> textures;
    for (int i = 0; i < 8; ++i) textures.push_back(std::make_unique<CDspStdTexture>(64u, 64u, 0, 1));
    CDspStdTexture page(256u, 256u, 0, 1);
    CDspMain* display = CDspMain::Get();
    for (auto _ : state) {
      display->BeginFrame();
      ui.BeginFrame();
      for (int i = 0; i < kImages; ++i) {
        // Rows of 100 images: i = 1234 gives x = 34 * 19 = 646 and y = 12 * 50 = 600. The last row
        // starts at y = 950, so all of them stay inside 1920 x 1080.
        const int16_t x = int16_t(i % 100 * 19), y = int16_t(i / 100 * 50);
        // The texture changes every 250 images and the layer every 500, so each layer draws from
        // two textures of its own: layer 0 from 0 and 1, layer 3 from 6 and 7.
        ui.DrawImage({x, y, int16_t(x + 16), int16_t(y + 16)}, textures[size_t(i / 250)].get(),
                     {0, 0, 64, 64}, 0xFF808080, 1, uint8_t(i / 500));
      }
      for (int i = 0; i < kGlyphs; ++i) {
        // Rows of 200 glyphs: the last, i = 10921, lands at x = 121 * 9 = 1089 and y = 54 * 19 =
        // 1026, and its lower edge at 1042 is still on the screen.
        const int16_t x = int16_t(i % 200 * 9), y = int16_t(i / 200 * 19);
        ui.DrawGlyph(&page, {x, y, int16_t(x + 8), int16_t(y + 16)}, {0, 0, 8, 16}, {0, 0xFFFFFFFF, 0},
                     0xFF000000, 0);
      }
      for (int i = 0; i < kLines; ++i)
        ui.DrawLine({int16_t(i), 0, 0xFFFFFFFF}, {int16_t(i), 1000, 0xFFFFFFFF}, {}, 3);
      ui.Flush(1920, 1080);
      display->EndFrame();
    }
  }
  StopDisplay();
  state.SetItemsProcessed(state.iterations() * (kImages + kGlyphs + kLines));
}
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);

// The yardstick: the same vertex bytes into whole-set locks without discard, and the same device frame.
void BM_PlainVertexWrite(benchmark::State& state) {
  if (!StartDisplay(state)) return;
  {
    // Four vertices a quad and two a line: 8000, 43688 and 3000 vertices.
    CUITextureVertices images(4 * kImages, 11);
    CUIFontVertices glyphs(4 * kGlyphs, 11);
    CUILineVertices lines(2 * kLines, 11);
    CDspMain* display = CDspMain::Get();
    for (auto _ : state) {
      display->BeginFrame();
      void* data = nullptr;
      if (images.LockWithDiscard(false, &data)) {
        auto* v = static_cast<CUITextureVertex*>(data);
        for (int i = 0; i < kImages; ++i) {
          const int16_t x = int16_t(i % 100 * 19), y = int16_t(i / 100 * 50);
          // Corners go top left, top right, bottom left, bottom right, in a row-by-row order
          // rather than around the quad; the glyphs below use the same order.
          v[4 * i + 0] = {x, y, 0xFF808080, 0, 0};
          v[4 * i + 1] = {int16_t(x + 16), y, 0xFF808080, 64, 0};
          v[4 * i + 2] = {x, int16_t(y + 16), 0xFF808080, 0, 64};
          v[4 * i + 3] = {int16_t(x + 16), int16_t(y + 16), 0xFF808080, 64, 64};
        }
        images.Unlock();
      }
      if (glyphs.LockWithDiscard(false, &data)) {
        auto* v = static_cast<CUIFontVertex*>(data);
        for (int i = 0; i < kGlyphs; ++i) {
          const int16_t x = int16_t(i % 200 * 9), y = int16_t(i / 200 * 19);
          v[4 * i + 0] = {x, y, 0xFFFFFFFF, 0xFF000000, 0, 0};
          v[4 * i + 1] = {int16_t(x + 8), y, 0xFFFFFFFF, 0xFF000000, 8, 0};
          v[4 * i + 2] = {x, int16_t(y + 16), 0xFFFFFFFF, 0xFF000000, 0, 16};
          v[4 * i + 3] = {int16_t(x + 8), int16_t(y + 16), 0xFFFFFFFF, 0xFF000000, 8, 16};
        }
        glyphs.Unlock();
      }
      if (lines.LockWithDiscard(false, &data)) {
        auto* v = static_cast<CUILineVertex*>(data);
        for (int i = 0; i < kLines; ++i) {
          v[2 * i] = {int16_t(i), 0, 0xFFFFFFFF};
          v[2 * i + 1] = {int16_t(i), 1000, 0xFFFFFFFF};
        }
        lines.Unlock();
      }
      // Makes the compiler treat the written vertices as observed, so it cannot drop the stores.
      benchmark::ClobberMemory();
      display->EndFrame();
    }
  }
  StopDisplay();
  state.SetItemsProcessed(state.iterations() * (kImages + kGlyphs + kLines));
}
BENCHMARK(BM_PlainVertexWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
