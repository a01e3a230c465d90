// Material streams (written with tools/materialwriter), the factories, the handlers' lifetime and the
// standard kinds' states and constants on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialCallbacks.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/DisplayFixture.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace {

// Stands in for the disk, from path to file bytes. The two access hooks are free functions, so the
// map has to be reachable without a fixture object; SetUp empties it for each test.
std::map<std::string, std::string> g_materialFiles;

bool MaterialTestExists(const std::string& path) { return g_materialFiles.count(path) != 0; }
// An unknown path returns false and leaves the output vector as it was. A known one replaces the
// vector's contents, zero bytes included, since std::string keeps its own length.
bool MaterialTestRead(const std::string& path, std::vector<uint8_t>* bytes) {
  const auto it = g_materialFiles.find(path);
  if (it == g_materialFiles.end()) return false;
  bytes->assign(it->second.begin(), it->second.end());
  return true;
}

// A 4 x 4 DDS of one ARGB colour.
std::string MaterialTestDds(uint32_t color) {
  std::vector<uint8_t> texels;
  // Sixteen texels of four bytes make 64 bytes, copied in the machine's own order. On a
  // little-endian machine 0xFF808080 is stored as 80 80 80 FF, with alpha last.
  for (int i = 0; i < 16; ++i)
    texels.insert(texels.end(), reinterpret_cast<uint8_t*>(&color), reinterpret_cast<uint8_t*>(&color) + 4);
  return DdsWriter::Build(DdsWriter::Header(), texels);
}

// Reads one material from the bytes. The caller owns the result, which is null when the stream is
// refused.
CDspMaterial* ReadMaterial(const std::vector<uint8_t>& bytes, bool swap,
                           CBaseMemoryStreamIn** keep = nullptr) {
  // The stream is static so that the pointer handed out through keep stays valid after the return.
  // The next call replaces the stream, and an earlier pointer must not be used after that.
  static std::unique_ptr<CBaseMemoryStreamIn> stream;
  stream = std::make_unique<CBaseMemoryStreamIn>(bytes.data(), uint32_t(bytes.size()), true, swap);
  if (keep) *keep = stream.get();
  return CDspMaterial::Read(*stream);
}

// A factory that makes vertex-colour materials for one code and counts its calls.
class MaterialTestFactory : public CDspMaterialCallbacks {
 public:
  explicit MaterialTestFactory(uint32_t code) : m_code(code) {}
  CDspMaterial* Create(uint32_t typeCode, CBaseStreamIn& stream) override {
    ++calls;
    // Only the low 16 bits of the type code are compared. Null means that this factory does not
    // know the code, and the call has been counted by then, so refusals count too.
    return (typeCode & 0xFFFF) == m_code ? new CDspVertexColorMaterial(stream) : nullptr;
  }
  bool ListMaterials(uint32_t, CDspMaterialDescription&) override { return false; }
  int calls = 0;

 private:
  uint32_t m_code;
};

class MaterialTest : public DisplayTest {
 protected:
  // The file hooks are in place before the display is made, and the render state object is fetched
  // only once the display exists.
  void SetUp() override {
    DisplayTest::SetUp();
    g_materialFiles.clear();
    CDspTextures::SetFileAccess(&MaterialTestExists, &MaterialTestRead);
    ASSERT_TRUE(MakeDisplay());
    rs = CDspRenderStateDX9::Get();
  }
  // The base class takes the display down first, while the file hooks still work; only then are
  // they removed.
  void TearDown() override {
    DisplayTest::TearDown();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
  CDspRenderStateDX9* rs = nullptr;
};

}  // namespace

