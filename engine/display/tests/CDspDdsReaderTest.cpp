// The engine's DDS reader: level sizes, faces, pitches, and files that lie about their sizes.
#include <cstring>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/d3d9/fuzz/ImageFindings.h"

namespace {

// Each test gets its own display, and the fixture owns whatever texture the reader leaves in the
// record.
class DdsReaderTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
  void TearDown() override {
    // Textures are released first, while the display that made them still exists.
    Forget();
    DisplayTest::TearDown();
  }
  void Forget() {
    for (IUnknownD3D* object :
         {static_cast<IUnknownD3D*>(record.texture), static_cast<IUnknownD3D*>(record.cubeTexture)})
      if (object) object->Release();
    // Clearing the pointers after the release keeps the next call from releasing them again, and
    // gives every read an empty record.
    record = CDspTexturesDX9::Record();
  }
  // Reads a file (after its magic) into a record of the given format and size.
  HRESULT Read(const std::string& file, int formatCode, uint32_t width, uint32_t height, int levels,
               int type = 0) {
    // Lets one test read several files in a row without leaking the earlier texture.
    Forget();
    record.type = type;
    record.width = width;
    record.height = height;
    record.levelCount = int16_t(levels);
    record.formatCode = formatCode;
    record.format = DspFormatToD3D(formatCode);
    // The reader expects the stream to begin after the four magic bytes. The stream gets a pointer
    // into the string, which the caller keeps alive during the call.
    CBaseMemoryStreamIn stream(file.data() + 4, uint32_t(file.size() - 4), false, false);
    return CDspTexturesDX9::ReadDdsTexture(&record, display->GetDevice(), stream, &level0, &others);
  }
  // Copies one level out of the texture, rows at the device's own pitch, padding included. Type 0
  // is a 2-D texture, other types use the cube. A failed lock gives an empty vector.
  std::vector<uint8_t> Level(UINT level, UINT face = 0) {
    D3DLOCKED_RECT locked;
    D3DSURFACE_DESC desc;
    std::vector<uint8_t> bytes;
    HRESULT hr = record.type == 0 ? record.texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)
                                  : record.cubeTexture->LockRect(D3DCUBEMAP_FACES(face), level, &locked,
                                                                 nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return bytes;
    if (record.type == 0)
      record.texture->GetLevelDesc(level, &desc);
    else
      record.cubeTexture->GetLevelDesc(level, &desc);
    // Rows are counted in the format's own units: a 256 x 256 DXT1 level has 64 rows of 4 x 4
    // blocks, not 256.
    const uint32_t size = uint32_t(locked.Pitch) * D3DRowCount(desc.Format, desc.Height);
    // The bytes must be copied before the unlock, as the locked pointer is not valid afterwards.
    bytes.assign(static_cast<uint8_t*>(locked.pBits), static_cast<uint8_t*>(locked.pBits) + size);
    if (record.type == 0)
      record.texture->UnlockRect(level);
    else
      record.cubeTexture->UnlockRect(D3DCUBEMAP_FACES(face), level);
    return bytes;
  }

  CDspTexturesDX9::Record record;
  // Filled by the reader: the pixel bytes of the largest level and of all smaller ones. Read does
  // not reset them, so they mean something only after a successful read.
  uint32_t level0 = 0, others = 0;
};

TEST_F(DdsReaderTest, FullDxt1ChainCopiesEveryLevel) {
  DdsWriter::Header h;
  h.width = h.height = 256;
  h.mipCount = 9;
  h.fourCC = DdsWriter::FourCC("DXT1");
  // The linear size flag: the pitch field then holds the bytes of the whole first level, 64 * 64
  // blocks * 8 = 32768.
  h.flags |= 0x80000;
  h.pitch = 32768;
  // The eight smaller levels take 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8 = 10936 bytes; the last
  // three still need a full block each.
  std::vector<uint8_t> data(32768 + 10936);
  // 13 is odd, so the pattern runs through all 256 byte values before it repeats, and a copy that
  // is off by less than that shows.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
  ASSERT_EQ(Read(DdsWriter::Build(h, data), 4, 256, 256, 9), 0);  // the full chain
  EXPECT_EQ(level0, 32768u);
  EXPECT_EQ(others, 10936u);
  EXPECT_EQ(record.byteSize, 32768u + 10936u);
  EXPECT_EQ(std::memcmp(Level(0).data(), data.data(), 32768), 0);
  EXPECT_EQ(std::memcmp(Level(8).data(), data.data() + data.size() - 8, 8), 0);
}

