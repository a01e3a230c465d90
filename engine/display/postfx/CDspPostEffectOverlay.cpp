/*
 * Scatters textured quads over the picture, each with its own place, size, atlas cell, lifetime
 * and motion. The constructor reads a generator record and builds all layers from it at once, with
 * a fixed random seed. Update then ages, moves, fades and removes layers, Prepare copies their
 * size and position into the drawn extent, and Render draws one quad per layer from that copy.
 * Layers are not saved: Write stores the record, from which the same layout can be built again.
 */
#include "engine/display/postfx/CDspPostEffectOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/DspValueFunctions.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/postfx/CDspPostEffectHandlers.h"
#include "engine/display/postfx/DspPostEffectStream.h"
#include "platform/win32/WinCrt.h"

namespace {

// The three ways a drawn word is read: S in [-1, 1), H in [-0.5, 0.5), U in [0, 1).
float OverlayDrawS() { return float(double(int32_t(RandomBits32())) * (1.0 / 2147483648.0)); }
// The word 0xC0000000 reads as -0.5 through S, -0.25 through H and 0.75 through U.
float OverlayDrawH() { return float(double(int32_t(RandomBits32())) * (1.0 / 4294967296.0)); }
float OverlayDrawU() { return float(double(RandomBits32()) * (1.0 / 4294967296.0)); }

// The 22 generator fields in stream order.
template <typename Stream, typename Op>
void VisitOverlayGenerator(OverlayGenerator& g, Stream& s, Op op) {
  // Reading and writing both go through this list, so their order cannot drift apart; moving an
  // entry changes the file layout. The op has to be generic, since the two counts are integers
  // among floats.
  float* floatsA[] = {&g.position[0], &g.position[1], &g.positionJitter};
  for (float* f : floatsA) op(s, *f);
  op(s, g.count);
  op(s, g.extraCount);
  float* floatsB[] = {&g.life,
                      &g.lifeJitter,
                      &g.fade,
                      &g.fadeJitter,
                      &g.size[0],
                      &g.size[1],
                      &g.sizeJitter,
                      &g.rotation,
                      &g.rotationJitter,
                      &g.growthPeriod[0],
                      &g.growthPeriod[1],
                      &g.growthJitter[0],
                      &g.growthJitter[1],
                      &g.slidePeriod,
                      &g.slidePeriodJitter,
                      &g.direction,
                      &g.directionJitter};
  for (float* f : floatsB) op(s, *f);
}

}  // namespace

CDspPostEffectOverlay::CDspPostEffectOverlay(CBaseStreamIn& in, int32_t maxLayers) : CDspPostEffect(3) {
  using namespace DspPostFxStream;
  const uint32_t version = ReadU32(in);
  m_distortion = ReadF32(in);
  m_refraction = ReadFlag(in, version >= 2);
  ReadFloats(in, m_grid, 2);
  m_textureNames[0] = ReadString(in);
  m_textureNames[1] = ReadString(in);
  ReadU32(in);  // generator version: every version has the same fields
  VisitOverlayGenerator(m_generator, in, [](CBaseStreamIn& s, auto& v) { s >> v; });
  // A failed read leaves the effect without textures or layers.
  if (in.HasFailed()) return;
  if (!m_textureNames[0].empty())
    m_textures[0] = std::make_unique<CDspStdTexture>(m_textureNames[0].c_str(), 0, 0, 26);
  // The second texture is loaded only for refraction, but its name is kept either way so that
  // Write can store it.
  if (m_refraction && !m_textureNames[1].empty())
    m_textures[1] = std::make_unique<CDspStdTexture>(m_textureNames[1].c_str(), 0, 0, 26);
  Generate(maxLayers);
}

CDspPostEffectOverlay::~CDspPostEffectOverlay() = default;

int32_t CDspPostEffectOverlay::LayerCount(const OverlayGenerator& generator, uint32_t extraWord,
                                          int32_t maxLayers) {
  const int64_t count = std::max<int32_t>(generator.count, 0);
  const int64_t extraCount = std::max<int32_t>(generator.extraCount, 0);
  // Scales the random word to 0..extraCount - 1 without a modulo: 0x80000000 with an extraCount of
  // 10 gives 5, and the largest word gives 9. An extraCount of 0 gives 0. The product stays below
  // 2^63, so 64 bits hold it.
  const int64_t extra = int64_t((uint64_t(extraWord) * uint64_t(extraCount)) >> 32);
  // The sum is capped by maxLayers, itself held to 0..kMaxLayers: 20 + 5 layers with a maximum of
  // 16 give 16.
  return int32_t(std::min<int64_t>(count + extra, std::clamp<int32_t>(maxLayers, 0, kMaxLayers)));
}

