// The generator's source form: conditions, layouts, literal placement and placeholders, and that every
// variant of the library's own sources assembles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/d3d9/d3dx/D3DXShaderAsm.h"
#include "tools/gcxshadergen/CGcxShaderGen.h"

namespace {

// Empty when the test runs outside CTest, which sets the checkout's folder.
std::string SourceFolder() {
  // An unset variable gives null and a set one may be empty; both count as no checkout.
  const char* root = std::getenv("EF_SOURCE_DIR");
  return root && *root ? std::string(root) + "/glowcraft/shaders/source" : std::string();
}

// Checks each mask against a layout worked out by hand. colorKeys takes c0 to c15; with fog,
// fogColor takes c16 and viewRows c17 to c19, while without fog viewRows moves down to c16. The
// literal sits directly above, at c20 or c19.
TEST(CGcxShaderGenTest, LaysOutInputsAndLiteralsPerMask) {
  const std::string text =
      "class CShdVS_Probe\nkind vertex\nmap GcxProbeMap fogColor colorKeys viewRows reserved\n"
      "input colorKeys 16\ninput fogColor 1 when fog\ninput viewRows 3\n"
      "literal K one zero a b = 1 0 2 3 when !plate\nliteral K one zero a b = 5 0 6 7 when plate\n"
      "dcl_position o0\n[fog] mov o0, {fogColor}\n[lighting|spark,!fog] mov o0, {viewRows+2}\n"
      "mova a0.x, {#a}\nmov o0.xy, c[a0.x + {colorKeys#}]\nmov o0.zw, {#zero,one}\n";
  GcxShaderGen::ClassSource source;
  std::string error;
  ASSERT_TRUE(GcxShaderGen::ParseSource(text, ".", source, error)) << error;
  std::vector<GcxShaderGen::Variant> variants;
  ASSERT_TRUE(GcxShaderGen::Generate(source, variants, error)) << error;
  ASSERT_EQ(variants.size(), 288u);
  for (const GcxShaderGen::Variant& v : variants) {
    // The bits under 0x78 are compared as one value, not tested singly: plate is 0x78, which also
    // contains every bit of 0x38, the value expected for spark below.
    const bool fog = v.mask & 0x400, plate = (v.mask & 0x78) == 0x78;
    ASSERT_EQ(v.map.size(), 4u);
    // Map slots follow the map line's order, not the input order. An input the mask does not lay
    // out reads 255, while the reserved slot stays 0.
    EXPECT_EQ(v.map[0], fog ? 16 : 255);
    EXPECT_EQ(v.map[1], 0);
    EXPECT_EQ(v.map[2], fog ? 17 : 16);
    EXPECT_EQ(v.map[3], 0);
    // The two K literals have opposite conditions, so exactly one is present in each variant.
    ASSERT_EQ(v.constants.size(), 1u);
    const int literal = fog ? 20 : 19;
    EXPECT_EQ(v.constants[0].registerIndex, literal);
    EXPECT_EQ(v.constants[0].value[0], plate ? 5.0f : 1.0f);
    const std::string c = "c" + std::to_string(literal);
    EXPECT_NE(v.text.find("mova a0.x, " + c + ".z\n"), std::string::npos) << v.text;
    // Components are named in x y z w order, so "zero,one" selects y and then x.
    EXPECT_NE(v.text.find("mov o0.zw, " + c + ".yx\n"), std::string::npos) << v.text;
    EXPECT_NE(v.text.find("c[a0.x + 0]"), std::string::npos);
    EXPECT_EQ(v.text.find("mov o0, c16\n") != std::string::npos, fog) << v.text;
    // The comma means both terms must hold and the bar means either name will do. Without fog
    // viewRows starts at c16, so {viewRows+2} is c18.
    const bool third = !fog && ((v.mask & 1) || (v.mask & 0x78) == 0x38);
    EXPECT_EQ(v.text.find("mov o0, c18\n") != std::string::npos, third) << v.text;
  }
}

// Each source has a single fault, and a refusal by either step passes. The first one fails only in
// variants without fog, so Generate must refuse the whole class when one mask cannot be written.
TEST(CGcxShaderGenTest, RefusesSourcesThatCannotBeLaidOut) {
  const char* kBad[] = {
      "class A\nkind vertex\nmap M x reserved\ninput x 1 when fog\nmov r0, {x}\n",  // x missing without fog
      "class A\nkind vertex\nmap M x reserved\ninput x 300\n",                      // past the file
      "class A\nkind vertex\nmap M x y\ninput x 1\n",                               // y is no input
      "class A\nkind vertex\nmap M x reserved\ninput x 1\n[glitter] mov r0, c0\n",  // unknown feature
      "class A\nkind vertex\nmap M x reserved\ninput x 2\nmov r0, {x+2}\n",         // past the input
      "class A\nkind vertex\nmap M x reserved\ninput x 1\nmov r0, {#nothing}\n",    // no such literal
  };
  for (const char* text : kBad) {
    // Fresh objects for each source keep a failed one from leaving lines or an error behind for
    // the next.
    GcxShaderGen::ClassSource source;
    std::vector<GcxShaderGen::Variant> variants;
    std::string error;
    EXPECT_FALSE(GcxShaderGen::ParseSource(text, ".", source, error) &&
                 GcxShaderGen::Generate(source, variants, error))
        << text;
  }
}

TEST(CGcxShaderGenTest, EveryVariantOfTheLibrarysSourcesAssembles) {
  if (SourceFolder().empty())
    GTEST_SKIP() << "EF_SOURCE_DIR not set: run through ctest, or set it to the checkout";
  size_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SourceFolder())) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    // Other files in the folder are not parsed as classes of their own.
    if (name.rfind("CShd", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    GcxShaderGen::ClassSource source;
    std::vector<GcxShaderGen::Variant> variants;
    std::string error;
    ASSERT_TRUE(GcxShaderGen::ParseSource(text.str(), SourceFolder(), source, error))
        << name << ": " << error;
    ASSERT_TRUE(GcxShaderGen::Generate(source, variants, error)) << name << ": " << error;
    for (const GcxShaderGen::Variant& v : variants) {
      D3DXShaderAsm::Program program;
      // The variant's text leaves out the final zero byte; c_str supplies it and the + 1 counts it
      // in the length.
      ASSERT_TRUE(D3DXShaderAsm::Parse(v.text.c_str(), v.text.size() + 1, program, error))
          << name << " mask " << v.mask << ": " << error << "\n"
          << v.text;
      ++total;
    }
  }
  // The fixed total catches a source that went missing or a family whose masks changed, which the
  // loop alone would pass over. Adding a class or a mask means updating it.
  EXPECT_EQ(total, 1500u);
}

}  // namespace
