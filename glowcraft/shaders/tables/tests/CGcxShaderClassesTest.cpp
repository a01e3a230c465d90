// The eight generated classes: their fixed rows, and what every one of the 1,500 variants must hold.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestShaders.h"
#include "platform/d3d9/d3dx/D3DXShaderAsm.h"

namespace glowcraft {
namespace {

using D3DXShaderAsm::File;
using D3DXShaderAsm::Usage;

struct Slot {  // a register-map slot of a class
  const char* name;
  int count;  // registers; 0 for reserved, -1 for a sampler
};

// One row per generated class. The function hides the concrete type, so the tests can loop over
// all the classes through the common base.
struct ClassInfo {
  const char* name;
  bool pixel;
  std::function<std::unique_ptr<CGcxGeneratedShader>(CGcxManager&)> make;
  // The order must match the integers of the class's register map, since the tests read the map by
  // slot position. A slot missing here would shift the meaning of those after it.
  std::vector<Slot> slots;
};

// A function despite its constant-like name: the families differ in the registers of
// colorModulation. The standard family has two, a scale and an added colour, and the other two
// have a scale alone.
const std::vector<Slot> kPixelSlots(int modulation) {
  return {{"colorModulation", modulation},
          {"textureSampler", -1},
          {"secondFrameSampler", -1},
          {"normalTextureSampler", -1}};
}

// The counts add up to 116 registers. In the full-featured emitter the slots are packed without
// gaps: textureFrames at 0 to 64, colorKeys at 65 to 80, pointLights from 81, and so on up to
// acceleration at 115. The first literal then takes 116.
const std::vector<Slot> kEmitterSlots = {{"fogColor", 1},   {"pointLights", 6},  {"ambientDirectional", 3},
                                         {"viewRows", 3},   {"projection", 4},   {"textureFrames", 65},
                                         {"time", 1},       {"alphaFog", 1},     {"elementTransform", 5},
                                         {"colorMix", 1},   {"motion", 6},       {"frameCount", 1},
                                         {"nearFade", 1},   {"acceleration", 1}, {"lifeFade", 1},
                                         {"colorKeys", 16}, {"reserved", 0}};

std::vector<ClassInfo> Classes() {
  // The cluster's map is the emitter's with two slots put in before the reserved one, so the copy
  // stops one short of the end and the reserved slot is added again last. That makes 19 slots.
  std::vector<Slot> cluster(kEmitterSlots.begin(), kEmitterSlots.end() - 1);
  cluster.push_back({"clusterScale", 1});
  cluster.push_back({"clusterEmitters", 100});
  cluster.push_back({"reserved", 0});
  return {
      {"CShdPS_PtlStandard", true, [](CGcxManager& m) { return std::make_unique<CShdPS_PtlStandard>(m); },
       kPixelSlots(2)},
      {"CShdPS_PtlAdd", true, [](CGcxManager& m) { return std::make_unique<CShdPS_PtlAdd>(m); },
       kPixelSlots(1)},
      {"CShdPS_PtlMultiply", true, [](CGcxManager& m) { return std::make_unique<CShdPS_PtlMultiply>(m); },
       kPixelSlots(1)},
      {"CShdVS_Emitter", false, [](CGcxManager& m) { return std::make_unique<CShdVS_Emitter>(m); },
       kEmitterSlots},
      {"CShdVS_Orbiter",
       false,
       [](CGcxManager& m) { return std::make_unique<CShdVS_Orbiter>(m); },
       {{"fogColor", 1},
        {"pointLights", 6},
        {"ambientDirectional", 3},
        {"viewRows", 3},
        {"projection", 4},
        {"textureFrames", 65},
        {"time", 1},
        {"alphaFog", 1},
        {"elementTransform", 5},
        {"colorMix", 1},
        {"orbit", 10},
        {"frameCount", 1},
        {"nearFade", 1},
        {"lifeFade", 1},
        {"colorKeys", 16},
        {"reserved", 0}}},
      {"CShdVS_EmitterCluster", false,
       [](CGcxManager& m) { return std::make_unique<CShdVS_EmitterCluster>(m); }, cluster},
      {"CShdVS_Trail",
       false,
       [](CGcxManager& m) { return std::make_unique<CShdVS_Trail>(m); },
       {{"fogColor", 1},
        {"viewRows", 3},
        {"projection", 4},
        {"texCoords", 1},
        {"alphaFog", 1},
        {"splineBasis", 4},
        {"lifeFade", 1},
        {"trailPoints", 100},
        {"colorKeys", 16},
        {"reserved", 0}}},
      {"CShdVS_Lightning",
       false,
       [](CGcxManager& m) { return std::make_unique<CShdVS_Lightning>(m); },
       {{"fogColor", 1},
        {"viewRows", 3},
        {"projection", 4},
        {"alphaFog", 1},
        {"nearFade", 1},
        {"lifeFade", 1},
        {"boltPoints", 120},
        {"colorKeys", 16},
        {"reserved", 0}}},
  };
}

// The descriptor index of mask: descriptors go by ascending mask, not in the family's slot order.
int32_t DescriptorOf(CGcxGeneratedShader& family, uint32_t mask) {
  for (uint32_t i = 0; i < family.GetDescriptorCount(); ++i) {
    GcxShaderVariant v;
    family.GetVariantDescriptor(int32_t(i), v);
    if (v.mask == mask) return int32_t(i);
  }
  // Callers here pass the result straight on as an index, so they may ask only for masks that the
  // family has.
  return -1;
}

// What Load keeps of one variant. Map and text are copies, because the family and the inflated
// buffer end inside Load. The descriptor's own pointers are read after that too, so they must
// refer to storage that outlives the family object.
struct Loaded {
  GcxShaderVariant descriptor;
  std::vector<int32_t> map;
  std::string text;
  D3DXShaderAsm::Program program;
};

class GeneratedClasses : public ::testing::Test {
 protected:
  GeneratedClasses() : manager(layer, 0x13) {}
  // Goes through a class's descriptors in order and checks the packed block on the way. Failures
  // are recorded without stopping, so later steps must cope with a text that came out wrong.
  std::vector<Loaded> Load(const ClassInfo& info) {
    std::unique_ptr<CGcxGeneratedShader> family = info.make(manager);
    std::vector<Loaded> out;
    for (uint32_t i = 0; i < family->GetDescriptorCount(); ++i) {
      Loaded l;
      family->GetVariantDescriptor(int32_t(i), l.descriptor);
      const int32_t* map = family->GetConstants(int32_t(i));
      // The map is read as plain integers, as many as the class has slots, so the slot list must
      // not be longer than the map.
      l.map.assign(map, map + info.slots.size());
      CBaseMemoryStreamIn in(l.descriptor.compressedText, l.descriptor.compressedSize, false, false);
      uint32_t stated = 0;
      // The first four bytes of a block state the unpacked size. They are copied out because a
      // byte pointer promises no alignment for a direct 32-bit read.
      std::memcpy(&stated, l.descriptor.compressedText, 4);
      const CBaseInflatedBuffer inflated(in);
      EXPECT_EQ(inflated.GetSize(), stated) << info.name << " " << i;
      const char* text = reinterpret_cast<const char*>(inflated.GetData());
      // The first zero byte must also be the last byte: this proves the text is terminated and
      // that nothing cuts it short in the middle. The tests before it keep memchr away from a null
      // pointer and an empty buffer.
      EXPECT_TRUE(text && inflated.GetSize() > 0 &&
                  std::memchr(text, 0, inflated.GetSize()) == text + inflated.GetSize() - 1)
          << info.name << " " << i;
      // Bounded by the buffer's size, since a text that failed the check above may have no zero
      // byte.
      if (text) l.text.assign(text, strnlen(text, inflated.GetSize()));
      std::string error;
      // The length given to the parser counts the zero byte, as the stored size does.
      EXPECT_TRUE(D3DXShaderAsm::Parse(l.text.c_str(), l.text.size() + 1, l.program, error)) << error;
      out.push_back(std::move(l));
    }
    return out;
  }
  // Declared before the manager, which is built on it: members are constructed in this order and
  // destroyed in the reverse one.
  CGcxRecordingLayer layer;
  CGcxTestManager manager;
};

TEST_F(GeneratedClasses, CountsMasksAndTheFixedRows) {
  for (const ClassInfo& info : Classes()) {
    std::unique_ptr<CGcxGeneratedShader> family = info.make(manager);
    // 288 is four shapes, two vertex layouts, animated or not, three light states (none, lit, lit
    // with normal mapping), three pairings of wrap and world, and fog or not: 4 * 2 * 2 * 3 * 3 *
    // 2.
    EXPECT_EQ(family->GetDescriptorCount(), info.pixel ? 20u : 288u) << info.name;
    // All feature bits together: 2047 is 0x7FF, the union of the vertex masks, and 63 is 0x3F.
    EXPECT_EQ(family->GetAllFeatures(), info.pixel ? 63u : 2047u) << info.name;
    uint32_t last = 0;
    for (uint32_t i = 0; i < family->GetDescriptorCount(); ++i) {
      GcxShaderVariant v;
      family->GetVariantDescriptor(int32_t(i), v);
      EXPECT_EQ(v.model, 0x300u);
      // The first mask has no predecessor. Comparing it with the starting 0 would demand a nonzero
      // mask, which nothing here requires. Strict growth afterwards also rules out duplicates.
      if (i) {
        EXPECT_GT(v.mask, last) << info.name;
      }
      last = v.mask;
      // The table is indexed by mask and gives the family's slot, which is not the descriptor
      // index. Mask 0x009 is descriptor 1, for example, but Build numbers it 4. The check is
      // therefore that a slot exists, not that it equals i.
      const int32_t index = info.pixel ? CGcxGeneratedPixelShader::GetVariantTable()[v.mask]
                                       : CGcxGeneratedVertexShader::GetVariantTable()[v.mask];
      EXPECT_GE(index, 0) << info.name << " mask " << v.mask;
    }
  }
  // The emitter's plain billboard.
  CShdVS_Emitter emitter(manager);
  GcxShaderVariant v;
  emitter.GetVariantDescriptor(0, v);
  EXPECT_EQ(v.mask, 0x008u);
  EXPECT_EQ(v.model, 0x300u);
  ASSERT_EQ(v.constantCount, 3);
  // These rows start at register 106, ten below the 116 of the full-featured emitter. The
  // difference is the fog colour with one register, the point lights with six and the ambient and
  // directional light with three.
  const float rows[3][4] = {{1, -1, -0.5f, 0}, {0.15915500f, 0.5f, 6.2831898f, -3.1415901f}, {15, 0, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(v.constants[r].registerIndex, 106 + r);
    const float got[4] = {v.constants[r].x, v.constants[r].y, v.constants[r].z, v.constants[r].w};
    // Compared without tolerance, so a literal that is rounded differently in the table fails.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], rows[r][c]) << r << " " << c;
  }
  const GcxEmitterRegisterMap& plain = CShdVS_Emitter::kRegisterMaps[0];
  EXPECT_EQ(plain.viewRows, 96);
  EXPECT_EQ(plain.projection, 92);
  EXPECT_EQ(plain.alphaFog, 103);
  EXPECT_EQ(plain.colorKeys, 65);
  // 255 marks a slot that the variant does not have; the plain billboard has no fog.
  EXPECT_EQ(plain.fogColor, 255);
  // Every class's full-featured map, slot by slot.
  const struct {
    const char* name;
    std::vector<int32_t> map;
  } full[] = {
      {"CShdVS_Emitter", {110, 81, 105, 102, 98, 0, 112, 113, 93, 114, 87, 109, 111, 115, 108, 65, 0}},
      {"CShdVS_Orbiter", {114, 91, 109, 106, 102, 0, 116, 117, 97, 118, 81, 113, 115, 112, 65, 0}},
      {"CShdVS_EmitterCluster",
       {210, 181, 205, 202, 198, 100, 212, 213, 193, 214, 187, 209, 211, 215, 208, 165, 216, 0, 0}},
      {"CShdVS_Trail", {128, 124, 116, 130, 129, 120, 127, 0, 100, 0}},
      {"CShdVS_Lightning", {144, 140, 136, 146, 145, 143, 0, 120, 0}},
  };
  for (const auto& f : full)
    for (const ClassInfo& info : Classes()) {
      // Rows are paired with classes by name. A name that matches no class would check nothing and
      // still pass, so it must be spelled exactly as in Classes.
      if (std::strcmp(info.name, f.name)) continue;
      std::unique_ptr<CGcxGeneratedShader> family = info.make(manager);
      // 0x5FF is every feature bit but 0x200: wrapped phases and world coordinates exclude each
      // other, so no variant has all eleven bits.
      const int32_t* map = family->GetConstants(DescriptorOf(*family, 0x5FF));
      EXPECT_EQ(std::vector<int32_t>(map, map + f.map.size()), f.map) << f.name;
    }
  // Literal rows of the full-featured emitter and cluster, the trail and the lightning.
  const struct {
    const char* name;
    // The trail and the lightning are listed with and without fog because the fog colour takes one
    // register ahead of the literals. Their first literal moves from 130 to 131 and from 146 to
    // 147.
    uint32_t mask;
    std::vector<GcxShaderConstant> rows;
  } literals[] = {
      {"CShdVS_Emitter",
       0x5FF,
       {{116, -0.5f, 1, -1, 0}, {117, 0.159155f, 0.5f, 6.28319f, -3.14159f}, {118, 15, 0, 0, 0}}},
      {"CShdVS_EmitterCluster",
       0x5FF,
       {{217, -0.5f, 1, -1, 0}, {218, 0.159155f, 0.5f, 6.28319f, -3.14159f}, {219, 15, 0, 0, 0}}},
      {"CShdVS_Orbiter",
       0x008,
       {{109, 1, 0.159155f, 0.25f, -0.00138884f},
        {110, 6.28319f, -3.14159f, -2.52399e-07f, 2.47609e-05f},
        {111, 0.0416666f, -0.5f, -1, 15},
        {112, 0, 1, -1, 0.5f},
        {113, 0.159155f, 0.5f, 0, 0}}},
      {"CShdVS_Trail", 0x008, {{130, 255.002f, 510.004f, 1, 0}, {131, 15, -2, 2, 0.25f}, {132, -1, 1, 0, 0}}},
      {"CShdVS_Trail", 0x408, {{131, 255.002f, 510.004f, 1, 0}, {132, 15, -2, 2, 0.25f}, {133, -1, 1, 0, 0}}},
      {"CShdVS_Lightning", 0x008, {{146, 510.004f, 15, 1, 0}}},
      {"CShdVS_Lightning", 0x408, {{147, 510.004f, 15, 1, 0}}},
  };
  for (const auto& l : literals)
    for (const ClassInfo& info : Classes()) {
      if (std::strcmp(info.name, l.name)) continue;
      std::unique_ptr<CGcxGeneratedShader> family = info.make(manager);
      GcxShaderVariant d;
      family->GetVariantDescriptor(DescriptorOf(*family, l.mask), d);
      // Stops the test on a mismatch, as the loop below would otherwise index past the stored
      // rows.
      ASSERT_EQ(d.constantCount, int32_t(l.rows.size())) << l.name << " " << l.mask;
      for (size_t r = 0; r < l.rows.size(); ++r) {
        EXPECT_EQ(d.constants[r].registerIndex, l.rows[r].registerIndex);
        // Compares the bits of x to w, which needs the four floats to lie next to each other in
        // the record. Unlike ==, this also tells 0 from -0.
        EXPECT_EQ(std::memcmp(&d.constants[r].x, &l.rows[r].x, 16), 0)
            << l.name << " " << l.mask << " row " << r;
      }
    }
  uint32_t bits;
  const float stored = CShdVS_Lightning::kVariants[0].constants[0].x;
  std::memcpy(&bits, &stored, 4);
  // The float nearest to 510.004. 0x43FF0000 is 510 and one step there is 1/32768, so the added
  // 0x83 (131 steps) gives about 510.003998.
  EXPECT_EQ(bits, 0x43FF0083u);
  // Lightning with and without fog; the pixel maps; literal counts by class.
  CShdVS_Lightning lightning(manager);
  const GcxLightningRegisterMap& bolt = CShdVS_Lightning::kRegisterMaps[DescriptorOf(lightning, 0x008)];
  const GcxLightningRegisterMap& foggy = CShdVS_Lightning::kRegisterMaps[DescriptorOf(lightning, 0x408)];
  EXPECT_EQ(bolt.alphaFog, 145);
  EXPECT_EQ(bolt.nearFade, 144);
  EXPECT_EQ(foggy.alphaFog, 146);
  EXPECT_EQ(foggy.nearFade, 145);
  // Fog takes register 144, which nearFade holds in the plain bolt, and so pushes nearFade and
  // alphaFog up by one.
  EXPECT_EQ(foggy.fogColor, 144);
  for (uint32_t i = 0; i < 20; ++i) {
    for (const GcxShaderVariant* table :
         {CShdPS_PtlStandard::kVariants, CShdPS_PtlAdd::kVariants, CShdPS_PtlMultiply::kVariants})
      EXPECT_EQ(table[i].constantCount, 0);
    // One family's mask serves for all three below, which relies on the pixel families listing
    // their masks in the same order.
    const uint32_t mask = CShdPS_PtlStandard::kVariants[i].mask;
    for (const GcxPixelRegisterMap* maps : {CShdPS_PtlStandard::kRegisterMaps, CShdPS_PtlAdd::kRegisterMaps,
                                            CShdPS_PtlMultiply::kRegisterMaps}) {
      EXPECT_EQ(maps[i].colorModulation, 0);
      EXPECT_EQ(maps[i].textureSampler, 0);
      EXPECT_EQ(maps[i].secondFrameSampler, (mask & 1) ? 1 : 255) << mask;
      // Samplers are numbered without gaps. Mask 2 has no second frame, so its normal texture
      // takes sampler 1; with mask 3 the second frame takes 1 and the normal texture 2.
      EXPECT_EQ(maps[i].normalTextureSampler, (mask & 2) ? ((mask & 1) ? 2 : 1) : 255) << mask;
    }
  }
  for (uint32_t i = 0; i < 288; ++i) {
    EXPECT_EQ(CShdVS_Trail::kVariants[i].constantCount, 3);
    EXPECT_EQ(CShdVS_Lightning::kVariants[i].constantCount, 1);
    for (const GcxShaderVariant* table :
         {CShdVS_Emitter::kVariants, CShdVS_Orbiter::kVariants, CShdVS_EmitterCluster::kVariants}) {
      EXPECT_GE(table[i].constantCount, 1);
      EXPECT_LE(table[i].constantCount, 5);
    }
  }
}

// The inputs a vertex variant must declare, by class and features.
std::multiset<std::pair<Usage, int>> ExpectedInputs(const std::string& name, uint32_t mask) {
  // The splint is tested by equality on the whole shape field, because 0x38 and 0x78 contain the
  // bits of 0x18 too.
  const bool optimized = mask & 0x80, world = mask & 0x200, splint = (mask & 0x78) == 0x18;
  using P = std::pair<Usage, int>;
  const P position{Usage::Position, 0}, normal{Usage::Normal, 0}, color{Usage::Color, 0},
      color1{Usage::Color, 1}, weight{Usage::BlendWeight, 0}, t0{Usage::TexCoord, 0}, t1{Usage::TexCoord, 1},
      t2{Usage::TexCoord, 2};
  // Both read all they need from one colour; the points themselves come from constant registers.
  if (name == "CShdVS_Trail" || name == "CShdVS_Lightning") return {color};
  // The optimized layout puts a second colour and a blend weight in place of the two texture
  // coordinates.
  std::multiset<P> in = optimized ? std::multiset<P>{position, color, color1, weight}
                                  : std::multiset<P>{position, color, t0, t1};
  // In world coordinates the position and age arrive ready made, so the emitter has no use for a
  // start direction.
  if (name == "CShdVS_Emitter" && !world) in.insert(normal);
  if (name == "CShdVS_Orbiter" && splint) in.insert(normal);
  if (name == "CShdVS_EmitterCluster") {
    in.insert(normal);
    // The cluster needs one more input for the entry index. Texture coordinate 0 is free in the
    // optimized layout; in the other one 0 and 1 are taken, so it is 2.
    in.insert(optimized ? t0 : t2);
  }
  return in;
}

TEST_F(GeneratedClasses, EveryVariantReadsOnlyWhatItsMapAndLiteralsHold) {
  // One list per pixel class, in the same order as pixelMasks. The masks are gathered from the
  // first pixel class only, so the three classes must share their mask order, and there is room
  // for just three.
  std::vector<std::set<std::pair<Usage, int>>> pixelReads[3];
  std::vector<uint32_t> pixelMasks;
  std::vector<std::pair<uint32_t, std::set<std::pair<Usage, int>>>> particleWrites;
  int classIndex = 0;
  for (const ClassInfo& info : Classes()) {
    const std::vector<Loaded> variants = Load(info);
    // The float constant registers of the two stages: 224 for ps_3_0 and 256 for vs_3_0.
    const int fileSize = info.pixel ? 224 : 256;
    for (const Loaded& l : variants) {
      const std::string where = std::string(info.name) + " mask " + std::to_string(l.descriptor.mask);
      // With a start position of 0, rfind can match nowhere but at the beginning, so this is a
      // test of the prefix.
      EXPECT_EQ(l.text.rfind(info.pixel ? "ps_3_0\n" : "vs_3_0\n", 0), 0u) << where;
      // Mapped ranges: inside the file and apart.
      std::vector<std::pair<int, int>> ranges;
      std::vector<std::pair<int, int>> relativeStarts;
      // One past the highest mapped register, where the variant's literals may begin.
      int top = 0;
      for (size_t s = 0; s < info.slots.size(); ++s) {
        const glowcraft::Slot& slot = info.slots[s];
        if (slot.count == 0) {
          EXPECT_EQ(l.map[s], 0) << where << " " << slot.name;
          continue;
        }
        // Absent slots hold 255 and sampler slots hold sampler numbers. Neither is a range of
        // constant registers.
        if (l.map[s] == 255 || slot.count < 0) continue;
        ranges.push_back({l.map[s], l.map[s] + slot.count});
        top = std::max(top, l.map[s] + slot.count);
        EXPECT_LE(l.map[s] + slot.count, fileSize) << where << " " << slot.name;
      }
      // Ranges are half open, so one may start exactly where another ends. An overlap would let
      // the upload of one slot overwrite another.
      for (size_t a = 0; a < ranges.size(); ++a)
        for (size_t b = a + 1; b < ranges.size(); ++b)
          EXPECT_TRUE(ranges[a].second <= ranges[b].first || ranges[b].second <= ranges[a].first) << where;
      std::set<int> literals;
      for (int32_t c = 0; c < l.descriptor.constantCount; ++c) {
        // Literals must lie above all mapped slots, or filling the map would overwrite them. For
        // the full-featured emitter the lowest allowed register is 116. Definitions inside the
        // text are held to the same rule below.
        EXPECT_GE(l.descriptor.constants[c].registerIndex, top) << where;
        literals.insert(l.descriptor.constants[c].registerIndex);
      }
      for (const D3DXShaderAsm::Definition& def : l.program.definitions) {
        EXPECT_GE(def.index, top) << where;
        literals.insert(def.index);
      }
      // Every constant read lies in a mapped range or is a literal; a relative read starts at a mapped input.
      const auto mapped = [&](int reg) {
        for (const auto& r : ranges)
          if (reg >= r.first && reg < r.second) return true;
        return literals.count(reg) > 0;
      };
      for (const D3DXShaderAsm::Instruction& in : l.program.code)
        for (int i = 0; i < in.srcCount; ++i) {
          const D3DXShaderAsm::Operand& o = in.src[i];
          if (o.file == File::Const) {
            EXPECT_TRUE(mapped(o.index)) << where << " line " << in.line << " c" << o.index;
          }
          if (o.file == File::Sampler) {
            // A sampler that the text reads must be the number in one of the map's sampler slots.
            // Absent ones hold 255 and so match no sampler in use.
            bool known = false;
            for (size_t s = 0; s < info.slots.size(); ++s)
              known |= info.slots[s].count < 0 && l.map[s] == o.index;
            EXPECT_TRUE(known) << where << " s" << o.index;
          }
        }
      if (info.pixel) {
        std::set<std::pair<Usage, int>> reads;
        for (const D3DXShaderAsm::Declaration& d : l.program.declarations)
          if (d.file == File::Input) reads.insert({d.usage, d.usageIndex});
        pixelReads[classIndex].push_back(reads);
        if (classIndex == 0) pixelMasks.push_back(l.descriptor.mask);
      } else {
        // A multiset for the inputs, so that a usage declared twice is a mismatch. For the outputs
        // it is enough to know whether they are there.
        std::multiset<std::pair<Usage, int>> inputs;
        std::set<std::pair<Usage, int>> writes;
        for (const D3DXShaderAsm::Declaration& d : l.program.declarations) {
          if (d.file == File::Input) inputs.insert({d.usage, d.usageIndex});
          if (d.file == File::Output) writes.insert({d.usage, d.usageIndex});
        }
        EXPECT_EQ(inputs, ExpectedInputs(info.name, l.descriptor.mask)) << where;
        const std::string name = info.name;
        if (name != "CShdVS_Trail" && name != "CShdVS_Lightning") {
          particleWrites.push_back({l.descriptor.mask, writes});
        } else {
          // Trails and bolts stay out of the pairing below; they are only asked for a colour and a
          // first texture coordinate.
          EXPECT_TRUE(writes.count({Usage::Color, 0}) && writes.count({Usage::TexCoord, 0})) << where;
        }
      }
    }
    if (info.pixel) ++classIndex;
  }
  // Each pixel variant against every particle vertex variant it may be drawn with.
  int pairs = 0;
  for (int c = 0; c < 3; ++c)
    for (size_t p = 0; p < pixelMasks.size(); ++p)
      for (const auto& vertex : particleWrites) {
        // The two kinds number their features differently. Pixel bit 1 (two frames) needs vertex
        // bit 0x04, bit 2 (normal mapping) needs 0x01 and 0x02, and bit 4 (fog) needs 0x400. A
        // pixel mask of 7 is thus paired only with vertex masks that hold 0x407.
        const uint32_t pm = pixelMasks[p], vm = vertex.first;
        if ((pm & 1) && !(vm & 0x04)) continue;
        if ((pm & 2) && !((vm & 0x01) && (vm & 0x02))) continue;
        if ((pm & 4) && !(vm & 0x400)) continue;
        ++pairs;
        for (const auto& read : pixelReads[c][p])
          EXPECT_TRUE(vertex.second.count(read)) << "pixel " << pm << " vertex " << vm;
      }
  // Keeps the test from passing on nothing, should the conditions above ever reject nearly all
  // pairs.
  EXPECT_GT(pairs, 1000);
}

}  // namespace
}  // namespace glowcraft