int32_t CDspPostEffectOverlay::RoundCell(float value) {
  // Written so that NaN fails the test as well; converting NaN or a value beyond int32_t would be
  // undefined.
  if (!(value > -1.0e6f && value < 1.0e6f)) return 0;  // no cell index is that far off
  int32_t truncated = int32_t(value);
  // Halves go up, so 2.5 gives 3 and 2.4 gives 2. Negative values are only truncated towards zero.
  if (value - float(truncated) >= 0.5f) ++truncated;
  return truncated;
}

void CDspPostEffectOverlay::Generate(int32_t maxLayers) {
  const OverlayGenerator& g = m_generator;
  Win32::srand(1);  // every overlay gets the same layout from the same record
  const float columns = m_grid[0];
  const float rows = m_grid[1];
  // One word is drawn for the count and then eleven for each layer, always in the same order. A
  // lower maxLayers therefore drops the last layers and leaves the earlier ones unchanged, while
  // adding or moving a draw changes every layout.
  const int32_t count = LayerCount(g, RandomBits32(), maxLayers);
  m_layers.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    OverlayLayer layer;
    layer.position[0] = g.position[0] + OverlayDrawS() * g.positionJitter;
    layer.position[1] = g.position[1] + OverlayDrawS() * g.positionJitter;
    const float sizeFactor = 1.0f + OverlayDrawS() * g.sizeJitter;
    layer.size[0] = g.size[0] * sizeFactor;
    layer.size[1] = g.size[1] * sizeFactor;
    // Scaling by columns - 1 keeps the index inside the atlas. With 4 columns a draw of 0.5 gives
    // 1.5, rounded to column 2, and the cell then starts at 2 / 4 = 0.5 with a width of 0.25.
    const int32_t column = RoundCell((columns - 1.0f) * OverlayDrawU());
    const int32_t row = RoundCell((rows - 1.0f) * OverlayDrawU());
    layer.cell[0] = 1.0f / columns;
    layer.cell[1] = 1.0f / rows;
    layer.cell[2] = float(column) / columns;
    layer.cell[3] = float(row) / rows;
    // H spans half of S, so this jitter is the full width of the range: a life of 4 with a jitter
    // of 2 falls between 3 and 5.
    layer.life = std::max(0.0f, g.life + OverlayDrawH() * g.lifeJitter);
    layer.fade = std::max(0.0f, g.fade + OverlayDrawH() * g.fadeJitter);
    // One draw serves both axes, so they vary together. The jitter is relative to the period: 2
    // with a jitter of 0.5 and a draw of 0.5 gives 2.5. A period of 0 stays 0, which Update takes
    // as no growth.
    const float growth = OverlayDrawU();
    for (int axis = 0; axis < 2; ++axis)
      layer.growthPeriod[axis] =
          g.growthPeriod[axis] + growth * (g.growthPeriod[axis] * g.growthJitter[axis]);
    // Filled here too, so that the extent is valid before the first Prepare.
    layer.drawnExtent[0] = layer.size[0];
    layer.drawnExtent[1] = layer.size[1];
    layer.drawnExtent[2] = layer.position[0];
    layer.drawnExtent[3] = layer.position[1];
    layer.rotation = g.rotation + OverlayDrawS() * g.rotationJitter;
    const float c = std::cos(layer.rotation);
    const float s = std::sin(layer.rotation);
    layer.rotationMatrix[0][0] = c;
    layer.rotationMatrix[0][1] = s;
    layer.rotationMatrix[1][0] = -s;
    layer.rotationMatrix[1][1] = c;
    layer.direction = g.direction + OverlayDrawS() * g.directionJitter;
    layer.slidePeriod = g.slidePeriod + OverlayDrawS() * g.slidePeriodJitter;
    m_layers.push_back(layer);
  }
}