TEST_F(DdsReaderTest, CubeFacesArriveInOrder) {
  DdsWriter::Header h;
  h.width = h.height = 4;
  h.cube = true;
  h.flags |= 0x8;
  h.pitch = 16;
  std::vector<uint8_t> data;
  // A face is 4 * 4 pixels of 4 bytes, 64 in all, filled with its own value so that swapped faces
  // show.
  for (int face = 0; face < 6; ++face) data.insert(data.end(), 64, uint8_t(0x10 + face));
  // The result 1 is still a success for an HRESULT; the full chain above returns 0, while this
  // cube has one level of a possible three.
  ASSERT_EQ(Read(DdsWriter::Build(h, data), 0, 4, 4, 1, 3), 1);
  for (UINT face = 0; face < 6; ++face) EXPECT_EQ(Level(0, face)[5], 0x10 + face) << face;
}

TEST_F(DdsReaderTest, PitchFieldsAndSmallLevels) {
  // No pitch flag and a zero pitch: level 0 is columns x rows x block bytes.
  DdsWriter::Header plain;
  plain.width = 8;
  plain.height = 2;
  std::vector<uint8_t> data(64, 0xAB);
  ASSERT_GE(Read(DdsWriter::Build(plain, data), 0, 8, 2, 1), 0);
  EXPECT_EQ(level0, 64u);

  // A 2 x 2 R5G6B5 file: its 1 x 1 level is stored at a pitch rounded up to 4 bytes.
  DdsWriter::Header small;
  small.width = small.height = 2;
  small.mipCount = 2;
  small.rgbBits = 16;
  small.masks[0] = 0xF800, small.masks[1] = 0x7E0, small.masks[2] = 0x1F, small.masks[3] = 0;
  // Eight bytes for the first level, then a single pixel 0x34 0x12 and two bytes of 0xEE as
  // padding, which must not count in the level's size.
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 0x34, 0x12, 0xEE, 0xEE};
  ASSERT_EQ(Read(DdsWriter::Build(small, bytes), 2, 2, 2, 2), 0);
  EXPECT_EQ(Level(0)[3], 4);
  const std::vector<uint8_t> top = Level(1);
  // The device may pad its rows, so the level can be longer than the pixel's two bytes.
  ASSERT_GE(top.size(), 2u);
  EXPECT_EQ(top[0], 0x34);
  EXPECT_EQ(top[1], 0x12);
  EXPECT_EQ(others, 2u);
}

TEST_F(DdsReaderTest, SmallerLevelsAreReadAtTheirRoundedPitchOrPacked) {
  // A 2 x 8 R5G6B5 file: its second level is 1 x 4 pixels of 2 bytes, stored at a 4-byte pitch (16 bytes);
  // files whose writer packed the rows (8 bytes) are read packed. Either way no read leaves the data.
  DdsWriter::Header h;
  h.width = 2;
  h.height = 8;
  h.mipCount = 2;
  h.rgbBits = 16;
  h.masks[0] = 0xF800, h.masks[1] = 0x7E0, h.masks[2] = 0x1F, h.masks[3] = 0;
  for (bool rounded : {true, false}) {
    std::vector<uint8_t> data(32, 0x55);
    // Each row carries its own number. A reader that assumed the wrong pitch would return 0xEE
    // padding or bytes of another row.
    for (uint8_t row = 0; row < 4; ++row) {
      data.insert(data.end(), {uint8_t(0x10 + row), uint8_t(0x20 + row)});
      if (rounded) data.insert(data.end(), {0xEE, 0xEE});
    }
    // Both files have the same header; what differs is the data after the first level, 16 bytes or
    // 8.
    ASSERT_GE(Read(DdsWriter::Build(h, data), 2, 2, 8, 2), 0) << rounded;
    EXPECT_EQ(level0, 32u);
    EXPECT_EQ(others, 8u) << rounded;  // the pixels of the level, whatever the layout
    const std::vector<uint8_t> level = Level(1);
    ASSERT_EQ(level.size() % 4, 0u);
    // The level has four rows, so a quarter of the copied bytes is the device's pitch, which may
    // differ from the file's.
    const size_t pitch = level.size() / 4;
    for (size_t row = 0; row < 4; ++row) {
      EXPECT_EQ(level[row * pitch], 0x10 + row) << rounded << " row " << row;
      EXPECT_EQ(level[row * pitch + 1], 0x20 + row) << rounded << " row " << row;
    }
  }
}

