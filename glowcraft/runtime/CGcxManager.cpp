/*
 * Builds and holds what all effects share. The constructor seeds the random generator, settles the
 * flag word, derives the vertex strides from it, then fills and uploads four vertex buffers and
 * two index buffers through the layer. Vertex strides, layout tables and writing code describe the
 * same bytes and must change together. Afterwards the object serves as a counted front to the
 * layer for shaders and textures, and as the store for camera, fade and fog values, which the
 * setters turn into ready-made factors. The layer is held by reference and is still called in the
 * destructor, so it must outlive the manager.
 */
#include "glowcraft/runtime/CGcxManager.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "glowcraft/math/CMatColor.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"

namespace glowcraft {
namespace {

// Vectors shorter than this are left unnormalised, which avoids dividing by a length near zero.
constexpr float kManagerEpsilon = 1.1920929e-7f;
// Fixed seeds, so the random records do not depend on when or where a manager is made.
constexpr int32_t kRandomSeed1 = static_cast<int32_t>(0xA2F42F08u);
constexpr int32_t kRandomSeed2 = static_cast<int32_t>(0xEA8965F5u);

// The first two numbers of an element are its byte offset and size, and they must match the writes
// in CreateSharedVertexBuffers: 4 + 8 + 16 + 4 = 32 here, four times 4 = 16 in the compact layout.
const GcxVertexElement kParticleElements32[] = {
    {0, 4, 4, 4, 0}, {4, 8, 1, 5, 0}, {12, 16, 3, 5, 1}, {28, 4, 0, 5, 2}};
const GcxVertexElement kParticleElements16[] = {
    {0, 4, 4, 4, 0}, {4, 4, 4, 4, 1}, {8, 4, 4, 6, 0}, {12, 4, 0, 5, 0}};
const GcxVertexElement kOffsetElements[] = {{0, 16, 3, 0, 0}};
const GcxVertexElement kDirectionElements[] = {{0, 12, 2, 1, 0}};
const GcxVertexElement kRampElements[] = {{0, 4, 4, 4, 0}};

// Corner order is upper left, upper right, lower left, lower right; the quad index pattern relies
// on it.
const float kCornerPositions[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
const uint8_t kCornerBytes[4][4] = {{0, 255, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 255, 0}};

// Copies the bytes because the target is a plain byte array with no float objects in it.
void PutFloat(unsigned char* at, float value) { std::memcpy(at, &value, 4); }

// The floor is 1/254, so the smallest result is 1 (0.003937 * 255 = 1.004) and a colour byte is
// never 0.
uint8_t RandomEntryByte(CMatRandom& random) {
  float value = random.Float01Unsigned();
  if (value < 0.003937008f) value = 0.003937008f;
  return static_cast<uint8_t>(value * 255.0f);
}

}  // namespace

// Bit 0x200 overrides the compact vertex bit. Bits 0x2, 0x4, 0x10 and 0x20 are dropped, 0x8 and
// 0x40 forced on: 0x201 becomes 0x248, and 0x7 becomes 0x49. Applying it twice changes nothing
// further.
uint32_t CGcxManager::NormaliseFlags(uint32_t flags) {
  if ((flags & 0x200) && (flags & 0x1)) flags &= ~0x1u;
  flags &= ~(0x2u | 0x4u);
  flags &= ~(0x10u | 0x20u);
  flags |= 0x40;
  flags |= 0x8;
  return flags;
}

// The order matters: flags are normalised before the strides, because that step can clear the
// compact bit, and the strides are set before the vertex arrays are sized by them.
CGcxManager::CGcxManager(GcxSystemLayer& layer, uint32_t flags, float scale)
    : m_flags(flags), m_scale(scale), m_layer(layer) {
  m_random.Seed(kRandomSeed1, kRandomSeed2);
  for (GcxRandomEntry& entry : m_randomTable) {
    // Placeholder records; FillRandomTable replaces them before the buffers are built.
    const uint8_t initial[4] = {255, 0, 255, 255};
    std::memcpy(&entry.color, initial, 4);
    entry.offset = CMatVector3::Zero;
    entry.weight = 0.0f;
    entry.direction = CMatVector3::Zero;
  }
  m_fileBuffer.reset(new unsigned char[kFileBufferSize]);
  m_statistics = GcxStatistics();
  m_flags = NormaliseFlags(m_flags);
  m_strides[0] = (m_flags & kFlagCompactVertices) ? 16 : 32;
  m_strides[1] = 16;
  m_strides[2] = 12;
  m_strides[3] = 4;
  CreateSharedVertexBuffers();
  CreateSharedIndexBuffers();
  // Replaces the member defaults and computes the fog factors, which start as zeros.
  SetFog(10000.0f, 20000.0f, 0.0f, 0.0f, 0.5f);
}

CGcxManager::~CGcxManager() {
  m_fileBuffer.reset();
  // A handle of -1 marks a buffer the layer did not make, so there is nothing to give back.
  for (int32_t handle : m_sharedVertexBuffers)
    if (handle != -1) m_layer.ReleaseVertexBuffer(handle);
  for (int32_t handle : m_sharedIndexBuffers)
    if (handle != -1) m_layer.ReleaseIndexBuffer(handle);
  // What templates still hold is theirs to release; the cache only forgets it.
  m_textureCache.clear();
}

// Needs an object made with new; the caller's pointer is dead afterwards.
void CGcxManager::Release() { delete this; }

GcxEffectTemplate* CGcxManager::CreateEffectTemplate(const char* name,
                                                     GcxEffectTemplateResponder* responder) {
  // A std::string must not be built from a null pointer, so null becomes an empty name.
  return CreateEffectTemplateFromString(std::string(name ? name : ""), responder);
}

GcxEffectTemplate* CGcxManager::CreateEffectTemplateFromString(const std::string& name,
                                                               GcxEffectTemplateResponder* responder) {
  return new CGcxEffectTemplate(this, name, responder);
}

// Each record takes eleven values from the generator in a fixed order. The three discarded draws
// belong to that sequence too: adding, removing or moving one changes every later record and the
// vertex colours drawn after them.
void CGcxManager::FillRandomTable() {
  m_random.Float01();
  m_random.Float01();
  m_random.Float01();
  for (GcxRandomEntry& entry : m_randomTable) {
    entry.offset.x = m_random.Float01();
    entry.offset.y = m_random.Float01();
    entry.offset.z = m_random.Float01();
    CMatVector3 direction;
    direction.x = m_random.Float01();
    direction.y = m_random.Float01();
    direction.z = m_random.Float01();
    const float length = direction.Length();
    if (length > kManagerEpsilon) direction = direction / length;
    entry.direction = direction;
    uint8_t c[4];
    for (uint8_t& byte : c) byte = RandomEntryByte(m_random);
    // Bytes 1, 2, 3, 4 pack to 0x04010203: the fourth is alpha, the first three are red, green and
    // blue.
    entry.color = (uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
    entry.weight = m_random.Float01Unsigned();
  }
}

// Expands each of the 2000 random records into the four vertices of a quad, giving 8000 vertices
// spread over three parallel buffers, and builds a fourth buffer for strips. Everything is
// assembled in memory first and uploaded at the end.
void CGcxManager::CreateSharedVertexBuffers() {
  const int32_t counts[4] = {kParticleVertices, kParticleVertices, kParticleVertices, kRampVertices};
  std::vector<unsigned char> arrays[4];
  for (int i = 0; i < 4; ++i) arrays[i].assign(size_t(counts[i]) * size_t(m_strides[i]), 0);
  // Must precede the loop, which reads the table and goes on drawing from the same generator.
  FillRandomTable();

  const bool compact = (m_flags & kFlagCompactVertices) != 0;
  for (int j = 0; j < kRandomEntries; ++j) {
    const GcxRandomEntry& entry = m_randomTable[j];
    const float x = static_cast<float>(j);
    // Four random numbers form one vector of length 1, whose components are dealt out to the
    // alphas of the quad's four corners.
    float corners[4];
    for (float& c : corners) c = m_random.Float01();
    const float length = std::sqrt(corners[0] * corners[0] + corners[1] * corners[1] +
                                   corners[2] * corners[2] + corners[3] * corners[3]);
    if (length > kManagerEpsilon)
      for (float& c : corners) c /= length;
    uint8_t entryBytes[4];
    std::memcpy(entryBytes, &entry.color, 4);
    for (int k = 0; k < 4; ++k) {
      // Maps -1..1 to a byte: -1 gives 0, 0 gives 127 and 1 gives 255.
      const uint8_t alpha = static_cast<uint8_t>(std::fabs(corners[k] * 0.5f + 0.5f) * 255.0f);
      const uint8_t r = static_cast<uint8_t>(m_random.RangeInt(0, 255));
      const uint8_t g = static_cast<uint8_t>(m_random.RangeInt(0, 255));
      const uint8_t b = static_cast<uint8_t>(m_random.RangeInt(0, 255));
      uint8_t colour[4] = {b, g, r, alpha};
      NormalizeColorBytes(colour, false);
      const int vertex = 4 * j + k;

      unsigned char* v0 = arrays[0].data() + size_t(vertex) * size_t(m_strides[0]);
      std::memcpy(v0, colour, 4);
      // Both layouts carry the same four things: a per-corner colour, the corner, the record's
      // colour and the record number. The compact one keeps the corner and record colour as bytes,
      // the full one as floats.
      if (compact) {
        std::memcpy(v0 + 4, &entry.color, 4);
        std::memcpy(v0 + 8, kCornerBytes[k], 4);
        PutFloat(v0 + 12, x);
      } else {
        PutFloat(v0 + 4, kCornerPositions[k][0]);
        PutFloat(v0 + 8, kCornerPositions[k][1]);
        for (int c = 0; c < 4; ++c) PutFloat(v0 + 12 + 4 * c, entryBytes[c] / 255.0f);
        PutFloat(v0 + 28, x);
      }
      // Offset, weight and direction repeat on all four vertices, so a whole quad moves as one
      // particle.
      unsigned char* v1 = arrays[1].data() + size_t(vertex) * 16;
      PutFloat(v1, entry.offset.x);
      PutFloat(v1 + 4, entry.offset.y);
      PutFloat(v1 + 8, entry.offset.z);
      PutFloat(v1 + 12, entry.weight);
      unsigned char* v2 = arrays[2].data() + size_t(vertex) * 12;
      PutFloat(v2, entry.direction.x);
      PutFloat(v2 + 4, entry.direction.y);
      PutFloat(v2 + 8, entry.direction.z);
    }
  }

  // The strip ramp: a fraction byte stepping by a tenth and a segment byte, two vertices a step.
  float fraction = 0.0f;
  uint8_t segment = 0;
  // The byte runs 0, 25, 51, 76 and so on; after ten steps the sum passes 1, the fraction wraps
  // and the segment number rises by one.
  for (int l = 0; l < 500; ++l) {
    const uint8_t f = static_cast<uint8_t>(fraction * 255.0f);
    // The two vertices of a step differ only in the third byte, 0 on one side of the strip and 255
    // on the other.
    const uint8_t pair[8] = {f, segment, 0, 0, f, segment, 255, 0};
    std::memcpy(arrays[3].data() + size_t(l) * 8, pair, 8);
    fraction = fraction + 0.1f;
    if (fraction >= 1.0f) {
      fraction = fraction - 1.0f;
      ++segment;
    }
  }

  const GcxVertexElement* elements[4] = {compact ? kParticleElements16 : kParticleElements32, kOffsetElements,
                                         kDirectionElements, kRampElements};
  const int32_t elementCounts[4] = {4, 1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    const int32_t bytes = counts[i] * m_strides[i];
    m_sharedVertexBuffers[i] = m_layer.CreateVertexBuffer(counts[i], elements[i], elementCounts[i], false);
    // A refused buffer keeps its -1, is neither filled nor counted, and does not stop the others.
    if (m_sharedVertexBuffers[i] == -1) continue;
    m_layer.UpdateVertexBuffer(m_sharedVertexBuffers[i], arrays[i].data(), bytes);
    ++m_statistics.vertexBuffers;
    ++m_statistics.vertexBuffersCreated;
    m_statistics.vertexBufferBytes += bytes;
  }
}

// Writes 2000 groups of two triangles in two patterns. Group 1 is 4,5,6 and 5,7,6 for separate
// quads, but 4,3,2 and 4,5,3 for strips, where neighbouring groups share two vertices. The largest
// index, 7999, fits 16 bits.
void CGcxManager::CreateSharedIndexBuffers() {
  std::vector<uint16_t> patterns[2];
  for (std::vector<uint16_t>& pattern : patterns) pattern.resize(kIndexCount);
  for (int q = 0; q < kIndexCount / 6; ++q) {
    const uint16_t a = static_cast<uint16_t>(4 * q);
    const uint16_t quad[6] = {
        a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2)};
    std::memcpy(&patterns[0][size_t(6 * q)], quad, sizeof(quad));
    const uint16_t s = static_cast<uint16_t>(2 * q);
    const uint16_t strip[6] = {uint16_t(s + 2), uint16_t(s + 1), s,
                               uint16_t(s + 2), uint16_t(s + 3), uint16_t(s + 1)};
    std::memcpy(&patterns[1][size_t(6 * q)], strip, sizeof(strip));
  }
  for (int i = 0; i < 2; ++i) {
    m_sharedIndexBuffers[i] = m_layer.CreateIndexBuffer(kIndexCount, false);
    if (m_sharedIndexBuffers[i] == -1) continue;
    // This upload takes a number of indices, whereas the vertex upload takes bytes.
    m_layer.UpdateIndexBuffer(m_sharedIndexBuffers[i], patterns[i].data(), kIndexCount);
    ++m_statistics.indexBuffers;
    ++m_statistics.indexBuffersCreated;
    m_statistics.indexBufferBytes += 2 * kIndexCount;
  }
}

int32_t CGcxManager::CreateVertexShader(uint16_t model, const char* text, int32_t length) {
  ++m_statistics.vertexShaders;
  return m_layer.CreateVertexShader(model, text, length);
}

// Lowers the count for any handle, so a creation that returned -1 needs its release as well for
// the count to balance.
void CGcxManager::ReleaseVertexShader(int32_t handle) {
  --m_statistics.vertexShaders;
  m_layer.ReleaseVertexShader(handle);
}

int32_t CGcxManager::CreatePixelShader(uint16_t model, const char* text, int32_t length) {
  ++m_statistics.pixelShaders;
  return m_layer.CreatePixelShader(model, text, length);
}

void CGcxManager::ReleasePixelShader(int32_t handle) {
  --m_statistics.pixelShaders;
  m_layer.ReleasePixelShader(handle);
}

// Only case is folded: "Fire.DDS" and "fire.dds" share an entry, while names that differ in their
// folder separators do not.
std::string CGcxManager::TextureKey(const char* name) {
  std::string key(name ? name : "");
  // ASCII only, whatever the locale: bytes above 0x7F stay as they are.
  for (char& c : key) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte - 'A' + 'a');
  }
  return key;
}

