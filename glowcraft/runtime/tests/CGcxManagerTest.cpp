/*
 * Drives the particle manager against a layer that records calls and keeps buffer bytes in memory,
 * so what the manager asks of the layer can be compared call by call and byte by byte. MakeManager
 * builds it through the public factory into a pointer that gives it back with Release, and Made
 * reaches the concrete class for its getters. Handles in the manager's shared tables double as
 * indices into the layer's buffer lists, which is how the tests get from a manager to the bytes it
 * uploaded. The layer receives the last release calls, so it has to be declared before the manager
 * and outlive it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"

namespace glowcraft {
namespace {

using Op = CGcxRecordingLayer::Op;

// Gives the manager back through Release() instead of delete, so dropping or resetting a
// ManagerPtr runs the same release path that a caller of the library would use.
struct ManagerDeleter {
  void operator()(GcxManager* manager) const {
    if (manager) manager->Release();
  }
};
using ManagerPtr = std::unique_ptr<GcxManager, ManagerDeleter>;

// The downcast is unchecked and relies on Create handing out a CGcxManager. The result is borrowed
// and dies with the ManagerPtr.
CGcxManager* Made(const ManagerPtr& manager) { return static_cast<CGcxManager*>(manager.get()); }

// Creation may yield null, as with the refused flags below, so a test that does not expect this
// must check before it dereferences.
ManagerPtr MakeManager(CGcxRecordingLayer& layer, uint32_t flags) {
  return ManagerPtr(GcxManager::Create(layer, flags, 1.0f));
}

// Copies the four bytes out, because a byte buffer promises no float alignment and must not be
// read through a float pointer. The caller keeps offset + 4 within the buffer.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
  float value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// The sizes are compared first, so the loop can index both lists. Elements are compared as raw
// bytes, which covers their fields without naming them.
bool SameElements(const std::vector<GcxVertexElement>& got, const std::vector<GcxVertexElement>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(GcxVertexElement)) != 0) return false;
  return true;
}

TEST(CGcxManagerTest, FlagWordsAreNormalisedAndPickTheParticleVertexSize) {
  // The expected stride follows bit 0 of the kept word, not of the given one: 0x13 keeps it as
  // 0x49 and gets 16 bytes, while 0x201 loses it, ends as 0x248 just like 0x200 and gets 32. Bits
  // 0x4 and 0x20 make no difference beside 0x13, and 0x80000 passes through.
  const struct {
    uint32_t given, kept;
    int32_t stride0;
  } cases[] = {{0x13, 0x49, 16},       {0x17, 0x49, 16},       {0x33, 0x49, 16},       {0x37, 0x49, 16},
               {0x80013, 0x80049, 16}, {0x80017, 0x80049, 16}, {0x80033, 0x80049, 16}, {0x80037, 0x80049, 16},
               {0x201, 0x248, 32},     {0x200, 0x248, 32},     {0x12, 0x48, 32}};
  for (const auto& c : cases) {
    CGcxRecordingLayer layer;
    const ManagerPtr manager = MakeManager(layer, c.given);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Made(manager)->GetFlags(), c.kept) << std::hex << c.given;
    EXPECT_EQ(Made(manager)->GetStrides()[0], c.stride0) << std::hex << c.given;
    // The stride the manager reports and the one the layer was given have to agree, or vertices
    // would be addressed at the wrong offsets.
    EXPECT_EQ(layer.GetVertexBuffers()[0].stride, c.stride0);
  }
}

// Asking for GLSL programs, which the library cannot convert its own to, makes no manager and says so;
// the other flags alongside it do not matter, and without it the same flags make a manager.
TEST(CGcxManagerTest, FlagsAskingForGlslProgramsAreRefusedWithALine) {
  for (uint32_t flags : {0x400u, 0x413u, 0x47Fu}) {
    CGcxRecordingLayer layer;
    // Capturing has to start before creation, and fetching the text ends it, so the second manager
    // made below is outside the capture.
    testing::internal::CaptureStderr();
    const ManagerPtr manager = MakeManager(layer, flags);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager, nullptr) << std::hex << flags;
    EXPECT_NE(line.find("ask for GLSL programs"), std::string::npos) << line;
    // Must be checked before the next line, which makes a manager with buffers on this same layer.
    EXPECT_TRUE(layer.GetVertexBuffers().empty()) << "nothing was made through the layer";
    EXPECT_NE(MakeManager(layer, flags & ~0x400u), nullptr) << std::hex << flags;
  }
}

TEST(CGcxManagerTest, CreationBuildsFourVertexAndTwoIndexBuffersInOrder) {
  // The first number of each row is the sum of the second numbers before it: 0, 4, 8, 12 here,
  // ending at the 16-byte stride, and 0, 4, 12, 28 in the wide layout, ending at 32.
  const std::vector<GcxVertexElement> compact = {
      {0, 4, 4, 4, 0}, {4, 4, 4, 4, 1}, {8, 4, 4, 6, 0}, {12, 4, 0, 5, 0}};
  const std::vector<GcxVertexElement> wide = {
      {0, 4, 4, 4, 0}, {4, 8, 1, 5, 0}, {12, 16, 3, 5, 1}, {28, 4, 0, 5, 2}};
  const struct {
    uint32_t flags;
    const std::vector<GcxVertexElement>* buffer0;
    int32_t stride0, vertexBytes;
  } cases[] = {{0x13, &compact, 16, 360000}, {0x12, &wide, 32, 488000}};
  // The byte totals follow from the counts and strides below: 8000 * (16 + 16 + 12) + 2000 * 4 =
  // 360000 for the compact layout, and 8000 * (32 + 16 + 12) + 8000 = 488000 for the wide one.
  for (const auto& c : cases) {
    CGcxRecordingLayer layer;
    const ManagerPtr manager = MakeManager(layer, c.flags);
    GcxStatistics statistics;
    manager->GetStatistics(&statistics);
    // Compares the statistics as nine consecutive 32-bit integers, so reordering the fields of
    // GcxStatistics breaks this check. The 48000 is two index buffers of 12000 two-byte indices.
    const int32_t want[9] = {0, 4, 4, c.vertexBytes, 2, 2, 48000, 0, 0};
    EXPECT_EQ(std::memcmp(&statistics, want, sizeof(want)), 0) << std::hex << c.flags;

    const std::vector<std::vector<GcxVertexElement>> elements = {
        *c.buffer0, {{0, 16, 3, 0, 0}}, {{0, 12, 2, 1, 0}}, {{0, 4, 4, 4, 0}}};
    const int32_t counts[4] = {8000, 8000, 8000, 2000};
    const int32_t strides[4] = {c.stride0, 16, 12, 4};
    const auto& calls = layer.GetCalls();
    // Six buffers with one create and one upload each make twelve calls. An upload directly
    // follows its create, so vertex buffer i sits at calls 2i and 2i + 1.
    ASSERT_EQ(calls.size(), 12u);
    for (int i = 0; i < 4; ++i) {
      const auto& create = calls[size_t(2 * i)];
      const auto& upload = calls[size_t(2 * i + 1)];
      ASSERT_EQ(create.op, Op::kCreateVertexBuffer);
      EXPECT_EQ(create.count, counts[i]);
      EXPECT_FALSE(create.dynamic);
      EXPECT_TRUE(SameElements(create.elements, elements[size_t(i)])) << i;
      ASSERT_EQ(upload.op, Op::kUpdateVertexBuffer);
      EXPECT_EQ(upload.handle, create.handle);
      // Vertex uploads are counted in bytes, for example 8000 * 16 = 128000 for the first compact
      // buffer.
      EXPECT_EQ(upload.count, counts[i] * strides[i]);
      EXPECT_EQ(Made(manager)->GetSharedVertexBuffers()[i], create.handle);
    }
    // The index buffers come after the eight vertex calls, at 8 and 9, then 10 and 11.
    for (int i = 0; i < 2; ++i) {
      const auto& create = calls[size_t(8 + 2 * i)];
      const auto& upload = calls[size_t(9 + 2 * i)];
      ASSERT_EQ(create.op, Op::kCreateIndexBuffer);
      EXPECT_EQ(create.count, 12000);
      EXPECT_FALSE(create.dynamic);
      ASSERT_EQ(upload.op, Op::kUpdateIndexBuffer);
      // Unlike the vertex uploads, this count is in indices: 12000 of them fill 24000 bytes.
      EXPECT_EQ(upload.count, 12000);
      EXPECT_EQ(Made(manager)->GetSharedIndexBuffers()[i], create.handle);
    }
  }
}

TEST(CGcxManagerTest, IndexPatternsAndStripRampHoldTheirBytes) {
  CGcxRecordingLayer layer;
  const ManagerPtr manager = MakeManager(layer, 0x13);
  // Returns a copy of one index buffer as 16-bit values. The shared handle is used as a list
  // index, so the buffer must have been created; a handle of -1 would index out of range.
  const auto indices = [&](int pattern) {
    const auto& bytes =
        layer.GetIndexBuffers()[size_t(Made(manager)->GetSharedIndexBuffers()[pattern])].bytes;
    std::vector<uint16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  };
  const std::vector<uint16_t> separate = indices(0), strip = indices(1);
  ASSERT_EQ(separate.size(), 12000u);
  ASSERT_EQ(strip.size(), 12000u);
  // Checks the first, second and last quad. Separate quads own four vertices, so quad 1999 starts
  // at 7996 and ends on 7999, the last of 8000. Strip quads advance by two and share a pair with
  // their neighbour: quad 0 uses vertices 0 to 3 and quad 1 uses 2 to 5.
  for (int q : {0, 1, 1999}) {
    const uint16_t a = uint16_t(4 * q), s = uint16_t(2 * q);
    const std::vector<uint16_t> quad = {
        a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2)};
    const std::vector<uint16_t> pair = {uint16_t(s + 2), uint16_t(s + 1), s,
                                        uint16_t(s + 2), uint16_t(s + 3), uint16_t(s + 1)};
    EXPECT_EQ(std::vector<uint16_t>(separate.begin() + 6 * q, separate.begin() + 6 * q + 6), quad) << q;
    EXPECT_EQ(std::vector<uint16_t>(strip.begin() + 6 * q, strip.begin() + 6 * q + 6), pair) << q;
  }

  const auto& ramp = layer.GetVertexBuffers()[size_t(Made(manager)->GetSharedVertexBuffers()[3])].bytes;
  ASSERT_EQ(ramp.size(), 8000u);
  // Tenths of 255 rounded down: 3 * 25.5 = 76.5 becomes 76.
  const uint8_t fractions[10] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
  // A pair shares one position along the strip, l / 10, split into a whole part in byte 1 and a
  // fraction in byte 0. Pair 123 holds 12 and 76, which is about 12.3. Byte 2 tells the two sides
  // apart, 0 or 255. The loop covers the first 1000 of the 2000 vertices.
  for (int l = 0; l < 500; ++l) {
    const uint8_t* pair = ramp.data() + 8 * l;
    const uint8_t even[4] = {fractions[l % 10], uint8_t(l / 10), 0, 0};
    const uint8_t odd[4] = {fractions[l % 10], uint8_t(l / 10), 255, 0};
    ASSERT_EQ(std::memcmp(pair, even, 4), 0) << l;
    ASSERT_EQ(std::memcmp(pair + 4, odd, 4), 0) << l;
  }
  // Vertex 999 is the odd one of pair 499, and 499 / 10 is 49 in whole numbers.
  EXPECT_EQ(ramp[999 * 4 + 1], 49);
}

// Colours, corners, offsets and directions of the particle buffers, in both vertex sizes.
TEST(CGcxManagerTest, ParticleBuffersCarryTheRandomRecordsPerCorner) {
  for (uint32_t flags : {0x13u, 0x12u}) {
    CGcxRecordingLayer layer;
    const ManagerPtr manager = MakeManager(layer, flags);
    const CGcxManager& made = *Made(manager);
    const int32_t* handles = made.GetSharedVertexBuffers();
    const auto& b0 = layer.GetVertexBuffers()[size_t(handles[0])].bytes;
    const auto& b1 = layer.GetVertexBuffers()[size_t(handles[1])].bytes;
    const auto& b2 = layer.GetVertexBuffers()[size_t(handles[2])].bytes;
    const size_t stride = size_t(made.GetStrides()[0]);
    ASSERT_EQ(b0.size(), 8000 * stride);
    // The same corners in both encodings: byte 1 follows y and byte 2 follows x, with 0 for -0.5
    // and 255 for 0.5. Corner 1 is {0, 255, 255, 0} here and (0.5, 0.5) below.
    const uint8_t cornerBytes[4][4] = {{0, 255, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 255, 0}};
    const float cornerPositions[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (int j = 0; j < 2000; ++j) {
      const GcxRandomEntry& entry = made.GetRandomTable()[j];
      uint8_t entryBytes[4];
      std::memcpy(entryBytes, &entry.color, 4);
      // Neither 0 nor 255 may occur in a record's colour bytes.
      for (uint8_t byte : entryBytes) ASSERT_TRUE(byte >= 1 && byte <= 254) << j;
      ASSERT_NEAR(entry.direction.Length(), 1.0f, 1e-6f) << j;
      for (int k = 0; k < 4; ++k) {
        // Record j is repeated over vertices 4j to 4j + 3. Record 3 at corner 2 is vertex 14, at
        // byte 224 of the offset buffer and byte 168 of the direction buffer.
        const size_t vertex = size_t(4 * j + k);
        const uint8_t* v = b0.data() + vertex * stride;
        const uint8_t largest = std::max({v[0], v[1], v[2]});
        // The vertex colour is stretched until its largest channel is full. Black has nothing to
        // stretch and stays zero.
        ASSERT_TRUE(largest == 255 || (v[0] == 0 && v[1] == 0 && v[2] == 0)) << j << " " << k;
        if (stride == 16) {
          ASSERT_EQ(std::memcmp(v + 4, &entry.color, 4), 0);
          ASSERT_EQ(std::memcmp(v + 8, cornerBytes[k], 4), 0);
          ASSERT_EQ(FloatAt(b0, vertex * stride + 12), float(j));
        } else {
          // The wide vertex spells out as floats what the compact one packs in bytes: the corner
          // at 4, the record colour at 12 and the record number at 28. A colour byte of 51 becomes
          // 0.2.
          ASSERT_EQ(FloatAt(b0, vertex * stride + 4), cornerPositions[k][0]);
          ASSERT_EQ(FloatAt(b0, vertex * stride + 8), cornerPositions[k][1]);
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(FloatAt(b0, vertex * stride + 12 + 4 * c), entryBytes[c] / 255.0f);
          ASSERT_EQ(FloatAt(b0, vertex * stride + 28), float(j));
        }
        const float offsets[4] = {entry.offset.x, entry.offset.y, entry.offset.z, entry.weight};
        ASSERT_EQ(std::memcmp(b1.data() + vertex * 16, offsets, 16), 0);
        const float direction[3] = {entry.direction.x, entry.direction.y, entry.direction.z};
        ASSERT_EQ(std::memcmp(b2.data() + vertex * 12, direction, 12), 0);
        // The four corners must carry identical records, or one particle's corners would drift
        // apart.
        ASSERT_EQ(std::memcmp(b1.data() + vertex * 16, b1.data() + size_t(4 * j) * 16, 16), 0);
        ASSERT_EQ(std::memcmp(b2.data() + vertex * 12, b2.data() + size_t(4 * j) * 12, 12), 0);
      }
    }
    // The same seeds give the same bytes.
    CGcxRecordingLayer other;
    const ManagerPtr second = MakeManager(other, flags);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(other.GetVertexBuffers()[size_t(i)].bytes, layer.GetVertexBuffers()[size_t(i)].bytes) << i;
  }
}

TEST(CGcxManagerTest, ARefusedBufferStaysUnsetAndReleaseFreesOnlyTheLiveOnes) {
  CGcxRecordingLayer layer;
  // The number is a zero-based position among calls of that kind, so this refuses the second
  // vertex buffer and the next line the first index buffer. Both must be set before the manager is
  // made, since creation issues these calls.
  layer.Refuse(Op::kCreateVertexBuffer, 1);
  layer.Refuse(Op::kCreateIndexBuffer, 0);
  ManagerPtr manager = MakeManager(layer, 0x13);
  const CGcxManager& made = *Made(manager);
  // -1 marks a slot without a buffer. The other slots keep their positions instead of moving up.
  EXPECT_EQ(made.GetSharedVertexBuffers()[1], -1);
  EXPECT_EQ(made.GetSharedIndexBuffers()[0], -1);
  GcxStatistics statistics;
  manager->GetStatistics(&statistics);
  EXPECT_EQ(statistics.vertexBuffers, 3);
  EXPECT_EQ(statistics.vertexBuffersCreated, 3);
  // The refused buffer held 8000 vertices of 16 bytes, which is the 128000 missing here.
  EXPECT_EQ(statistics.vertexBufferBytes, 360000 - 128000);
  EXPECT_EQ(statistics.indexBuffers, 1);
  EXPECT_EQ(statistics.indexBufferBytes, 24000);
  // A refused buffer must not be followed by an upload, as there is no handle to upload to.
  EXPECT_EQ(layer.GetCalls(Op::kUpdateVertexBuffer).size(), 3u);
  EXPECT_EQ(layer.GetCalls(Op::kUpdateIndexBuffer).size(), 1u);

  manager->SetFadeDistances(1, 2, 1);
  Made(manager)->AcquireTexture("held.dds", 0);
  // Drops the creation calls, so the counts below cover just what the release does.
  layer.ClearCalls();
  // From here on the reference made is dangling; the layer alone may be asked.
  manager.reset();
  EXPECT_EQ(layer.GetCalls(Op::kReleaseVertexBuffer).size(), 3u);
  EXPECT_EQ(layer.GetCalls(Op::kReleaseIndexBuffer).size(), 1u);
  // The texture acquired above is still held, yet the manager does not release it: that is left to
  // whoever acquired it.
  EXPECT_TRUE(layer.GetCalls(Op::kReleaseTexture).empty());
  EXPECT_EQ(layer.LiveVertexBuffers(), 0);
  EXPECT_EQ(layer.LiveIndexBuffers(), 0);

  CGcxRecordingLayer whole;
  MakeManager(whole, 0x13).reset();
  EXPECT_EQ(whole.GetCalls(Op::kReleaseVertexBuffer).size(), 4u);
  EXPECT_EQ(whole.GetCalls(Op::kReleaseIndexBuffer).size(), 2u);
  EXPECT_TRUE(whole.GetCalls(Op::kReleaseTexture).empty());
}

TEST(CGcxManagerTest, TexturesLoadOncePerNameWhateverTheCase) {
  CGcxRecordingLayer layer;
  const ManagerPtr manager = MakeManager(layer, 0x13);
  CGcxManager& made = *Made(manager);
  const auto textures = [&] {
    GcxStatistics statistics;
    manager->GetStatistics(&statistics);
    return statistics.textures;
  };
  const int32_t first = made.AcquireTexture("Spark.DDS", 1);
  // The second request differs in case and mode but returns the existing handle. The name and mode
  // of the first request are the ones the layer saw.
  EXPECT_EQ(made.AcquireTexture("spark.dds", 0), first);
  ASSERT_EQ(layer.GetCalls(Op::kLoadTexture).size(), 1u);
  EXPECT_EQ(layer.GetCalls(Op::kLoadTexture)[0].text, "Spark.DDS");
  EXPECT_EQ(layer.GetCalls(Op::kLoadTexture)[0].mode, 1);
  EXPECT_EQ(textures(), 1);

  // Bytes above 0x7F are no letters, whatever the locale.
  EXPECT_EQ(CGcxManager::TextureKey("A\xC9Z\xE9.Dds"), "a\xC9z\xE9.dds");
  // Neither -1 nor a handle the manager never gave out may reach the layer.
  made.ReleaseTexture(-1);
  made.ReleaseTexture(first + 7);
  EXPECT_TRUE(layer.GetCalls(Op::kReleaseTexture).empty());
  // Two acquires need two releases. The first one just lowers the count, and the second frees the
  // texture in the layer.
  made.ReleaseTexture(first);
  EXPECT_TRUE(layer.GetCalls(Op::kReleaseTexture).empty());
  EXPECT_EQ(textures(), 1);
  made.ReleaseTexture(first);
  ASSERT_EQ(layer.GetCalls(Op::kReleaseTexture).size(), 1u);
  EXPECT_EQ(layer.GetCalls(Op::kReleaseTexture)[0].handle, first);
  EXPECT_EQ(textures(), 0);
  // A release too many finds no entry and makes no further call.
  made.ReleaseTexture(first);
  EXPECT_EQ(layer.GetCalls(Op::kReleaseTexture).size(), 1u);

  // A failed load is remembered under its key: the second request, in other case, gets -1 without
  // another load, which leaves two load calls in total. The failed entry counts as a texture, and
  // releasing -1 does not remove it.
  layer.Refuse(Op::kLoadTexture);
  EXPECT_EQ(made.AcquireTexture("missing.dds", 0), -1);
  EXPECT_EQ(made.AcquireTexture("MISSING.dds", 0), -1);
  EXPECT_EQ(layer.GetCalls(Op::kLoadTexture).size(), 2u);
  EXPECT_EQ(textures(), 1);
  made.ReleaseTexture(-1);
  EXPECT_EQ(textures(), 1);
}

TEST(CGcxManagerTest, FadesFogAndCameraStoreWhatTheElementsRead) {
  CGcxRecordingLayer layer;
  const ManagerPtr manager = MakeManager(layer, 0x13);
  const CGcxManager& made = *Made(manager);
  EXPECT_EQ(made.GetFadeStart(), 200.0f);
  EXPECT_EQ(made.GetFadeEnd(), 1000.0f);
  EXPECT_FLOAT_EQ(made.GetFogFactors().x, -0.0001f);
  EXPECT_FLOAT_EQ(made.GetFogFactors().y, 2.0f);
  EXPECT_EQ(made.GetFogColor().z, 0.5f);
  EXPECT_EQ(made.GetFogColor().x, 0.0f);
  EXPECT_EQ(made.GetNearFade().x, 1000.0f);

  // Values that are too small are raised to 100 and 200, so the inverse range is 1 / (200 - 100) =
  // 0.01 and never divides by zero here. The pair 2500 and 6000 below passes unchanged.
  manager->SetFadeDistances(-100, 50, 0.25f);
  EXPECT_EQ(made.GetFadeStart(), 100.0f);
  EXPECT_EQ(made.GetFadeEnd(), 200.0f);
  EXPECT_FLOAT_EQ(made.GetFadeInvRange(), 0.01f);
  EXPECT_EQ(made.GetFadeIntensity(), 0.25f);
  manager->SetFadeDistances(2500, 6000, 1);
  EXPECT_FLOAT_EQ(made.GetFadeInvRange(), 1.0f / 3500.0f);

  // Equal distances would divide by zero. The factors come out as for a range of 1: -1 / 1 and 300
  // / 1.
  manager->SetFog(300, 300, 1, 0.5f, 0.25f);
  EXPECT_EQ(made.GetFogFactors().x, -1.0f);
  EXPECT_EQ(made.GetFogFactors().y, 300.0f);
  EXPECT_EQ(made.GetFogFactors().z, 0.0f);
  EXPECT_EQ(made.GetFogColor().y, 0.5f);
  EXPECT_EQ(made.GetFogColor().w, 0.0f);

  // x is the negated start and y one over the range, so (15 + x) * y gives 0.5 halfway between 10
  // and 20.
  manager->SetNearFadeDistances(10, 20);
  EXPECT_EQ(made.GetNearFade().x, -10.0f);
  EXPECT_FLOAT_EQ(made.GetNearFade().y, 0.1f);
  EXPECT_EQ(made.GetNearFade().z, 10.0f);
  EXPECT_EQ(made.GetNearFade().w, 20.0f);

  // A turn about Y, the eye at (3, -2, 5): rows scaled by s and the translation by s give the same eye.
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  const float rows[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  const float eye[3] = {3, -2, 5};
  float projection[16];
  for (int i = 0; i < 16; ++i) projection[i] = float(i + 1);
  // The scale has to be divided out when the eye is recovered. With 2.5 in both rows and
  // translation, multiplying by the transposed rows alone would give 6.25 times the eye, 18.75
  // instead of 3 in x.
  for (float scale : {1.0f, 2.5f}) {
    float scaled[9], translation[3];
    for (int i = 0; i < 9; ++i) scaled[i] = rows[i] * scale;
    // p_view = p_world * R + t, so the eye maps to the origin.
    for (int j = 0; j < 3; ++j)
      translation[j] = -(eye[0] * scaled[j] + eye[1] * scaled[3 + j] + eye[2] * scaled[6 + j]);
    manager->SetCamera(translation, scaled, projection);
    EXPECT_NEAR(made.GetEyePosition().x, 3.0f, 1e-5f) << scale;
    EXPECT_NEAR(made.GetEyePosition().y, -2.0f, 1e-5f) << scale;
    EXPECT_NEAR(made.GetEyePosition().z, 5.0f, 1e-5f) << scale;
    // The camera itself is kept as given, scale included; the eye alone has it removed.
    EXPECT_EQ(made.GetCamera().r.m[2][0], scaled[6]);
    EXPECT_EQ(made.GetCamera().t.y, translation[1]);
  }
  // The projection is transposed on the way in: m[0][1] is projection[4], which holds 5.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(made.GetProjection().m[i][j], projection[4 * j + i]);
}

TEST(CGcxManagerTest, AxisConversionOnlyWithItsFlag) {
  for (uint32_t flags : {0x13u, 0x100013u}) {
    CGcxRecordingLayer layer;
    const ManagerPtr manager = MakeManager(layer, flags);
    const CGcxManager& made = *Made(manager);
    const bool converted = flags & 0x100000;
    CMatVector3 v(1, 2, 3);
    // (1, 2, 3) times 2 is (2, 4, 6), and with the flag y and z trade places to give (2, 6, 4).
    made.ConvertVector(v, 2);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, converted ? 6.0f : 4.0f);
    EXPECT_EQ(v.z, converted ? 4.0f : 6.0f);
    CMatVector4 w(1, 2, 3, 4);
    made.ConvertVector4(w, 2);
    EXPECT_EQ(w.y, converted ? 6.0f : 4.0f);
    // The fourth component is neither scaled nor moved.
    EXPECT_EQ(w.w, 4.0f);
    float a = 1, b = 2;
    made.SwapIfConverted(a, b);
    EXPECT_EQ(a, converted ? 2.0f : 1.0f);
    CMatVector3 angles(1, 2, 3);
    // Swapping two axes mirrors space and reverses the sense of a turn, so the angles are negated
    // as well as swapped: (1, 2, 3) becomes (-1, -3, -2).
    made.ConvertAngles(angles);
    EXPECT_EQ(angles.x, converted ? -1.0f : 1.0f);
    EXPECT_EQ(angles.y, converted ? -3.0f : 2.0f);
    EXPECT_EQ(angles.z, converted ? -2.0f : 3.0f);
  }
}

TEST(CGcxManagerTest, EffectTemplatesComeForAnyName) {
  CGcxRecordingLayer layer;
  const ManagerPtr manager = MakeManager(layer, 0x13);
  CGcxRecordingTemplateResponder responder;
  // The cast gives both list entries one type, without which the braced list could not be deduced.
  // The null name reaches the responder as an empty string.
  for (const char* name : {"fire.eft", static_cast<const char*>(nullptr)}) {
    GcxEffectTemplate* made = manager->CreateEffectTemplate(name, &responder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetElementCount(), 0);
    made->Release();
  }
  EXPECT_EQ(responder.requests, (std::vector<std::string>{"fire.eft", ""}));
  // A null target has to be accepted; returning from the call is the whole check.
  manager->GetStatistics(nullptr);
}

}  // namespace
}  // namespace glowcraft
