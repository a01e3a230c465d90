// The vertex element table, declarations built from formats and from element records.
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// An offset is the sum of the sizes of the elements before it. In kStd the position takes 12 bytes
// and the normal 12, so the texture coordinates start at 24 and end at the stride of 32. An
// element the format lacks gives -1.
TEST(CDspVertexFormatTest, StridesAndOffsetsFollowTableOrder) {
  const struct {
    uint32_t format, bit;
    int offset;
  } cases[] = {
      {DspVertexFormat::kStd, DspVertexFormat::kNormal, 12},
      {DspVertexFormat::kStd, DspVertexFormat::kTex1, 24},
      {DspVertexFormat::kScreen, DspVertexFormat::kDiffuse, 16},
      {DspVertexFormat::kScreen, DspVertexFormat::kTex1x3, 20},
      {DspVertexFormat::kCompressed32Byte, 0x00000020, 28},
      {DspVertexFormat::kStd, DspVertexFormat::kDiffuse, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DspVertexElementOffset(c.format, c.bit), c.offset) << std::hex << c.format;
  const struct {
    uint32_t format, stride;
  } strides[] = {{DspVertexFormat::kSimple, 12},
                 {DspVertexFormat::kSkinned, 8},
                 {DspVertexFormat::kTangentFrame, 24},
                 {DspVertexFormat::kScreen, 32},
                 {DspVertexFormat::kUV, 20},
                 {DspVertexFormat::kStd, 32},
                 {DspVertexFormat::kStdColored, 24},
                 {DspVertexFormat::kCompressed16Byte, 16},
                 {DspVertexFormat::kCompressed32Byte, 32},
                 {0x80 | 0x800000 | 0x80000000, 0}};
  // The last entry sets three bits that add no bytes, so its stride is 0.
  for (const auto& s : strides) EXPECT_EQ(DspVertexStride(s.format), s.stride) << std::hex << s.format;
}

TEST(CDspVertexFormatTest, RequestedElementsKeepTheOffsetsOfTheFullLayout) {
  // Stream i takes the elements of requested[i] from vertices laid out as layouts[i].
  const uint32_t requested[2] = {DspVertexFormat::kUV, DspVertexFormat::kTangentFrame};
  const uint32_t layouts[2] = {DspVertexFormat::kStd, DspVertexFormat::kTangentFrame};
  const std::vector<D3DVERTEXELEMENT9> e = CDspMainDX9::BuildDeclarationForFormats(requested, layouts, 2);
  // Two elements for each stream and the end marker, whose stream number is 0xFF.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].Offset, 0);
  EXPECT_EQ(e[0].Usage, D3DDECLUSAGE_POSITION);
  // The normal is not requested but still takes up its 12 bytes in the buffer. Packed as kUV, the
  // coordinates would be at 12 and the shader would read the normal instead.
  EXPECT_EQ(e[1].Offset, 24);
  EXPECT_EQ(e[1].Usage, D3DDECLUSAGE_TEXCOORD);
  EXPECT_EQ(e[2].Stream, 1);
  EXPECT_EQ(e[2].Usage, D3DDECLUSAGE_TANGENT);
  EXPECT_EQ(e[3].Offset, 12);
  EXPECT_EQ(e[4].Stream, 0xFF);
}

TEST_F(DisplayTest, DeclarationsAreSharedByKey) {
  ASSERT_TRUE(MakeDisplay());
  int first = -1, second = -1, third = -1;
  ASSERT_TRUE(display->GetVertexDeclarationForFormat(DspVertexFormat::kUV, DspVertexFormat::kStd, &first));
  ASSERT_TRUE(display->GetVertexDeclarationForFormat(DspVertexFormat::kUV, DspVertexFormat::kStd, &second));
  // The same elements over another layout have other offsets, so the key needs both formats and
  // this call makes a second declaration.
  ASSERT_TRUE(display->GetVertexDeclarationForFormat(DspVertexFormat::kUV, DspVertexFormat::kUV, &third));
  EXPECT_EQ(first, second);
  EXPECT_NE(first, third);
  EXPECT_EQ(CDspShaderManagerDX9::Get()->GetDeclarationCount(), 2);
  // The repeated request is answered without a call to the device.
  EXPECT_EQ(Log().Count(D3D9Rec::Op::CreateVertexDeclaration), 2u);

  // The fields are stream, offset, size, type code, usage code and usage index.
  const CDspVertexElement elements[2] = {{0, 0, 12, 2, 0, 0}, {0, 12, 8, 1, 5, 0}};
  int fromElements = -1, again = -1;
  ASSERT_TRUE(display->GetVertexDeclarationForElements(elements, 2, &fromElements));
  ASSERT_TRUE(display->GetVertexDeclarationForElements(elements, 2, &again));
  EXPECT_EQ(fromElements, again);
  // Both requests by elements add a single declaration to the two made from formats.
  EXPECT_EQ(CDspShaderManagerDX9::Get()->GetDeclarationCount(), 3);
}

TEST_F(DisplayTest, ElementRecordsConvertAndLongListsAreRefused) {
  ASSERT_TRUE(MakeDisplay());
  // Type code 7 has no declaration type; usage code 9 falls back to a position.
  const CDspVertexElement odd[2] = {{0, 0, 12, 2, 9, 0}, {0, 12, 4, 7, 4, 0}};
  int handle = -1;
  // Codes outside the tables do not make the call fail; they are converted as described above.
  ASSERT_TRUE(display->CreateVertexDeclaration(odd, 2, &handle));
  const std::vector<D3DVERTEXELEMENT9>* e = CDspShaderManagerDX9::Get()->GetDeclarationElements(handle);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ((*e)[0].Usage, D3DDECLUSAGE_POSITION);
  EXPECT_EQ((*e)[0].Type, D3DDECLTYPE_FLOAT3);
  EXPECT_EQ((*e)[1].Type, D3DDECLTYPE_UNUSED);

  std::vector<CDspVertexElement> many;
  // The offsets run on in steps of 4 and the usage index repeats 0..7, so the entries are regular
  // and only their number is at issue.
  for (uint32_t i = 0; i < 21; ++i) many.push_back({0, i * 4, 4, 0, 5, i % 8});
  int refused = 7;
  EXPECT_FALSE(display->CreateVertexDeclaration(many.data(), 21, &refused));
  // Twenty elements are the most that are accepted, and the end marker comes on top of that limit.
  many.resize(20);
  EXPECT_TRUE(display->CreateVertexDeclaration(many.data(), 20, &refused));
  EXPECT_EQ(CDspShaderManagerDX9::Get()->GetDeclarationElements(refused)->size(),
            21u);  // with the end marker
}

}  // namespace