TEST_F(DdsReaderTest, FilesThatLieAboutTheirSizesAreRefused) {
  DdsWriter::Header h;
  h.width = h.height = 64;
  const std::vector<uint8_t> tiny(100, 1);
  EXPECT_LT(Read(DdsWriter::Build(h, tiny), 0, 64, 64, 1), 0);  // 16384 bytes promised
  DdsWriter::Header pitch = h;
  pitch.flags |= 0x8;
  // 0x40000000 * 64 rows is 2^36, which is 0 in 32 bits. A size check done in 32 bits would let
  // this file pass.
  pitch.pitch = 0x40000000;
  EXPECT_LT(Read(DdsWriter::Build(pitch, std::vector<uint8_t>(16384, 1)), 0, 64, 64, 1), 0);
  pitch.pitch = 8;  // shorter than one row of pixels
  EXPECT_LT(Read(DdsWriter::Build(pitch, std::vector<uint8_t>(16384, 1)), 0, 64, 64, 1), 0);
  DdsWriter::Header mips = h;
  // The six smaller levels would need another 5460 bytes, but the data ends with level 0.
  mips.mipCount = 7;  // levels beyond the data
  EXPECT_LT(Read(DdsWriter::Build(mips, std::vector<uint8_t>(16384, 1)), 0, 64, 64, 7), 0);
  DdsWriter::Header empty = h;
  empty.width = 0;
  EXPECT_LT(Read(DdsWriter::Build(empty, tiny), 0, 64, 64, 1), 0);
  // Forty bytes are fewer than the 124 of a DDS header, so the read must fail before any field is
  // used.
  EXPECT_LT(Read(std::string("DDS ") + std::string(40, '\0'), 0, 64, 64, 1), 0);
  DdsWriter::Header bits = h;
  bits.rgbBits = 12;
  EXPECT_LT(Read(DdsWriter::Build(bits, std::vector<uint8_t>(16384, 1)), 0, 64, 64, 1), 0);
}

TEST_F(DdsReaderTest, DeclaredSizesAreCheckedBeforeAnyTextureIsMade) {
  DdsWriter::Header huge;
  // At 4 bytes a pixel this is 2^30 bytes, and the six faces of the cube come to more than 32 bits
  // can count.
  huge.width = huge.height = 16384;
  DdsWriter::Header hugeCube = huge;
  hugeCube.cube = true;
  DdsWriter::Header hugeChain = huge;
  hugeChain.width = hugeChain.height = 64;
  hugeChain.mipCount = 7;
  // The data for these faces is complete, 64 * 4 bytes for each of six, so the shape alone has to
  // be the reason for refusal.
  DdsWriter::Header oblongCube;
  oblongCube.width = 64;
  oblongCube.height = 1;
  oblongCube.cube = true;
  const struct {
    const char* what;
    std::string file;
    uint32_t width, height;
    int levels, type;
  } cases[] = {
      {"cube declared 9480 wide in 468 bytes", ImageFindings::CubeOutOfMemory(), 9480, 8, 4, 3},
      {"2-D texture of 16384 x 16384", DdsWriter::Build(huge, std::vector<uint8_t>(340, 1)), 16384, 16384, 1,
       0},
      {"cube of 16384", DdsWriter::Build(hugeCube, std::vector<uint8_t>(340, 1)), 16384, 16384, 1, 3},
      // Level 0 is all there; the six smaller levels are not.
      {"chain beyond the data", DdsWriter::Build(hugeChain, std::vector<uint8_t>(16384, 1)), 64, 64, 7, 0},
      {"cube with oblong faces", DdsWriter::Build(oblongCube, std::vector<uint8_t>(6 * 256, 1)), 64, 1, 1, 3},
      {"record larger than the file", DdsWriter::Build(DdsWriter::Header(), std::vector<uint8_t>(64, 1)),
       4096, 4096, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_LT(Read(c.file, 0, c.width, c.height, c.levels, c.type), 0) << c.what;
    // Read emptied the record beforehand, so a pointer here would mean that a texture was created
    // before the sizes were checked.
    EXPECT_EQ(record.texture, nullptr) << c.what;
    EXPECT_EQ(record.cubeTexture, nullptr) << c.what;
  }
}

TEST_F(DdsReaderTest, OnlyTexturesAndCubesAreRead) {
  DdsWriter::Header h;
  // The size and data suit a 4 x 4 image, so type 2 is what gets refused. Types 0 and 3 are the
  // ones read elsewhere in these tests.
  EXPECT_EQ(Read(DdsWriter::Build(h, std::vector<uint8_t>(64, 1)), 0, 4, 4, 1, 2), E_FAIL);
}

}  // namespace