TEST_F(MaterialTest, StreamFieldsInEitherByteOrder) {
  for (bool big : {false, true}) {
    CMaterialStreamWriter w(0xF8F0);
    // Two textures share one code, so the search below has to settle on the first entry.
    w.AddTexture(kDspCodeDiffuse, "First.dds", 2).AddTexture(kDspCodeDiffuse, "Second.dds", 3);
    w.AddColor(kDspCodeDiffuse, 0.25f, 0.5f, 0.75f)
        .AddScalar(kDspCodeConstant1, 0.5f)
        .AddChoice(7)
        .AddChoice(9);
    // Byte-swapped, this value would be 0x01000080, so a flags word read in the wrong order cannot
    // pass.
    w.SetFlags(0x80000001u);
    CBaseMemoryStreamIn* stream = nullptr;
    // The writer's byte order and the reader's swap switch change together, so both rounds must
    // give the same values. Swapping for big-endian data assumes a little-endian machine.
    std::unique_ptr<CDspMaterial> m(ReadMaterial(w.Write(big), big, &stream));
    ASSERT_NE(m, nullptr) << big;
    EXPECT_EQ(m->GetTypeCode(), 0xF8F0);
    std::string name;
    uint32_t skip = 0;
    ASSERT_TRUE(m->FindTextureParameter(kDspCodeDiffuse, &name, &skip));
    EXPECT_EQ(name, "First.dds");  // the first of two entries; the name's bytes are never swapped
    EXPECT_EQ(skip, 2u);
    float c[3] = {};
    ASSERT_TRUE(m->FindColorParameter(kDspCodeDiffuse, c));
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(m->GetChoiceValues(), (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(m->GetParameterFlags(), 0x80000001u);
    // Nothing may be left over: the read has to take in the flags word, the last field of the
    // material.
    EXPECT_EQ(stream->Remaining(), 0u);
    // The first scalar constant serves as this material's alpha. The cast relies on type code
    // 0xF8F0 producing a CDspSingleColorMaterial.
    EXPECT_EQ(static_cast<CDspSingleColorMaterial*>(m.get())->GetAlpha(), 0.5f);
  }
  // Field 2 = 0: no flags word follows the choices (the next byte is the next material's).
  std::vector<uint8_t> two = CMaterialStreamWriter(0xF8F2).AddChoice(1).Write();
  CMaterialStreamWriter(0xF8F1).AppendTo(two);
  CBaseMemoryStreamIn stream(two.data(), uint32_t(two.size()), false, false);
  // Declarators in one declaration are initialised from left to right, so a takes the first
  // material and b the second. If a wrongly read a flags word, it would eat into the second
  // material and b's type code would be wrong.
  std::unique_ptr<CDspMaterial> a(CDspMaterial::Read(stream)), b(CDspMaterial::Read(stream));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetParameterFlags(), 0u);
  EXPECT_EQ(b->GetTypeCode(), 0xF8F1);
  EXPECT_TRUE(stream.IsEnd());
}

TEST_F(MaterialTest, UnknownCodesFailTheStreamForGood) {
  MaterialTestFactory factory(0x1234);
  display->AddMaterialCallbacks(&factory);
  // The registered factory answers null to all three codes. The first two come right after the
  // built-in 0xF8F0 to 0xF8F3, which catches a range check that reaches too far.
  for (uint16_t code : {uint16_t(0xF8F4), uint16_t(0xF8F5), uint16_t(0x4321)}) {
    std::vector<uint8_t> bytes = CMaterialStreamWriter(code).Write();
    CMaterialStreamWriter(0xF8F1).AppendTo(bytes);
    // Each code gets a fresh stream, because a failed one stays failed.
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    EXPECT_EQ(CDspMaterial::Read(stream), nullptr) << code;
    EXPECT_TRUE(stream.HasFailed());
    EXPECT_EQ(CDspMaterial::Read(stream), nullptr);  // the good material after it is not misread
  }
  // The factory may already have been asked about the unknown codes, so only the increase is
  // checked: one call for the one material read here.
  const int before = factory.calls;
  std::unique_ptr<CDspMaterial> made(ReadMaterial(CMaterialStreamWriter(0x1234).Write(), false));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(factory.calls, before + 1);
  // The factory is a local variable, so the display must forget it before it is destroyed.
  display->RemoveMaterialCallbacks(&factory);
}

TEST_F(MaterialTest, CutAndOversizedStreamsGiveNull) {
  // Each kind of entry appears once, so that the cuts below fall inside every one of them as well
  // as between them.
  const std::vector<uint8_t> good = CMaterialStreamWriter(0x7364)
                                        .AddTexture(kDspCodeDiffuse, "none.dds", 0)
                                        .AddColor(kDspCodeSpecular, 1, 1, 1)
                                        .AddScalar(kDspCodeConstant1, 1)
                                        .AddChoice(1)
                                        .SetFlags(4)
                                        .Write();
  // Every proper prefix is tried, from the empty stream to the one lacking its last byte. The
  // uncut stream is read afterwards, which shows that the nulls come from the cuts and not from
  // the content.
  for (size_t length = 0; length < good.size(); ++length) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(length));
    EXPECT_EQ(ReadMaterial(cut, false), nullptr) << length;
  }
  std::unique_ptr<CDspMaterial> whole(ReadMaterial(good, false));
  EXPECT_NE(whole, nullptr);
  // Counts and a name length far beyond the bytes: refused before anything is allocated.
  const size_t countAt[] = {6, 2 + 4 + 4 + 4 + 4 + 8 + 4};
  // The offsets are 6 and 30 and hold only for the stream built above: the second sum includes the
  // eight bytes of "none.dds", so another name would move it. Each round starts from a good copy
  // and spoils one field, and four 0xFF bytes read the same in either byte order.
  for (size_t at : countAt) {
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4; ++i) bad[at + size_t(i)] = 0xFF;
    EXPECT_EQ(ReadMaterial(bad, false), nullptr) << at;
  }
}

