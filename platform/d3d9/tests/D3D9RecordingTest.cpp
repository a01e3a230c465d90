// The recording device: memory resources, the draw log and the reset rule; D3DX conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/d3dx/D3DXPixels.h"
#include "platform/d3d9/fuzz/ImageFindings.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

// Gives each test its own device with a 64 x 32 back buffer and a depth-stencil surface, after
// resetting the recording's script. The tests drive it through the ordinary Direct3D 9 calls and
// look at the results through return codes, locked memory or the D3D9Rec functions.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3D9Rec::ResetScript();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 32;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3D_OK);
    // Copied after CreateDevice, which takes pp by pointer and may change it, so a test can hand
    // the same parameters to Reset.
    params = pp;
  }
  // Runs even when an ASSERT in SetUp has failed, so either pointer may still be null here.
  void TearDown() override {
    if (device) device->Release();
    if (d3d) d3d->Release();
  }
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params;
};

TEST_F(RecordingTest, DrawsAreLoggedWithWhatWasBound) {
  IDirect3DVertexBuffer9* vb = nullptr;
  // 96 bytes hold eight vertices at the 12-byte stride set below; the one triangle drawn needs
  // three of them.
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  const D3DVERTEXELEMENT9 elements[2] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         D3DDECL_END};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // outside a scene
  device->BeginScene();
  device->SetStreamSource(0, vb, 0, 12);
  device->SetVertexDeclaration(declaration);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  device->EndScene();
  D3D9Rec::Log* log = D3D9Rec::CurrentLog();
  // Exactly one entry, though DrawPrimitive was called twice: the draw refused outside the scene
  // must leave no trace in the log.
  ASSERT_EQ(log->draws.size(), 1u);
  EXPECT_EQ(log->draws[0].streams[0].buffer, vb);
  EXPECT_EQ(log->draws[0].declaration, declaration);
  EXPECT_EQ(log->draws[0].renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  // Bound objects stay alive while bound.
  declaration->Release();
  vb->Release();
  // The test has given up its own references by now, so the elements can be found only if the
  // device holds one for the bound declaration.
  EXPECT_NE(D3D9Rec::DeclarationElements(D3D9Rec::CurrentState()->declaration), nullptr);
}