int32_t CGcxManager::AcquireTexture(const char* name, int32_t mode) {
  const std::string key = TextureKey(name);
  const auto found = m_textureCache.find(key);
  // On a hit the mode is not looked at; the texture keeps the mode of its first request.
  if (found != m_textureCache.end()) {
    ++found->second.references;
    return found->second.handle;
  }
  const int32_t handle = m_layer.LoadTexture(name ? name : "", mode);
  ++m_statistics.textures;
  m_textureCache.emplace(key, GcxTextureRef{1, handle});
  return handle;
}

void CGcxManager::ReleaseTexture(int32_t handle) {
  if (handle == -1) return;
  // The map is keyed by name, so finding a handle means walking it.
  for (auto it = m_textureCache.begin(); it != m_textureCache.end(); ++it) {
    if (it->second.handle != handle) continue;
    if (--it->second.references <= 0) {
      m_layer.ReleaseTexture(handle);
      --m_statistics.textures;
      // The erased iterator must not be advanced, hence the return straight after.
      m_textureCache.erase(it);
    }
    return;
  }
}

// Stores the view transform and solves for the point it sends to the origin. This assumes
// perpendicular rows of equal, non-zero length, since only row 0 is measured. With rows of length
// 2 along the axes and translation (0, 0, 10), the eye's z is -10 * 2 / 4 = -5.
void CGcxManager::SetCamera(const float translation[3], const float rotation[9], const float projection[16]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m_camera.r.m[i][j] = rotation[3 * i + j];
  m_camera.t = CMatVector3(translation[0], translation[1], translation[2]);
  const CMatVector3 back = CMatVector3::Zero - m_camera.t;
  const float scaleSquared = m_camera.r.Row(0).Dot(m_camera.r.Row(0));
  m_eyePosition =
      CMatVector3(back.Dot(m_camera.r.Row(0)) / scaleSquared, back.Dot(m_camera.r.Row(1)) / scaleSquared,
                  back.Dot(m_camera.r.Row(2)) / scaleSquared);
  // The matrix is transposed on the way in: projection[1] lands in m[1][0].
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m_projection.m[i][j] = projection[4 * j + i];
}