void CDspPostEffectOverlay::Update(float seconds, PostEffectEventListener*) {
  size_t kept = 0;
  for (size_t i = 0; i < m_layers.size(); ++i) {
    OverlayLayer& layer = m_layers[i];
    layer.age += seconds;
    // Survivors are moved down over the gaps in place, and the resize after the loop cuts off the
    // rest.
    if (layer.age >= layer.life + layer.fade) continue;  // expired: the others keep their order
    if (layer.slidePeriod != 0.0f) {
      // A layer covers its own diagonal once per slide period: size 3 by 4 has a diagonal of 5, so
      // a period of 10 and a delta of 0.1 move it 0.05. Direction 0 lowers y, and a quarter turn
      // raises x.
      const float distance = std::hypot(layer.size[0], layer.size[1]) * m_lastDelta / layer.slidePeriod;
      layer.position[0] += distance * std::sin(layer.direction);
      layer.position[1] -= distance * std::cos(layer.direction);
    }
    if (layer.age <= layer.life) {
      layer.alpha = 1.0f;
    } else {
      // With a life of 4 and a fade of 2, age 5 gives an alpha of 0.5.
      layer.alpha = layer.fade == 0.0f ? 0.0f : 1.0f - (layer.age - layer.life) / layer.fade;
    }
    for (int axis = 0; axis < 2; ++axis)
      if (layer.growthPeriod[axis] != 0.0f) layer.stretch[axis] = layer.age / layer.growthPeriod[axis] + 1.0f;
    if (kept != i) m_layers[kept] = layer;
    ++kept;
  }
  m_layers.resize(kept);
  // Without layers the local time is put back to 0 on every Update.
  if (m_layers.empty()) m_localTime = 0.0f;
}

// Render reads only this copy, so movement made by Update shows once Prepare has run.
void CDspPostEffectOverlay::Prepare(CDspTexture*, float, float) {
  for (OverlayLayer& layer : m_layers) {
    layer.drawnExtent[0] = layer.size[0];
    layer.drawnExtent[1] = layer.size[1];
    layer.drawnExtent[2] = layer.position[0];
    layer.drawnExtent[3] = layer.position[1];
  }
}

// Vertex columns: drawn extent, atlas cell, stretch, rotation; pixel columns: colour, normal and source
// textures, distortion offset, light direction, alpha. The plain variant reads no normal and no source.
void CDspPostEffectOverlay::Render(CDspTexture* source, float texelWidth, float texelHeight) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  CDspPostEffectOverlayHandler* h = CDspPostEffectOverlayHandler::Acquire();
  rs->SetBlendMode(5, 0, 0.0f);
  h->vertexShader->Select(0);
  h->pixelShader->Apply(m_refraction ? 0 : 0x40, nullptr);
  Sampler(*h->pixelShader, 0, m_textures[0].get(), 0, 1);
  if (m_refraction) {
    Sampler(*h->pixelShader, 1, m_textures[1].get(), 0, 1);
    Sampler(*h->pixelShader, 2, source, 0, 1);
  }
  // The distortion is given in texels: 20 at a texel width of 0.001 shifts by 0.02. The plain
  // variant needs no test here, as PixelVector skips columns without a register.
  const float distortion[4] = {texelWidth * m_distortion, texelHeight * m_distortion, 0.0f, 0.0f};
  // Dividing by the length makes this a unit vector, about (-0.981, 0.196).
  const float lightLength = std::sqrt(1.0f + 0.2f * 0.2f);
  const float light[4] = {-1.0f / lightLength, 0.2f / lightLength, 0.0f, 0.0f};
  PixelVector(*h->pixelShader, 3, distortion);
  PixelVector(*h->pixelShader, 4, light);
  bool first = true;
  // Shaders, textures and light are shared by all layers, so only the per-layer vectors change
  // between quads.
  for (const OverlayLayer& layer : m_layers) {
    const float stretch[4] = {layer.stretch[0], layer.stretch[1], 0.0f, 0.0f};
    const float rotation[4] = {layer.rotationMatrix[0][0], layer.rotationMatrix[0][1],
                               layer.rotationMatrix[1][0], layer.rotationMatrix[1][1]};
    const float alpha[4] = {layer.alpha, 0.0f, 0.0f, 0.0f};
    VertexVector(*h->vertexShader, 0, layer.drawnExtent);
    VertexVector(*h->vertexShader, 1, layer.cell);
    VertexVector(*h->vertexShader, 2, stretch);
    VertexVector(*h->vertexShader, 3, rotation);
    PixelVector(*h->pixelShader, 5, alpha);
    DrawQuad(first);
    first = false;
  }
}

void CDspPostEffectOverlay::Write(CBaseStreamOut& out) {
  out << kBlockVersion << m_distortion;
  DspPostFxStream::WriteByteFlag(out, m_refraction);
  DspPostFxStream::WriteFloats(out, m_grid, 2);
  out << m_textureNames[0] << m_textureNames[1] << kGeneratorVersion;
  VisitOverlayGenerator(m_generator, out, [](CBaseStreamOut& s, auto& v) { s << v; });
}