// The memory face clears the viewport's pixels only, clipped to the target, wherever the viewport stands.
TEST_F(RecordingTest, AClearFillsTheViewportsPixelsOnly) {
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  IDirect3DSurface9* copy = nullptr;
  // GetRenderTargetData needs a system-memory surface of the same size and format as the target,
  // hence the format taken from the back buffer's description.
  ASSERT_EQ(device->CreateOffscreenPlainSurface(64, 32, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
            D3D_OK);
  // The whole target, a part inside it, one that hangs over the corner and a single pixel. The
  // third starts at (60, 30), so of its 20 x 20 pixels only 4 x 2 lie on the target.
  struct {
    DWORD x, y, width, height;
  } const viewports[] = {{0, 0, 64, 32}, {3, 2, 5, 4}, {60, 30, 20, 20}, {10, 5, 1, 1}};
  for (const auto& v : viewports) {
    // Each round first paints the whole target black, so that pixels filled by the previous
    // viewport can't hide an error in this one.
    D3DVIEWPORT9 whole{0, 0, 64, 32, 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DVIEWPORT9 viewport{v.x, v.y, v.width, v.height, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrong = 0;
    // Every pixel is compared, those outside the viewport too, since a clear that reaches too far
    // is as wrong as one that falls short. Counting the differences gives one message for each
    // viewport instead of up to 2048.
    for (DWORD y = 0; y < 32; ++y)
      for (DWORD x = 0; x < 64; ++x) {
        uint32_t pixel;
        // Rows are stepped by Pitch, which may be larger than the 64 * 4 = 256 bytes of pixels in
        // a row.
        std::memcpy(&pixel, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        const bool inside = x >= v.x && x < v.x + v.width && y >= v.y && y < v.y + v.height;
        wrong += pixel != (inside ? 0xFF336699u : 0xFF000000u);
      }
    copy->UnlockRect();
    EXPECT_EQ(wrong, 0) << "viewport at " << v.x << " " << v.y << " size " << v.width << " " << v.height;
  }
  copy->Release();
  back->Release();
}

TEST_F(RecordingTest, ResetNeedsDefaultPoolResourcesGone) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                  nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked;
  // A render target in the default pool can't be locked directly; its pixels are read through
  // GetRenderTargetData, as in the clear test.
  EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  // The texture is still alive, so the reset must fail. Releasing the only reference is all that
  // changes before the second call, which shows that the texture was the obstacle.
  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
  target->Release();
  EXPECT_EQ(device->Reset(&params), D3D_OK);
}

TEST_F(RecordingTest, LocksOfLevelsAndBuffers) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // Asking for 0 levels makes the full chain: 8, 4, 2 and 1 pixels wide, so the last level is
  // number 3.
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 8);  // one block for a 1 x 1 level
  // The level is still locked from above, and a second lock of the same level is refused until
  // UnlockRect.
  EXPECT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  texture->UnlockRect(3);
  texture->Release();
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  void* data = nullptr;
  // Offset 8 plus 8 bytes ends at 16, but the buffer has 12.
  EXPECT_EQ(ib->Lock(8, 8, &data, 0), D3DERR_INVALIDCALL);  // past the end
  EXPECT_EQ(data, nullptr);
  // A size of 0 is accepted at the same offset. It also shows that the refused call didn't leave
  // the buffer locked.
  ASSERT_EQ(ib->Lock(8, 0, &data, 0), D3D_OK);
  ib->Unlock();
  ib->Release();
}

TEST_F(RecordingTest, EveryPlaneOfACubeKeepsItsOwnLock) {
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(1024, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  // 1024 halves ten times down to 1, which makes 11 levels on each of the six faces.
  ASSERT_EQ(cube->GetLevelCount(), 11u);  // 66 planes
  D3D9Rec::Image* image = D3D9Rec::ImageOf(cube);
  ASSERT_NE(image, nullptr);
  // Numbered face by face, these are planes 0, 3 * 11 + 2 = 35 and 5 * 11 + 10 = 65. The last two
  // lie beyond what a 32-bit and a 64-bit mask with one bit for each plane could hold.
  const struct {
    D3DCUBEMAP_FACES face;
    UINT level;
  } planes[] = {
      {D3DCUBEMAP_FACE_POSITIVE_X, 0}, {D3DCUBEMAP_FACE_NEGATIVE_Y, 2}, {D3DCUBEMAP_FACE_NEGATIVE_Z, 10}};
  for (const auto& p : planes) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(cube->LockRect(p.face, p.level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(cube->LockRect(p.face, p.level, &locked, nullptr, 0), D3DERR_INVALIDCALL) << p.face << p.level;
    // Taken while the read-only lock is open, to be compared once it is closed.
    const uint32_t version = image->version;
    EXPECT_EQ(cube->UnlockRect(p.face, p.level), D3D_OK);
    EXPECT_EQ(image->version, version) << "a read-only lock writes nothing";
    // The plane was just unlocked, so a second unlock has nothing to close and must fail.
    EXPECT_EQ(cube->UnlockRect(p.face, p.level), D3DERR_INVALIDCALL) << p.face << p.level;
    ASSERT_EQ(cube->LockRect(p.face, p.level, &locked, nullptr, 0), D3D_OK);
    // The level's surface shares the plane and its lock.
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(p.face, p.level, &surface), D3D_OK);
    // The plane is locked through the cube, so the surface must refuse. Were the lock state kept
    // by the surface object, this call would succeed.
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    surface->Release();
    EXPECT_EQ(cube->UnlockRect(p.face, p.level), D3D_OK);
    // One writable lock and unlock raises the version by exactly one; the refused lock through the
    // surface must not count.
    EXPECT_EQ(image->version, version + 1);
  }
  cube->Release();
}

// A BMP header of the given size with no pixels after it.
std::string RecordingTestBmpHeader(int32_t width, int32_t height) {
  std::string out = "BM";
  // Appends the lowest byte first, as BMP files store their numbers: word(54, 4) adds 54, 0, 0, 0.
  auto word = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i)));
  };
  // The size the file would have with its pixels. For 16384 x 16384 that is 805306422, which still
  // fits in 32 bits, while the string returned has 54 bytes.
  word(54 + uint32_t(width) * uint32_t(height) * 3, 4);
  word(0, 4);
  word(54, 4);
  word(40, 4);
  word(uint32_t(width), 4);
  word(uint32_t(height), 4);
  word(1, 2);
  word(24, 2);
  // Six zero fields complete the header: 14 bytes of file header and 40 of image header make the
  // 54 written above as the pixel offset.
  for (int i = 0; i < 6; ++i) word(0, 4);
  return out;
}