TEST_F(MaterialTest, ARebuiltDisplayMakesNewHandlers) {
  const float red[3] = {1, 0, 0};
  CDspMonoColorMaterial mono(red, 1.0f);
  EXPECT_EQ(CDspMonoColorMaterialHandler::Current(), nullptr);
  // Constructing the material makes no handler; the first Apply does.
  mono.Apply(nullptr, nullptr, nullptr);
  CDspMonoColorMaterialHandler* first = CDspMonoColorMaterialHandler::Current();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), "mono colored");
  EXPECT_GE(first->GetSlot(), 0);
  // Releasing the display destroys the handler but not the material, so the pointer in first
  // dangles from here on. The second Apply has to notice this and make a new handler, registered
  // in the new display's table under its own slot.
  display->Release();
  EXPECT_EQ(CDspMonoColorMaterialHandler::Current(), nullptr);
  ASSERT_TRUE(MakeDisplay());
  mono.Apply(nullptr, nullptr, nullptr);
  ASSERT_NE(CDspMonoColorMaterialHandler::Current(), nullptr);
  EXPECT_EQ(display->GetMaterialHandlers().Get(CDspMonoColorMaterialHandler::Current()->GetSlot()),
            CDspMonoColorMaterialHandler::Current());
}

TEST_F(MaterialTest, MonoColorBlendFollowsAlpha) {
  const float red[3] = {1, 0, 0};
  CDspMonoColorMaterial mono(red, 0.5f);
  EXPECT_EQ(mono.GetBlendMode(), 3u);
  // With the log emptied, the render state found below can only come from this Apply.
  Log().Clear();
  EXPECT_EQ(mono.Apply(nullptr, nullptr, nullptr), 0x1u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHABLENDENABLE), 1u);
  // The row gives the register each constant has in the shader now in use, so it is read after
  // Apply. Alpha travels in the fourth component of the colour.
  const int reg = CDspMonoColorMaterialHandler::Current()->vertexShader->GetCurrentRow()[2];
  EXPECT_EQ(D3D9Rec::CurrentState()->vertexConstants[reg][3], 0.5f);
  mono.SetAlpha(1.0f);
  EXPECT_EQ(mono.GetBlendMode(), 0u);
  // The alpha has changed since Apply, and the passes must still end with the depth comparison
  // back at LESS.
  mono.EndPasses(1, false);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ZFUNC), uint32_t(D3DCMP_LESS));
}