void CGcxManager::SetFadeDistances(float start, float end, float intensity) {
  m_fadeStart = std::fabs(start);
  m_fadeEnd = std::fabs(end);
  // A start beyond the end moves the end: 300 and 100 become 300 and 600, with an inverse range of
  // 1/300.
  if (m_fadeStart > m_fadeEnd) m_fadeEnd = 2.0f * m_fadeStart;
  m_fadeInvRange = 1.0f / (m_fadeEnd - m_fadeStart);
  m_fadeIntensity = intensity;
}

void CGcxManager::SetNearFadeDistances(float start, float end) {
  // Laid out so that (d + x) * y runs from 0 at start to 1 at end: for 2 and 6, a distance of 4
  // gives (4 - 2) * 0.25 = 0.5. The two distances must differ.
  m_nearFade = CMatVector4(-start, 1.0f / (end - start), start, end);
}

void CGcxManager::SetFog(float start, float end, float red, float green, float blue) {
  m_fogColor = CMatVector4(red, green, blue, 0.0f);
  m_fogStart = start;
  m_fogEnd = end;
  float distance = std::fabs(end - start);
  if (distance == 0.0f) distance = 1.0f;
  // With start below end, d * x + y is 1 at the start and 0 at the end. The constructor's 10000
  // and 20000 give -0.0001 and 2, so 15000 yields 0.5.
  m_fogFactors = CMatVector4(-1.0f / distance, end / distance, 0.0f, 0.0f);
}

void CGcxManager::GetStatistics(GcxStatistics* out) {
  if (out) *out = m_statistics;
}

void CGcxManager::ConvertVector(CMatVector3& v, float factor) const {
  if (m_flags & kFlagConvertAxes) std::swap(v.y, v.z);
  v = v * factor;
}

// w is neither exchanged nor scaled, so callers scale it themselves where it holds a length.
void CGcxManager::ConvertVector4(CMatVector4& v, float factor) const {
  if (m_flags & kFlagConvertAxes) std::swap(v.y, v.z);
  v.x *= factor;
  v.y *= factor;
  v.z *= factor;
}

void CGcxManager::SwapIfConverted(float& a, float& b) const {
  if (m_flags & kFlagConvertAxes) std::swap(a, b);
}

void CGcxManager::ConvertAngles(CMatVector3& angles) const {
  // Exchanging two axes mirrors space and reverses the sense of rotation, hence the signs: (10,
  // 20, 30) becomes (-10, -30, -20).
  if (m_flags & kFlagConvertAxes) angles = CMatVector3(-angles.x, -angles.z, -angles.y);
}

}  // namespace glowcraft
