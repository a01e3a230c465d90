// The parameter blocks: each reader over the blocks the effect writer makes in every version, the writers
// against the readers and against the effect writer's bytes, defaults, scaling, the bake and the derived
// values, and blocks whose counts and names come from a damaged file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"

namespace glowcraft {
namespace blocks_test {

// Runs one reader over a block's bytes. Passing a start value with unusual fields shows whether
// the reader resets what an older version does not store, which a freshly made block would hide.
template <typename Block>
Block ReadFrom(const std::string& bytes, CBaseStreamIn& (*reader)(CBaseStreamIn&, Block&),
               const Block& start = Block{}) {
  Block block = start;
  CBaseMemoryStreamIn in(bytes.data(), int(bytes.size()), false, false);
  reader(in, block);
  return block;
}

template <typename Block, typename Writer>
std::string WrittenBy(const Block& block, Writer writer) {
  CBaseMemoryStreamOut out(64);
  writer(out, block);
  // The size is passed along because blocks contain zero bytes, at which a plain C string would
  // end.
  return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

void ExpectVector(const CMatVector4& v, float x, float y, float z, float w, const char* what) {
  EXPECT_FLOAT_EQ(v.x, x) << what;
  EXPECT_FLOAT_EQ(v.y, y) << what;
  EXPECT_FLOAT_EQ(v.z, z) << what;
  EXPECT_FLOAT_EQ(v.w, w) << what;
}

// Holds a layer and a manager built directly, with a chosen scale. The layer is declared first
// because the manager is constructed from it and still needs it while being released.
struct Manager {
  explicit Manager(uint32_t flags, float scale) : manager(new CGcxManager(layer, flags, scale)) {}
  // Ownership is taken out of the unique_ptr first, so Release is the single way the manager is
  // given up and no delete follows it.
  ~Manager() { manager.release()->Release(); }
  CGcxRecordingLayer layer;
  std::unique_ptr<CGcxManager> manager;
};

TEST(GcxParameterBlocksTest, MaterialVersionsRemapBlendAndReadTheirFlags) {
  struct Case {
    uint32_t version;
    int32_t storedBlend;
    uint32_t animatedWord;
    int32_t blend;
    bool animated;
    int32_t shape;
    float frameCycles;
  };
  // Version 1 numbers its blend modes differently: 1 to 4 move up by one and 5 becomes 1. The
  // animated flag counts from version 2, the shape from version 3 and the frame cycles from
  // version 4; before that the reader sets false, 0 and 1.0. In version 5 the flag is a byte, so 7
  // is true, whereas the word 2 in version 2 is false.
  const Case cases[] = {
      {0, 0, 1, 0, false, 0, 1.0f}, {1, 1, 1, 2, false, 0, 1.0f}, {1, 2, 1, 3, false, 0, 1.0f},
      {1, 3, 1, 4, false, 0, 1.0f}, {1, 4, 1, 5, false, 0, 1.0f}, {1, 5, 1, 1, false, 0, 1.0f},
      {1, 9, 1, 9, false, 0, 1.0f},                                // outside the old numbering: kept
      {2, 5, 1, 5, true, 0, 1.0f},  {2, 2, 2, 2, false, 0, 1.0f},  // a word: only 1 means animated
      {3, 1, 1, 1, true, 2, 1.0f},  {4, 1, 1, 1, true, 2, 3.0f},  {5, 1, 7, 1, true, 2, 3.0f},  // a byte
  };
  for (const Case& c : cases) {
    CFmtMaterialBlock written;
    written.version = c.version;
    written.blendMode = c.storedBlend;
    written.animated = c.animatedWord;
    // Two frames are needed here, since a material with one frame is never animated whatever its
    // flag says.
    written.frames.resize(2);
    written.shape = 2;
    written.frameCycles = 3.0f;
    GcxMaterialBlock start;
    start.shape = 3;  // the versions without a shape reset it
    start.frameCycles = 5.0f;
    start.animated = true;
    const GcxMaterialBlock m = ReadFrom(CFmtEffectBlocks::Write(written), ReadMaterialBlock, start);
    EXPECT_EQ(m.blendMode, c.blend) << c.version << " " << c.storedBlend;
    EXPECT_EQ(m.animated, c.animated) << c.version;
    EXPECT_EQ(m.shape, c.shape) << c.version;
    EXPECT_EQ(m.frameCycles, c.frameCycles) << c.version;
    EXPECT_EQ(m.frameCount, 2u);
  }
}

TEST(GcxParameterBlocksTest, MaterialFramesNamesAndDerivedSize) {
  CFmtMaterialBlock written;
  written.textureName = "textures\\fx\\spark.dds";
  written.animated = 1;
  written.frames = {{0.5f, 0.25f, 0.5f, 2.0f}};
  GcxMaterialBlock m = ReadFrom(CFmtEffectBlocks::Write(written), ReadMaterialBlock);
  EXPECT_STREQ(m.textureName, "spark.dds");
  EXPECT_FALSE(m.animated);  // one frame never animates
  // The only frame of the file lands in slot 1, not slot 0.
  EXPECT_EQ(m.frames[1].uOffset, 0.5f);
  EXPECT_EQ(m.frames[1].sizeFactor, 2.0f);
  EXPECT_EQ(m.maxFrameSize, 2.0f);

  written.frames = {{0, 0, 1, 0.5f}, {0, 0, 1, 3.0f}, {0, 0, 1, 1.0f}};
  m = ReadFrom(CFmtEffectBlocks::Write(written), ReadMaterialBlock);
  EXPECT_EQ(m.frameCount, 3u);
  EXPECT_TRUE(m.animated);
  EXPECT_EQ(m.maxFrameSize, 3.0f);
  // The first frame written is found in slot 3, just as the single frame above is found in slot 1:
  // its slot number equals the frame count. Code that indexes frames must not assume file order.
  EXPECT_EQ(m.frames[3].sizeFactor, 0.5f);

  // Backslash, slash and colon each end the folder part, also when mixed. A name without any of
  // them is kept whole.
  for (const char* name : {"c:spark.dds", "a/b\\spark.dds", "spark"}) {
    written.textureName = name;
    m = ReadFrom(CFmtEffectBlocks::Write(written), ReadMaterialBlock);
    EXPECT_STREQ(m.textureName,
                 std::string(name).find("spark.dds") != std::string::npos ? "spark.dds" : "spark");
  }
}

// Frame counts and names from a damaged file stay inside the frame table and the name field.
TEST(GcxParameterBlocksTest, MaterialCountsAndNamesFromAFileAreBounded) {
  struct Case {
    size_t frames;
    int64_t storedCount;
    uint32_t count;
    bool rest;  // the fields after the frames are read where they belong
  };
  const Case cases[] = {
      {65, -1, 64, true},                           // one more than the table keeps: the rest still in place
      {100, -1, 64, true},       {0, -1, 1, true},  // none: frame 0 stays as it was
      {2, 0xFFFFFFFF, 1, false},  // a wild count: the bytes left hold 2 frames and the rest as frames
      {3, 2, 2, false},
  };
  for (const Case& c : cases) {
    CFmtMaterialBlock written;
    written.version = 5;
    written.frames.assign(c.frames, CFmtAtlasFrame{0.25f, 0.5f, 1.0f, 1.5f});
    // The override changes just the count stored in the block, not the frames written after it; -1
    // stores the true count. With 3 frames and a stored 2, the third frame's bytes are read as the
    // fields that follow.
    written.frameCountOverride = c.storedCount;
    written.blendMode = 2;
    written.shape = 3;
    const GcxMaterialBlock m = ReadFrom(CFmtEffectBlocks::Write(written), ReadMaterialBlock);
    // For the wild count the outcome depends on how many bytes are left, so just the bounds of 1
    // and 64 are checked.
    if (c.storedCount != 0xFFFFFFFF) {
      EXPECT_EQ(m.frameCount, c.count) << c.frames;
    }
    EXPECT_GE(m.frameCount, 1u);
    EXPECT_LE(m.frameCount, 64u);
    // With 65 or 100 frames the surplus must still be consumed from the stream although it is not
    // stored. Otherwise the blend mode and shape would be read from frame bytes.
    if (c.rest) {
      EXPECT_EQ(m.blendMode, 2) << c.frames;
      EXPECT_EQ(m.shape, 3) << c.frames;
      EXPECT_STREQ(m.textureName, "std_particles.dds");
    }
  }
  // A name filling all 256 bytes with no zero, its extension far over 19 characters.
  CFmtMaterialBlock written;
  written.textureName = "fx\\spark.dds";
  written.terminateName = false;
  const GcxMaterialBlock m = ReadFrom(CFmtEffectBlocks::Write(written), ReadMaterialBlock);
  // The extension is cut to 19 characters, dds plus 16 fill characters, which with spark and the
  // dot makes 25.
  EXPECT_EQ(std::string(m.textureName), "spark.ddsxxxxxxxxxxxxxxxx");
  EXPECT_EQ(std::strlen(m.textureName), 9u + 16u);
}

TEST(GcxParameterBlocksTest, EmitterCountsAndReverseFlag) {
  struct Case {
    uint32_t version, count, reverse;
    uint32_t wantCount;
    bool wantReverse;
  };
  // The count is capped at 2000 and zero is allowed. Reverse is read from version 2 on, where the
  // word must be exactly 1; versions 0 and 1 turn it off even when the block already had it set.
  const Case cases[] = {
      {3, 5000, 1, 2000, true}, {3, 0, 0, 0, false},     {2, 250, 2, 250, false},
      {2, 250, 1, 250, true},   {1, 250, 1, 250, false}, {0, 2000, 1, 2000, false},
  };
  for (const Case& c : cases) {
    CFmtEmitterBlock written;
    written.version = c.version;
    written.particleCount = c.count;
    written.reverse = c.reverse;
    written.lifetime = 1.25f;
    const std::string bytes = CFmtEffectBlocks::Write(written);
    CBaseMemoryStreamIn in(bytes.data(), int(bytes.size()), false, false);
    GcxEmitterBlock e;
    e.reverse = true;
    ReadEmitterBlock(in, e);
    EXPECT_EQ(e.particleCount, c.wantCount) << c.version;
    EXPECT_EQ(e.reverse, c.wantReverse) << c.version << " " << c.reverse;
    EXPECT_EQ(e.lifetime, 1.25f);
    // The reader must consume exactly the block. One byte too many or too few would shift whatever
    // follows it in the stream.
    EXPECT_EQ(in.Remaining(), 0) << c.version;
  }
  GcxEmitterBlock e;
  // The whole turns are dropped, 2.25 to 0.25, and a reversed emitter counts down, 1 - 0.25 =
  // 0.75.
  EXPECT_FLOAT_EQ(e.WrapPhase(2.25f), 0.25f);
  e.reverse = true;
  EXPECT_FLOAT_EQ(e.WrapPhase(2.25f), 0.75f);
  e.SetLifetime(0);
  // A lifetime of zero is raised to 0.0001.
  EXPECT_EQ(e.lifetime, 0.0001f);
}

TEST(GcxParameterBlocksTest, CurvesVersionsAndBake) {
  struct Case {
    uint32_t version, word;
    bool noNearFade;
  };
  // Version 1 has no near fade flag and must clear the one already set. Version 2 takes the word 1
  // alone as true, while the 5 in version 3 counts as true.
  for (const Case& c : {Case{1, 1, false}, Case{2, 1, true}, Case{2, 2, false}, Case{3, 5, true}}) {
    CFmtCurvesBlock written;
    written.version = c.version;
    written.noNearFade = c.word;
    written.fade[2] = 7.0f;  // taken as stored
    GcxCurvesBlock start;
    start.noNearFade = true;
    const GcxCurvesBlock curves = ReadFrom(CFmtEffectBlocks::Write(written), ReadCurvesBlock, start);
    EXPECT_EQ(curves.noNearFade, c.noNearFade) << c.version << " " << c.word;
    EXPECT_EQ(curves.fade.z, 7.0f);
    EXPECT_EQ(curves.colorKeys.size(), 3u);
    EXPECT_EQ(curves.sizeKeys.size(), 4u);
    EXPECT_FLOAT_EQ(curves.maxSize, 0.4f);  // baked on reading
  }

  // A fresh block has no keys. The usual curves appear after SetDefaults, which also bakes them
  // into the table.
  GcxCurvesBlock fresh;
  EXPECT_TRUE(fresh.colorKeys.empty());
  EXPECT_EQ(fresh.maxSize, 0.0f);
  GcxCurvesBlock curves;
  curves.SetDefaults();
  // A table entry holds the colour in x, y, z and the size in w. Entry 0 is the start of the
  // particle's life and entry 15 its end, so both should match the outer keys without blending.
  ExpectVector(curves.table[0], 1, 1, 0.95f, 0.15f, "entry 0");
  EXPECT_NEAR(curves.table[5].z, 0.0452f, 1e-4);
  EXPECT_NEAR(curves.table[5].w, 0.3524f, 1e-4);
  EXPECT_FLOAT_EQ(curves.table[5].x, 1.0f);
  EXPECT_NEAR(curves.table[10].x, 0.8051f, 1e-4);
  EXPECT_NEAR(curves.table[10].y, 0.5615f, 1e-4);
  EXPECT_NEAR(curves.table[10].z, 0.0f, 1e-6);
  EXPECT_NEAR(curves.table[10].w, 0.3762f, 1e-4);
  ExpectVector(curves.table[15], 0.6f, 0.1f, 0, 0.4f, "entry 15");
  EXPECT_FLOAT_EQ(curves.maxSize, 0.4f);

  Manager m(0x13, 2.0f);
  GcxCurvesBlock scaled;
  scaled.SetDefaults();
  // The manager's scale of 2 times the argument 1 doubles the sizes. Colours sit in the same
  // entries and must stay as they were.
  scaled.ApplyScale(*m.manager, 1.0f);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(scaled.table[i].w, 2 * curves.table[i].w) << i;
    EXPECT_FLOAT_EQ(scaled.table[i].x, curves.table[i].x) << i;
  }
  EXPECT_FLOAT_EQ(scaled.maxSize, 0.8f);

  // The ends are pulled in to 0.00001 and 0.99999 because the last two components are reciprocals
  // of the fade-in length and of the rest after the fade-out: 1 / 0.00001 = 100000. With 0 and 1
  // taken literally both would divide by zero.
  curves.SetFade(0, 1);
  ExpectVector(curves.fade, 0.00001f, 0.99999f, 100000.0f, 1.0f / (1.0f - 0.99999f), "clamped fade");
}

// Key lists from a damaged file: counts past the bytes left take only the keys present, and one key or
// none bakes without reading a second.
TEST(GcxParameterBlocksTest, KeyListsFromAFileAreBoundedAndShortListsBake) {
  CFmtCurvesBlock written;
  written.colorKeys = {{0.5f, 0.25f, 0.125f, 0}};
  // The stored count is far beyond the single key present, so the reader has to limit it by the
  // bytes left before it reserves or reads anything.
  written.colorCountOverride = 0xFFFFFFFF;
  written.sizeKeys.clear();
  GcxCurvesBlock curves = ReadFrom(CFmtEffectBlocks::Write(written), ReadCurvesBlock);
  EXPECT_LE(curves.colorKeys.size(), 3u);  // the rest of the block as keys, and nothing more

  written.colorCountOverride = -1;
  written.sizeKeys = {{0.75f, 0.5f}};
  curves = ReadFrom(CFmtEffectBlocks::Write(written), ReadCurvesBlock);
  ASSERT_EQ(curves.colorKeys.size(), 1u);
  // One key has no partner to blend with, so its colour and size fill the 16 entries unchanged.
  for (const CMatVector4& entry : curves.table) ExpectVector(entry, 0.5f, 0.25f, 0.125f, 0.75f, "one key");
  EXPECT_FLOAT_EQ(curves.maxSize, 0.75f);

  written.colorKeys.clear();
  written.sizeKeys.clear();
  curves = ReadFrom(CFmtEffectBlocks::Write(written), ReadCurvesBlock);
  // Without keys the table is cleared to zero instead of keeping earlier values.
  for (const CMatVector4& entry : curves.table) ExpectVector(entry, 0, 0, 0, 0, "no keys");
  EXPECT_EQ(curves.maxSize, 0.0f);

  // The same limit holds for the size list: a million keys are claimed and one is present.
  written.sizeKeys = {{1, 0}};
  written.sizeCountOverride = 1000000;
  curves = ReadFrom(CFmtEffectBlocks::Write(written), ReadCurvesBlock);
  EXPECT_LE(curves.sizeKeys.size(), 5u);
}

TEST(GcxParameterBlocksTest, PhysicsVersionsConvertFlagsShellAndSwirl) {
  struct Case {
    uint32_t version, flags;
    uint32_t wantFlags;
    float wantShell;
    bool swirlRead;
  };
  // How the flag word changes with the version: bit 0x1 means no stop, and bit 0x2 is added for
  // versions 0 and 1. In version 2, bit 0x4 is cleared and becomes a shell of 1, and without it
  // the shell is 0 whatever the file stores. Bit 0x8 is dropped before version 4, and the swirl is
  // read from version 5 on.
  const Case cases[] = {
      {1, 1, 0x3, 0.0f, false},  // a flag byte: no stop, plus wrap phase variance
      {0, 0, 0x2, 0.0f, false},
      {2, 0x4, 0x0, 1.0f, false},        // the old shell bit moves into the volume
      {2, 0x8 | 0x1, 0x1, 0.0f, false},  // world simulation is newer than version 3
      {3, 0x8 | 0x4, 0x4, 0.5f, false},  // from version 3 the shell is the volume's own
      {4, 0x8 | 0x4, 0xC, 0.5f, false},
      {5, 0x8 | 0x10, 0x18, 0.5f, true},
  };
  for (const Case& c : cases) {
    CFmtPhysicsBlock written;
    written.version = c.version;
    written.flags = c.flags;
    // A stored shell of 0.5 differs from both converted values, 0 and 1, so it is visible which
    // source the reader used.
    written.volume[3] = 0.5f;
    written.swirl[0] = 4.0f;
    written.timing[1] = 0.0f;
    GcxPhysicsBlock start;
    // The nines would survive if a version without a swirl left the field alone. The reader has to
    // put in x = 0 and y = 1.
    start.swirl = {9, 9, 9, 9};
    const std::string bytes = CFmtEffectBlocks::Write(written);
    CBaseMemoryStreamIn in(bytes.data(), int(bytes.size()), false, false);
    GcxPhysicsBlock p = start;
    ReadPhysicsBlock(in, p);
    EXPECT_EQ(in.Remaining(), 0) << c.version;
    EXPECT_EQ(p.flags, c.wantFlags) << c.version << " " << c.flags;
    EXPECT_EQ(p.volume.w, c.wantShell) << c.version;
    EXPECT_EQ(p.swirl.x, c.swirlRead ? 4.0f : 0.0f) << c.version;
    EXPECT_EQ(p.swirl.y, 1.0f);
    // The stored spread was zero and is raised to a small positive value.
    EXPECT_EQ(p.spawnSpread, 0.0001f);
    // FLT_MAX stands for a particle that never stops, which flag 0x1 asks for.
    EXPECT_FLOAT_EQ(p.stop.w, (c.wantFlags & 1) ? FLT_MAX : 3.0f) << c.version;
  }
  GcxPhysicsBlock p;
  EXPECT_EQ(p.flags, 2u);
  p.SetDefaults();
  p.gravity.w = 0;
  // The stop time is derived, so it must be refreshed after gravity.w changes. A zero there also
  // means no stop.
  p.UpdateStopTime();
  EXPECT_EQ(p.stop.w, FLT_MAX);

  Manager m(0x13 | 0x100000, 2.0f);
  p.SetDefaults();
  // The factor is 2 * 1.5 = 3 and the flag 0x100000 swaps y and z. The speed in direction.w goes
  // from 6 to 18 while the unit direction is just swapped, gravity from -2.45 to -7.35 with its w
  // untouched, and the spread from 0.09 to 0.27.
  p.ApplyScale(*m.manager, 1.5f);
  ExpectVector(p.direction, 0, 0, 1, 18, "direction");
  ExpectVector(p.gravity, 0, 0, -7.35f, 3, "gravity");
  ExpectVector(p.spread, 0.27f, 0.27f, 0.27f, 0, "spread");

  // No component of the spread may be zero, so each is raised to 0.0001.
  p.SetSpread(CMatVector3(0, 0, 0));
  ExpectVector(p.spread, 0.0001f, 0.0001f, 0.0001f, 0, "tiny spread");
  p.SetTimeMapping(0.25f);
  // The time scale is one minus the argument.
  EXPECT_EQ(p.timeScale, 0.75f);
}

TEST(GcxParameterBlocksTest, LightingVersionsReadWordsBytesAndBends) {
  struct Case {
    uint32_t version, lit;
    bool wantLit;
    float wantBend;
  };
  // The lit word must be exactly 1 in version 1, where 2 is false, while 3 is true in version 3.
  // Bend and wrap are stored from version 2 on.
  for (const Case& c :
       {Case{0, 1, true, 1.0f}, Case{1, 2, false, 1.0f}, Case{2, 1, true, 0.25f}, Case{3, 3, true, 0.25f}}) {
    CFmtLightingBlock written;
    written.version = c.version;
    written.lit = c.lit;
    written.useNormalTexture = 1;
    written.normalTextureName = "n.dds";
    written.bend = 0.25f;
    written.wrap = 0.5f;
    GcxLightingBlock start;
    // The sevens show that versions 0 and 1 reset the bend to 1 and the wrap to 0 instead of
    // leaving old values in place.
    start.bend = 7;
    start.wrap = 7;
    const GcxLightingBlock l = ReadFrom(CFmtEffectBlocks::Write(written), ReadLightingBlock, start);
    EXPECT_EQ(l.lit, c.wantLit) << c.version;
    EXPECT_TRUE(l.useNormalTexture);
    EXPECT_EQ(l.normalTextureName, "n.dds");
    EXPECT_EQ(l.bend, c.wantBend) << c.version;
    EXPECT_EQ(l.wrap, c.version >= 2 ? 0.5f : 0.0f);
  }
}

// The file orders of the blocks without a shared record order, read from the effect writer's bytes.
TEST(GcxParameterBlocksTest, OrbitClusterTrailAndLightningReadInFileOrder) {
  CFmtOrbitBlock orbit;
  // A zero in this component is raised to 0.0001 on reading, as checked below.
  orbit.keys[0][1] = 0;
  orbit.flags = 6;
  const GcxOrbitBlock o = ReadFrom(CFmtEffectBlocks::Write(orbit), ReadOrbitBlock);
  EXPECT_EQ(o.keys[0].y, 0.0001f);
  EXPECT_EQ(o.keys[9].x, 2.0f);
  EXPECT_EQ(o.flags, 6u);
  GcxOrbitBlock fresh;
  EXPECT_EQ(fresh.flags, 2u);
  GcxOrbitBlock defaults;
  defaults.SetDefaults();
  // The box is lopsided, from -4.5 to 8.5 in x, so it cannot be replaced by one radius around the
  // emitter.
  const CMatBox extent = defaults.ComputeExtent();
  EXPECT_FLOAT_EQ(extent.min.x, -4.5f);
  EXPECT_FLOAT_EQ(extent.min.y, -1.5f);
  EXPECT_FLOAT_EQ(extent.min.z, -4.5f);
  EXPECT_FLOAT_EQ(extent.max.x, 8.5f);
  EXPECT_FLOAT_EQ(extent.max.y, 4.0f);
  EXPECT_FLOAT_EQ(extent.max.z, 8.5f);

  CFmtClusterBlock cluster;
  // The values differ from one another, so two fields read in the wrong order would show up. The
  // same holds for the trail and lightning blocks that follow.
  cluster.clusterCount = 7;
  cluster.clusterFlags = 3;
  cluster.placement = 1;
  cluster.extent[0] = 2;
  const GcxClusterBlock c = ReadFrom(CFmtEffectBlocks::Write(cluster), ReadClusterBlock);
  EXPECT_EQ(c.clusterCount, 7u);
  EXPECT_EQ(c.clusterFlags, 3u);
  EXPECT_EQ(c.placement, 1u);
  EXPECT_EQ(c.extent.x, 2.0f);
  EXPECT_EQ(c.extent.z, 5.0f);

  CFmtTrailBlock trail;
  trail.blendMode = 4;
  trail.textureName = "ribbon.dds";
  trail.nodeCount = 12;
  trail.trailFlags = 9;
  trail.widthVariation = 0.5f;
  trail.startPoint[1] = 3;
  const GcxTrailBlock t = ReadFrom(CFmtEffectBlocks::Write(trail), ReadTrailBlock);
  EXPECT_EQ(t.blendMode, 4);
  EXPECT_EQ(t.textureName, "ribbon.dds");
  EXPECT_EQ(t.nodeCount, 12);
  EXPECT_EQ(t.trailFlags, 9u);
  EXPECT_EQ(t.widthVariation, 0.5f);
  EXPECT_EQ(t.startPoint.y, 3.0f);

  CFmtLightningBlock lightning;
  lightning.nodeCount = 33;
  lightning.stripCount = 4;
  lightning.textureName = "bolt.dds";
  const GcxLightningBlock l = ReadFrom(CFmtEffectBlocks::Write(lightning), ReadLightningBlock);
  EXPECT_EQ(l.nodeCount, 33);
  EXPECT_EQ(l.stripCount, 4);
  EXPECT_EQ(l.textureName, "bolt.dds");
  EXPECT_FLOAT_EQ(l.lifetime, 10.5f);

  GcxTrailBlock freshTrail;
  GcxLightningBlock freshLightning;
  // A constructed block is not a default one. The fresh lightning lifetime is 0.5, while the
  // effect writer's default, which SetDefaults matches in the next test, is 10.5.
  EXPECT_EQ(freshTrail.nodeLifetime, 0.5f);
  ExpectVector(freshTrail.startPoint, 0, -1, 0, 0, "fresh start point");
  EXPECT_TRUE(freshTrail.textureName.empty());
  EXPECT_EQ(freshLightning.lifetime, 0.5f);
  EXPECT_EQ(freshLightning.nodeCount, 0);
}

// The five writers: what each writes reads back the same and is byte for byte the effect writer's block.
TEST(GcxParameterBlocksTest, WritersRoundTripAndMatchTheEffectWriter) {
  GcxEmitterBlock e;
  e.SetDefaults();
  e.particleCount = 77;
  e.reverse = true;
  const std::string emitter = WrittenBy(e, WriteEmitterBlock);
  const GcxEmitterBlock e2 = ReadFrom(emitter, ReadEmitterBlock);
  EXPECT_EQ(e2.particleCount, 77u);
  EXPECT_TRUE(e2.reverse);
  CFmtEmitterBlock fe;
  fe.particleCount = 77;
  fe.reverse = 1;
  // The byte comparison catches what a round trip cannot: a reader and a writer that share the
  // same mistake. It also ties SetDefaults to the effect writer's defaults, since the fields not
  // set here must agree too.
  EXPECT_EQ(emitter, CFmtEffectBlocks::Write(fe));

  GcxLightingBlock l;
  l.SetDefaults();
  l.lit = true;
  l.normalTextureName = "normals.dds";
  l.wrap = 0.5f;
  const std::string lighting = WrittenBy(l, WriteLightingBlock);
  const GcxLightingBlock l2 = ReadFrom(lighting, ReadLightingBlock);
  EXPECT_TRUE(l2.lit);
  // The normal texture is named but not in use, so the name has to be stored regardless of the
  // flag.
  EXPECT_FALSE(l2.useNormalTexture);
  EXPECT_EQ(l2.normalTextureName, "normals.dds");
  EXPECT_EQ(l2.wrap, 0.5f);
  CFmtLightingBlock fl;
  fl.lit = 1;
  fl.normalTextureName = "normals.dds";
  fl.wrap = 0.5f;
  EXPECT_EQ(lighting, CFmtEffectBlocks::Write(fl));

  GcxClusterBlock c;
  c.SetDefaults();
  c.placement = 1;
  const std::string cluster = WrittenBy(c, WriteClusterBlock);
  EXPECT_EQ(ReadFrom(cluster, ReadClusterBlock).placement, 1u);
  CFmtClusterBlock fc;
  fc.placement = 1;
  EXPECT_EQ(cluster, CFmtEffectBlocks::Write(fc));

  GcxTrailBlock t;
  t.SetDefaults();
  t.nodeCount = 31;
  t.textureMapping.w = 2;
  const std::string trail = WrittenBy(t, WriteTrailBlock);
  const GcxTrailBlock t2 = ReadFrom(trail, ReadTrailBlock);
  EXPECT_EQ(t2.nodeCount, 31);
  EXPECT_EQ(t2.textureName, "trails1.dds");
  EXPECT_EQ(t2.textureMapping.w, 2.0f);
  CFmtTrailBlock ft;
  ft.nodeCount = 31;
  // The fourth mapping value is the w component on the runtime side.
  ft.textureMapping[3] = 2;
  EXPECT_EQ(trail, CFmtEffectBlocks::Write(ft));

  GcxLightningBlock g;
  g.SetDefaults();
  g.lightningFlags = 5;
  const std::string lightning = WrittenBy(g, WriteLightningBlock);
  EXPECT_EQ(ReadFrom(lightning, ReadLightningBlock).lightningFlags, 5u);
  CFmtLightningBlock fg;
  fg.lightningFlags = 5;
  EXPECT_EQ(lightning, CFmtEffectBlocks::Write(fg));
}

TEST(GcxParameterBlocksTest, DefaultsAndScalesOfTheOtherBlocks) {
  GcxMaterialBlock m;
  m.SetDefaults();
  EXPECT_STREQ(m.textureName, "std_particles.dds");
  EXPECT_EQ(m.frameCount, 1u);
  // The default frame sits in slot 1, as a single frame read from a file does.
  EXPECT_EQ(m.frames[1].scale, 0.125f);
  EXPECT_EQ(m.maxFrameSize, 1.0f);
  const GcxMaterialBlock copy = m;
  EXPECT_STREQ(copy.textureName, "std_particles.dds");

  Manager manager(0x13 | 0x100000, 2.0f);
  GcxClusterBlock c;
  c.SetDefaults();
  // The extent (5, 1, 5) is doubled and then has y and z swapped, giving (10, 10, 2).
  c.ApplyScale(*manager.manager, 1.0f);
  EXPECT_EQ(c.extent.x, 10.0f);
  EXPECT_EQ(c.extent.y, 10.0f);
  EXPECT_EQ(c.extent.z, 2.0f);

  GcxTrailBlock t;
  t.SetDefaults();
  // Here the fourth component is scaled as well, 4 to 8, unlike the w of the orbit amplitude
  // below, which keeps its 5.
  t.startPoint = {1, 2, 3, 4};
  t.ApplyScale(*manager.manager, 1.0f);
  ExpectVector(t.startPoint, 2, 6, 4, 8, "start point");

  GcxOrbitBlock o;
  o.SetDefaults();
  o.keys[3] = {1, 2, 3, 5};
  o.keys[8] = {0, 1, 0, 0};
  // The keys are treated by kind: amplitude and drift are lengths, so they are scaled and swapped;
  // the twist is a direction and is swapped without scaling; the frequencies in key 2 are left
  // alone.
  o.ApplyScale(*manager.manager, 1.0f);
  ExpectVector(o.keys[3], 2, 6, 4, 5, "amplitude");
  ExpectVector(o.keys[6], 0, 0, 5, 0, "linear drift");
  ExpectVector(o.keys[8], 0, 0, 1, 0, "twist");
  ExpectVector(o.keys[2], 1, 1, 1, 0, "frequencies stay");
  const float offsets[3] = {0.5f, 0, 0};
  const float cycles[3] = {1, 0.5f, 0};
  // Cycles become radians by a factor of 2 pi, so 1 gives 6.2831855 and 0.5 gives 3.1415927. The
  // result replaces key 2.
  o.SetPhases(offsets, cycles);
  ExpectVector(o.keys[2], 6.2831855f, 3.1415927f, 0, 0, "phases");
}

// Description lines of the blocks: what a line leaves out keeps the defaults, lists replace theirs.
TEST(GcxParameterBlocksTest, BlockDescriptionLinesWriteWhatTheReadersRead) {
  // Turns the keys of one description line into block bytes. It uses EXPECT because the fatal
  // ASSERT macros return without a value and cannot stand in a lambda that returns a string.
  const auto bytesOf = [](const std::string& block, const std::string& keys) {
    std::istringstream rest(keys);
    std::string bytes, error;
    EXPECT_TRUE(CFmtEffectBlocks::ParseLine(block, rest, bytes, error)) << block << ": " << error;
    return bytes;
  };
  const GcxEmitterBlock e = ReadFrom(bytesOf("emitter", "particles 40 reverse 1"), ReadEmitterBlock);
  EXPECT_EQ(e.particleCount, 40u);
  EXPECT_TRUE(e.reverse);
  EXPECT_EQ(e.lifetime, 2.0f);
  // The version comes last on the line yet applies to the whole block, including the blend mode
  // given before it.
  const GcxMaterialBlock m = ReadFrom(
      bytesOf("material",
              "texture fx\\smoke.dds blend 5 frame 0 0 0.5 1 frame 0.5 0 0.5 2 animated 1 version 1"),
      ReadMaterialBlock);
  EXPECT_STREQ(m.textureName, "smoke.dds");
  EXPECT_EQ(m.blendMode, 1);  // version 1's numbering
  EXPECT_EQ(m.frameCount, 2u);
  EXPECT_FALSE(m.animated);  // version 1 has no flag
  EXPECT_EQ(m.maxFrameSize, 2.0f);
  const GcxCurvesBlock c =
      ReadFrom(bytesOf("curves", "color 1 0 0 0 color 0 0 1 1 size 2 0 size 4 1"), ReadCurvesBlock);
  // The two colours given replace the three default keys instead of joining them. The last number
  // of a key is its time, so the blue key at time 1 decides entry 15.
  ASSERT_EQ(c.colorKeys.size(), 2u);
  EXPECT_FLOAT_EQ(c.table[15].z, 1.0f);
  EXPECT_FLOAT_EQ(c.maxSize, 4.0f);
  const GcxPhysicsBlock p = ReadFrom(bytesOf("physics", "gravity 0 -9 0 0 flags 9"), ReadPhysicsBlock);
  EXPECT_EQ(p.gravity.y, -9.0f);
  // 9 is 0x8 | 0x1. Bit 0x8 survives because a line without a version writes one that has it, and
  // bit 0x1 gives the endless stop time below.
  EXPECT_EQ(p.flags, 9u);
  EXPECT_EQ(p.stop.w, FLT_MAX);
  EXPECT_EQ(ReadFrom(bytesOf("lighting", "lit 1 texture n.dds"), ReadLightingBlock).normalTextureName,
            "n.dds");
  EXPECT_EQ(ReadFrom(bytesOf("orbit", "o3 2 2 2 0"), ReadOrbitBlock).keys[3].x, 2.0f);
  EXPECT_EQ(ReadFrom(bytesOf("cluster", "count 3 extent 1 2 3"), ReadClusterBlock).extent.z, 3.0f);
  EXPECT_EQ(ReadFrom(bytesOf("trail", "nodes 8 texture t.dds"), ReadTrailBlock).nodeCount, 8);
  EXPECT_EQ(ReadFrom(bytesOf("lightning", "nodes 12 strips 3"), ReadLightningBlock).nodeCount, 12);

  std::string bytes, error;
  // A value outside the key's range fails the whole line, and the message names the key.
  std::istringstream bad("nodes 300");
  EXPECT_FALSE(CFmtEffectBlocks::ParseLine("lightning", bad, bytes, error));
  EXPECT_EQ(error, "bad value for 'nodes'");
  std::istringstream none("");
  // An unknown block name fails even without keys. The error text is replaced, so nothing of the
  // previous message remains.
  EXPECT_FALSE(CFmtEffectBlocks::ParseLine("sparkle", none, bytes, error));
  EXPECT_EQ(error, "unknown block 'sparkle'");
}

}  // namespace blocks_test
}  // namespace glowcraft