TEST_F(RecordingTest, ImagesClaimingMoreThanTheyHoldMakeNoTexture) {
  const std::string bmp = RecordingTestBmpHeader(16384, 16384);
  const std::string cube = ImageFindings::CubeOutOfMemory();  // 9480 x 8, not a cube file
  const std::string tga = ImageFindings::TruncatedTga();
  // Failure codes are negative HRESULT values, so the check is for less than 0 and doesn't depend
  // on which error is chosen. The texture pointer must remain null as well.
  for (const std::string* file : {&bmp, &tga}) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_LT(D3DXCreateTextureFromFileInMemoryEx(
                  device, file->data(), UINT(file->size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              0);
    EXPECT_EQ(texture, nullptr);
  }
  // The BMP goes through the cube loader too, as that is a separate entry point which has to
  // refuse the same claim.
  for (const std::string* file : {&bmp, &cube}) {
    IDirect3DCubeTexture9* cubeTexture = nullptr;
    EXPECT_LT(D3DXCreateCubeTextureFromFileInMemoryEx(
                  device, file->data(), UINT(file->size()), D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &cubeTexture),
              0);
    EXPECT_EQ(cubeTexture, nullptr);
  }
  // A whole uncompressed TGA loads; one byte short it is refused.
  std::string whole = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  // 2 x 2 pixels of 3 bytes each make 12, so the whole file has 18 + 12 = 30 bytes and the cut one
  // 29.
  whole += std::string(12, '\x7F');
  for (size_t cut : {size_t(0), size_t(1)}) {
    const std::string file = whole.substr(0, whole.size() - cut);
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    EXPECT_EQ(SUCCEEDED(hr), cut == 0) << cut;
    // Only the uncut file should give a texture, but whatever was created is released, even if the
    // expectation above fails.
    if (texture) texture->Release();
  }
  // The header alone still answers what the file claims.
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bmp.data(), UINT(bmp.size()), &info), D3D_OK);
  EXPECT_EQ(info.Width, 16384u);
}