TEST_F(MaterialTest, ApplyAnswersFormatBitsPerKind) {
  std::unique_ptr<CDspMaterial> standard(ReadMaterial(CMaterialStreamWriter(0x7364).Write(), false));
  std::unique_ptr<CDspMaterial> single(ReadMaterial(CMaterialStreamWriter(0xF8F0).Write(), false));
  std::unique_ptr<CDspMaterial> mono(ReadMaterial(CMaterialStreamWriter(0xF8F1).Write(), false));
  std::unique_ptr<CDspMaterial> vertex(ReadMaterial(CMaterialStreamWriter(0xF8F2).Write(), false));
  std::unique_ptr<CDspMaterial> textured(ReadMaterial(CMaterialStreamWriter(0xF8F3).Write(), false));
  const uint16_t indices[1] = {0};
  float bones[12] = {};
  // The palette is built on the local arrays, one index and twelve floats for one bone, and the
  // context on the palette, so they are declared in this order and live until the last Apply.
  CDspSkinningPalette palette{indices, 1, bones, 1};
  CDspContext skinned;
  skinned.SetSkinningPalette(&palette);
  struct Case {
    CDspMaterial* material;
    const CDspContext* context;
    uint32_t bits;
  };
  // A skinning palette adds 0xC to the standard material, 0x20801 becoming 0x2080D. The
  // mono-coloured and textured kinds are given the same palette and answer their plain bits, so a
  // palette in the context does not by itself change the vertex format.
  const Case cases[] = {{standard.get(), nullptr, 0x20801}, {standard.get(), &skinned, 0x20801 | 0xC},
                        {single.get(), nullptr, 0x20801},   {mono.get(), &skinned, 0x1},
                        {vertex.get(), nullptr, 0x8001},    {textured.get(), &skinned, 0x20001}};
  for (const Case& c : cases) EXPECT_EQ(c.material->Apply(nullptr, c.context, nullptr), c.bits) << c.bits;
  CDspDepthOnlyMaterial depth(3, 1e-6f, 2, 3);
  // The depth-only kind does follow the palette: 0x1 | 0xC is 0xD, and without a palette 0x1
  // remains.
  EXPECT_EQ(depth.Apply(nullptr, &skinned, nullptr), 0xDu);
  EXPECT_EQ(depth.Apply(nullptr, nullptr, nullptr), 0x1u);
  // No dffs texture: the standard sampler stays empty.
  EXPECT_EQ(rs->GetTexture(0), nullptr);
}

TEST_F(MaterialTest, SingleColorDefaultsToMagentaAndOpaque) {
  std::unique_ptr<CDspMaterial> single(ReadMaterial(CMaterialStreamWriter(0xF8F0).Write(), false));
  // Apply has to come first: it makes the handler that Current returns and uploads the constants
  // read below.
  single->Apply(nullptr, nullptr, nullptr);
  const CShdPS_SingleColor* ps =
      static_cast<const CShdPS_SingleColor*>(CDspSingleColorMaterialHandler::Current()->pixelShader);
  const float* c = D3D9Rec::CurrentState()->pixelConstants[ps->GetCurrentRow()[3]];
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[2], 1.0f);
  EXPECT_EQ(c[3], 1.0f);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHABLENDENABLE), 0u);
}

TEST_F(MaterialTest, TransparentTexelTurnsTheStandardAlphaTestOn) {
  g_materialFiles["opaque.dds"] = MaterialTestDds(0xFF808080);
  g_materialFiles["holes.dds"] = MaterialTestDds(0x00808080);
  struct Case {
    const char* file;
    DWORD alphaTest;
  };
  for (const Case& c : {Case{"opaque.dds", 0}, Case{"holes.dds", 1}}) {
    std::unique_ptr<CDspMaterial> m(
        ReadMaterial(CMaterialStreamWriter(0x7364).AddTexture(kDspCodeDiffuse, c.file, 0).Write(), false));
    // Without this check a texture that failed to load would slip through, as the comparison of
    // bound and owned texture below would then be null against null.
    ASSERT_NE(m->GetTexture(kDspCodeDiffuse), nullptr);
    Log().Clear();
    m->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(rs->GetTexture(0), m->GetTexture(kDspCodeDiffuse));
    EXPECT_EQ((m->GetStateFlags() & CDspMaterial::kAlphaTested) != 0, c.alphaTest == 1);
    if (c.alphaTest) {
      EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHATESTENABLE), 1u);
      // The reference of 127 lies between the alphas of the two files, 0 and 255.
      EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHAREF), 127u);
    }
  }
}

TEST_F(MaterialTest, DepthOnlyEndPassesRestoresMaskAndBiases) {
  // None of these three values is what the depth-only material sets, so the checks after EndPasses
  // can tell a true restore from states that were merely left alone.
  rs->SetColorWriteMask(0xE);
  rs->SetDepthBias(0.25f);
  rs->SetSlopeBias(2.0f);
  CDspDepthOnlyMaterial depth(3, 1e-6f, 2, 3);
  depth.Apply(nullptr, nullptr, nullptr);
  EXPECT_EQ(rs->GetColorWriteMask(), 0u);
  // The bias is added to the current one rather than replacing it. Floats near 0.25 are about 3e-8
  // apart, so 1e-6 is some 33 steps, well beyond the four that EXPECT_FLOAT_EQ tolerates.
  EXPECT_FLOAT_EQ(rs->GetDepthBias(), 0.25f + 1e-6f);
  EXPECT_EQ(Log().LastRenderState(D3DRS_COLORWRITEENABLE), 0u);
  depth.EndPasses(1, false);
  EXPECT_EQ(rs->GetColorWriteMask(), 0xEu);
  // Compared exactly: the old value must be put back as it was, since subtracting 1e-6 again could
  // leave a rounding error.
  EXPECT_EQ(rs->GetDepthBias(), 0.25f);
  EXPECT_EQ(rs->GetSlopeBias(), 2.0f);
  float bias = 0;
  const DWORD bits = Log().LastRenderState(D3DRS_DEPTHBIAS);
  // Direct3D takes this float as its bit pattern in a DWORD, so the bits are copied back and not
  // converted.
  std::memcpy(&bias, &bits, 4);
  EXPECT_EQ(bias, 0.25f);
  // The engine numbers the mask bits differently from Direct3D: its 0xE arrives at the device as
  // red, green and blue, 1 + 2 + 4 = 7.
  EXPECT_EQ(Log().LastRenderState(D3DRS_COLORWRITEENABLE),
            DWORD(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE));
}

