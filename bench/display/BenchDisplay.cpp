// 10,000 small indexed batches a frame through the state caches: the cost of our own layer on the
// recording device, and the same frame drawn by the GL face (Mesa's llvmpipe without a GPU; needs a
// display, for example under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/display/BenchDisplayStart.h"

#include <cstring>
#include <vector>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Batches lie on a grid of 100 by 100 cells, so a count above 10000 would put rows beyond the top
// of clip space.
constexpr int kBatches = 10000;
constexpr int kQuadsPerBatch = 2;

// Six floats, 24 bytes, in the order that kXYZW | kTex1 declares; the size is also the stride
// given to the vertex buffer, so the struct and the format must change together.
struct Vertex {
  float x, y, z, w, u, v;
};

// Shaders, buffers, textures and the view are made once before the timed loop, so an iteration
// covers only filling the buffers, setting state and drawing. A failed start returns at once, as
// StartBenchDisplay has already marked the benchmark skipped.
void RunFrames(benchmark::State& state, bool gl) {
  CDspMainDX9* display = StartBenchDisplay(state, gl);
  if (!display) return;
  const std::vector<uint32_t> vs =
      D3D9Shader::Build(false, 0x300,
                        "layout(location = 0) in vec4 p;\nlayout(location = 8) in vec2 t;\nout vec2 uv;\n"
                        "void main() { gl_Position = p + vc[0]; uv = t; }\n");
  const std::vector<uint32_t> ps = D3D9Shader::Build(
      true, 0x300, "in vec2 uv;\nuniform sampler2D s0;\nvoid main() { oC0 = texture(s0, uv) * pc[0]; }\n");
  int vertexShader = -1, pixelShader = -1, declaration = -1, vb = -1, ib = -1;
  display->CreateVertexShader(vs.data(), uint32_t(vs.size() * 4), &vertexShader);
  display->CreatePixelShader(ps.data(), uint32_t(ps.size() * 4), &pixelShader);
  const uint32_t format = DspVertexFormat::kXYZW | DspVertexFormat::kTex1;
  display->GetVertexDeclarationForFormat(format, format, &declaration);
  CDspBuffer* buffers = CDspBuffer::Get();
  const uint32_t vertexBytes = kBatches * kQuadsPerBatch * 4 * sizeof(Vertex);
  buffers->CreateVertexBuffer(vertexBytes, 0x19, sizeof(Vertex), &vb);
  buffers->CreateIndexBuffer(kBatches * kQuadsPerBatch * 6, 0, 0x19, &ib);
  CDspStdTexture textures[2] = {CDspStdTexture(4, 4, 0, 0), CDspStdTexture(4, 4, 0, 0)};
  CDspView* view = display->CreateScreenView(4, 1);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  CDspVertexStateDX9* vstate = CDspVertexStateDX9::Get();
  const float tint[4] = {1, 1, 1, 1};
  for (auto _ : state) {
    display->BeginFrame();
    view->Begin(1, true, true);
    view->Clear(3, 0xFF000000);
    view->SetVertexDeclaration(declaration);
    view->SetVertexBuffer(0, vb, 0, 0);
    view->SetIndexBuffer(ib);
    vstate->SetShader(vertexShader);
    rs->SetPixelShader(pixelShader);
    for (int batch = 0; batch < kBatches; ++batch) {
      const uint32_t firstVertex = uint32_t(batch * kQuadsPerBatch * 4);
      void* data = nullptr;
      // Each batch writes its own range: batch 3 starts at vertex 24, byte 576. Only the first
      // lock of a frame passes true as the last argument.
      if (buffers->LockVertexBuffer(vb, &data, firstVertex * sizeof(Vertex),
                                    kQuadsPerBatch * 4 * sizeof(Vertex), batch == 0)) {
        auto* v = static_cast<Vertex*>(data);
        for (int q = 0; q < kQuadsPerBatch * 4; ++q) {
          // The integer division picks the row: batch 250 is column 50, row 2, which gives x = 0
          // and y = -0.96.
          const float x = float(batch % 100) / 50.0f - 1.0f, y = float(batch / 100) / 50.0f - 1.0f;
          // Bit 0 of q picks the right edge and bit 1 the upper one. Bit 2 is ignored, so the
          // batch's second quad covers the first exactly.
          v[q] = {x + (q & 1) * 0.02f, y + ((q >> 1) & 1) * 0.02f, 0.5f, 1.0f,
                  float(q & 1),        float((q >> 1) & 1)};
        }
        buffers->UnlockVertexBuffer(vb);
      }
      if (buffers->LockIndexBuffer(ib, &data, uint32_t(batch * kQuadsPerBatch * 6 * 2),
                                   kQuadsPerBatch * 6 * 2, batch == 0)) {
        auto* i = static_cast<uint16_t*>(data);
        for (int q = 0; q < kQuadsPerBatch; ++q) {
          // Indices count from the batch's own first vertex, 0 to 7, and the draw call supplies
          // firstVertex. Absolute indices would reach 79999, too large for 16 bits.
          const uint16_t b = uint16_t(q * 4);
          const uint16_t quad[6] = {
              b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
          std::memcpy(i + q * 6, quad, sizeof(quad));
        }
        buffers->UnlockIndexBuffer(ib);
      }
      // The blend mode changes with every batch and the texture after every eight, while the other
      // states repeat the same values, so the caches meet both changed and redundant calls.
      rs->SetBlendMode(batch & 1 ? 5 : 0, 0, 0.0f);
      rs->SetDepthMode(0);
      rs->SetCullMode(0);
      rs->SetTexture(0, &textures[(batch >> 3) & 1]);
      rs->SetFilter(0, 0);
      rs->SetPixelConstants(tint, 0, 1);
      view->DrawIndexed(kQuadsPerBatch * 4, kQuadsPerBatch * 2, int(firstVertex), 0,
                        uint32_t(batch * kQuadsPerBatch * 6), 0);
    }
    view->End(nullptr, true);
    display->EndFrame();
  }
  // kIsRate divides the total number of batches by the elapsed time.
  state.counters["batches/s"] =
      benchmark::Counter(double(kBatches) * double(state.iterations()), benchmark::Counter::kIsRate);
  view->Release();
  buffers->ReleaseVertexBuffer(vb);
  buffers->ReleaseIndexBuffer(ib);
  for (CDspStdTexture& t : textures) (void)t;
  display->Release();
  // The GL face was installed before the display was created, so it goes only after the display is
  // released.
  if (gl) D3D9GL::Uninstall();
}

void BM_RecordingDevice(benchmark::State& state) { RunFrames(state, false); }
void BM_GLFace(benchmark::State& state) { RunFrames(state, true); }

BENCHMARK(BM_RecordingDevice)->Unit(benchmark::kMillisecond);
// A fixed count of five frames replaces the library's own choice of iterations.
BENCHMARK(BM_GLFace)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