// A 32-bit TGA of 2 x 2 pixels loads into 8-bit targets with its bytes as they are (the alpha full where
// the target has none); a second level is the mean of the four, and a 16-bit target rounds each channel.
TEST_F(RecordingTest, An8BitPictureKeepsItsBytesInEveryTargetFormat) {
  // B G R A, top row first.
  const uint8_t pixels[4][4] = {{0, 1, 254, 255}, {4, 8, 16, 0}, {100, 101, 102, 103}, {252, 243, 2, 6}};
  std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
  for (const auto& p : pixels) tga.append(reinterpret_cast<const char*>(p), 4);
  // ASSERT macros can't be used in a lambda that returns a value, so a failed load is only
  // recorded here and the callers check the pointer for null.
  const auto load = [&](D3DFORMAT format, UINT levels) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, tga.data(), UINT(tga.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, levels, 0, format, D3DPOOL_MANAGED,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    return texture;
  };
  // Reads count bytes of a level, split evenly over its rows and without the padding that Pitch
  // may add: 16 bytes of level 0 are two rows of 8. A failed lock gives an empty vector, which
  // then fails the caller's comparison.
  const auto bytes = [](IDirect3DTexture9* texture, UINT level, size_t count) {
    D3DLOCKED_RECT rect{};
    std::vector<uint8_t> out;
    if (texture->LockRect(level, &rect, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
    const UINT rows = level == 0 ? 2 : 1;
    for (UINT y = 0; y < rows; ++y) {
      const auto* row = static_cast<const uint8_t*>(rect.pBits) + size_t(y) * uint32_t(rect.Pitch);
      out.insert(out.end(), row, row + count / rows);
    }
    texture->UnlockRect(level);
    return out;
  };
  std::vector<uint8_t> expected;
  for (const auto& p : pixels) expected.insert(expected.end(), p, p + 4);
  for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    SCOPED_TRACE(format);
    IDirect3DTexture9* texture = load(format, 2);
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> want = expected;
    // Alpha is the fourth byte of each pixel, so bytes 3, 7, 11 and 15 are expected to be full in
    // the format without alpha.
    if (format == D3DFMT_X8R8G8B8)
      for (size_t i = 3; i < want.size(); i += 4) want[i] = 255;
    EXPECT_EQ(bytes(texture, 0, 16), want);
    // The mean of each channel over the four, rounded: (0+4+100+252)/4 = 89, ...
    const std::vector<uint8_t> mean = {89, 88, 94, uint8_t(format == D3DFMT_X8R8G8B8 ? 255 : 91)};
    // Red shows the rounding: (254 + 16 + 102 + 2) / 4 = 93.5 becomes 94. Alpha is (255 + 0 + 103
    // + 6) / 4 = 91.
    EXPECT_EQ(bytes(texture, 1, 4), mean);
    texture->Release();
  }
  IDirect3DTexture9* texture = load(D3DFMT_A4R4G4B4, 1);
  ASSERT_NE(texture, nullptr);
  const std::vector<uint8_t> packed = bytes(texture, 0, 8);
  // Four pixels of 2 bytes each. This has to stop the test on failure, because the next check
  // indexes into the vector.
  ASSERT_EQ(packed.size(), 8u);
  // The first pixel: A 255 -> 15, R 254 -> 15, G 1 -> 0, B 0 -> 0.
  EXPECT_EQ(uint16_t(packed[0] | packed[1] << 8), 0xFF00u);
  texture->Release();
}

TEST(D3DXConversionTest, HalfFloats) {
  // Besides plain values these are the limits of the format: 65504 is the largest finite half, 1e6
  // overflows to infinity (0x7C00), and 5.9604645e-8, or 2 to the power -24, is the smallest value
  // above zero.
  const struct {
    float value;
    uint16_t half;
  } cases[] = {{0.0f, 0x0000}, {1.0f, 0x3C00},          {-2.0f, 0xC000},    {65504.0f, 0x7BFF},
               {1e6f, 0x7C00}, {5.9604645e-8f, 0x0001}, {0.333333f, 0x3555}};
  for (const auto& c : cases) {
    D3DXFLOAT16 h;
    D3DXFloat32To16Array(&h, &c.value, 1);
    EXPECT_EQ(h.value, c.half) << c.value;
    float back = 0;
    D3DXFloat16To32Array(&back, &h, 1);
    // Infinity doesn't convert back to 1e6, so that case has no round trip to compare.
    if (c.half != 0x7C00) {
      // A half keeps 11 significant bits, a relative error of at most about 0.0005 for normal
      // values. The constant term leaves room near zero, where a purely relative tolerance would
      // vanish.
      EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-3f + 1e-7f);
    }
  }
  D3DXPLANE plane;
  const D3DXVECTOR3 point{0, 2, 0}, normal{0, 1, 0};
  D3DXPlaneFromPointNormal(&plane, &point, &normal);
  // The plane's d is the negated dot product of point and normal: -(0 * 0 + 2 * 1 + 0 * 0) = -2.
  EXPECT_EQ(plane.d, -2.0f);
}

TEST(D3DXConversionTest, PixelFormatsRoundTrip) {
  const std::vector<D3DXPixels::Rgba> pixels = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {1, 1, 1, 1}};
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_A16B16G16R16F}) {
    std::vector<uint8_t> bits(D3DRowPitch(format, 2) * D3DRowCount(format, 2));
    ASSERT_TRUE(D3DXPixels::Encode(format, pixels, 2, 2, bits.data(), D3DRowPitch(format, 2)));
    std::vector<D3DXPixels::Rgba> back;
    ASSERT_TRUE(D3DXPixels::Decode(format, bits.data(), D3DRowPitch(format, 2), 2, 2, &back));
    for (size_t i = 0; i < 4; ++i) {
      // The tolerance covers the coarsest format here, whose 4-bit channels have steps of 1/15,
      // about 0.067. Comparing red and blue would reveal swapped channels. Alpha is left out, as
      // R5G6B5 stores none.
      EXPECT_NEAR(back[i].r, pixels[i].r, 0.1f) << format << " " << i;
      EXPECT_NEAR(back[i].b, pixels[i].b, 0.1f) << format << " " << i;
    }
  }
}