TEST_F(MaterialTest, HeatHazeUploadsThePixelSize) {
  CDspView* view = display->CreateRectView({0, 0, 1024, 768}, 0, 1);
  ASSERT_NE(view, nullptr);
  std::unique_ptr<CDspMaterial> haze(ReadMaterial(
      CMaterialStreamWriter(0x6868).AddScalar(kDspCodeConstant1, 2).AddScalar(kDspCodeConstant3, 3).Write(),
      false));
  EXPECT_EQ(haze->GetBlendMode(), 2u);
  CDspContext context;
  const float t = 0.5f;
  uint32_t word;
  // The owner word is a plain 32-bit integer, so the 0.5 is handed over as its bit pattern; a cast
  // would turn it into 0.
  std::memcpy(&word, &t, 4);
  context.SetOwnerWord(word);
  EXPECT_EQ(haze->Apply(view, &context, nullptr), 0x20801u);
  const CDspGeneratedShader* ps = CDspHeatHazeMaterialHandler::Current()->pixelShader;
  const CDspGeneratedShader* vs = CDspHeatHazeMaterialHandler::Current()->vertexShader;
  const float* size = D3D9Rec::CurrentState()->pixelConstants[ps->GetCurrentRow()[0]];
  // One pixel of the 1024 x 768 view in texture units. This is why Apply is given a view here,
  // where the other tests pass null.
  EXPECT_FLOAT_EQ(size[0], 1.0f / 1024);
  EXPECT_FLOAT_EQ(size[1], 1.0f / 768);
  EXPECT_EQ(size[2], 0.0f);
  const float* scroll = D3D9Rec::CurrentState()->vertexConstants[vs->GetCurrentRow()[0]];
  EXPECT_EQ(scroll[0], 2.0f);
  EXPECT_EQ(scroll[1], 1.0f);
  // The owner word scales the scalar given as 3: 3 x 0.5 = 1.5.
  EXPECT_EQ(scroll[2], 1.5f);
  EXPECT_EQ(scroll[3], 0.5f);
  view->Release();
}

TEST_F(MaterialTest, DescriptionsAreTheFamilies) {
  std::unique_ptr<CDspMaterial> haze(ReadMaterial(CMaterialStreamWriter(0x6868).Write(), false));
  CDspMaterialDescription d;
  haze->Describe(d);
  EXPECT_EQ(d.name, "Heat Haze");
  ASSERT_EQ(d.scalars.size(), 4u);
  EXPECT_EQ(d.scalars[2].minimum, -10.0f);
  // Help text and texture name are matched letter for letter, so the spellings here must stay the
  // same as those in the material's description.
  EXPECT_NE(d.help.find("[Perturpartion]"), std::string::npos);
  EXPECT_EQ(d.textures[0].name, "Perturpation(RG)");
  std::unique_ptr<CDspMaterial> single(ReadMaterial(CMaterialStreamWriter(0xF8F0).Write(), false));
  CDspMaterialDescription s;
  single->Describe(s);
  ASSERT_EQ(s.colors.size(), 2u);
  EXPECT_EQ(s.colors[1].code, kDspCodeSpecular);
  EXPECT_EQ(s.colors[1].defaultColor[0], 1.0f);
  DspAddChoice(s, "Target");
  // DspAddOption takes no choice index: the option joins the choice added just before it, so the
  // order of these two calls matters.
  DspAddOption(s, "Default", 1);
  EXPECT_EQ(s.choices[0].options[0].value, 1u);
}