TEST(D3DXConversionTest, BlockFormatsKeepTwoColoursAndAlpha) {
  // A block holds two end colours; red and blue with two alpha values survive DXT5 and DXT3.
  const std::vector<D3DXPixels::Rgba> pixels = {{1, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}};
  for (D3DFORMAT format : {D3DFMT_DXT5, D3DFMT_DXT3}) {
    // Both formats store a 4 x 4 block in 16 bytes, and a 2 x 2 picture still takes a whole block,
    // so 16 is also the row pitch.
    std::vector<uint8_t> bits(16);
    ASSERT_TRUE(D3DXPixels::Encode(format, pixels, 2, 2, bits.data(), 16));
    std::vector<D3DXPixels::Rgba> back;
    ASSERT_TRUE(D3DXPixels::Decode(format, bits.data(), 16, 2, 2, &back));
    for (size_t i = 0; i < 4; ++i) {
      // Pure red and blue fit the block's 5-6-5 end colours exactly, and alpha is stored apart
      // from colour, so pixels with alpha 0 must keep their colour too.
      EXPECT_NEAR(back[i].r, pixels[i].r, 0.05f) << format << " " << i;
      EXPECT_NEAR(back[i].b, pixels[i].b, 0.05f) << format << " " << i;
      EXPECT_NEAR(back[i].a, pixels[i].a, 0.05f) << format << " " << i;
    }
  }
}

}  // namespace

namespace {

TEST(D3DXMeshTest, AdjacencyAndSimplification) {
  const D3DVERTEXELEMENT9 declaration[3] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                            D3DDECL_END};
  constexpr int n = 11;  // an 11 x 11 grid of vertices, gently curved
  ID3DXMesh* mesh = nullptr;
  // 10 x 10 squares of two triangles make 200 faces on 121 vertices. The options are 0, so indices
  // have 16 bits, and the highest one is 120.
  ASSERT_EQ(D3DXCreateMesh(2 * (n - 1) * (n - 1), n * n, 0, declaration, nullptr, &mesh), D3D_OK);
  // 12 bytes of position and 8 of texture coordinates, which is why the loop below steps five
  // floats for each vertex.
  EXPECT_EQ(mesh->GetNumBytesPerVertex(), 20u);
  void* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
  auto* v = static_cast<float*>(data);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float* p = v + (y * n + x) * 5;
      // The height grows with the square of x, from 0 to 1 across the grid, so the surface bends
      // along x and is straight along z.
      p[0] = float(x), p[1] = 0.01f * float(x * x), p[2] = float(y), p[3] = p[4] = 0;
    }
  mesh->UnlockVertexBuffer();
  ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
  auto* i = static_cast<uint16_t*>(data);
  for (int y = 0; y < n - 1; ++y)
    for (int x = 0; x < n - 1; ++x) {
      const uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
      // The two triangles run along their common edge in opposite directions, b to c and then c to
      // b, so both have the same winding.
      const uint16_t quad[6] = {a, b, c, c, b, d};
      std::memcpy(i + (y * (n - 1) + x) * 6, quad, sizeof(quad));
    }
  mesh->UnlockIndexBuffer();
  std::vector<DWORD> adjacency(mesh->GetNumFaces() * 3);
  // Three entries for each face, one for each edge. The tolerance is far below the grid spacing of
  // 1, so distinct vertices aren't taken for the same point.
  ASSERT_EQ(mesh->GenerateAdjacency(1e-4f, adjacency.data()), D3D_OK);
  EXPECT_EQ(adjacency[1], 1u);           // face 0's edge b-c is shared with face 1
  EXPECT_EQ(adjacency[0], 0xFFFFFFFFu);  // the grid's border
  ID3DXMesh* simple = nullptr;
  // Asks for 30 vertices, down from 121. The checks below require only that faces were removed and
  // no vertices added, not that the target was met exactly.
  ASSERT_EQ(D3DXSimplifyMesh(mesh, adjacency.data(), nullptr, nullptr, 30, D3DXMESHSIMP_VERTEX, &simple),
            D3D_OK);
  EXPECT_LT(simple->GetNumFaces(), mesh->GetNumFaces());
  EXPECT_LE(simple->GetNumVertices(), mesh->GetNumVertices());
  simple->Release();
  mesh->Release();
}

}  // namespace
