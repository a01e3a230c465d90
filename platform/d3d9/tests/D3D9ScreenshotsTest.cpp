// Chosen presented frames saved as pictures: counted over the presents that succeeded, rows from the top.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>
#include <string>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/recording/D3D9RecScreenshots.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

// Pixels are packed three bytes each, red first, with row 0 at the top and no padding between
// rows.
struct SSavedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    // In a picture 16 wide, At(7, 3) starts at byte (3 * 16 + 7) * 3 = 165. Nothing checks the
    // range, so the tests compare width and height before they read pixels near the edges.
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    // Packed as 0xRRGGBB, which is a D3DCOLOR without its alpha byte, so it compares directly with
    // the colours the frames were cleared to.
    return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
  }
};

// The final 3 makes stb_image deliver RGB whatever the file holds, which is what At counts on. A
// file that is missing or cannot be decoded gives false and leaves rgb as it was.
bool ReadSavedPicture(const std::string& path, SSavedPicture* out) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &out->width, &out->height, &channels, 3);
  if (!data) return false;
  out->rgb.assign(data, data + size_t(out->width) * out->height * 3);
  stbi_image_free(data);
  return true;
}

TEST(PresentedFramesTest, TheChosenFramesAreSavedWithTheirPixelsAndFailedPresentsDoNotCount) {
  // The process id keeps runs side by side out of each other's folder. Emptying it first means
  // that a picture found later was written by this run.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ef-frames-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  D3D9Rec::ResetScript();
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = 16;
  pp.BackBufferHeight = 8;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3D_OK);
  D3D9Rec::SaveFramesAt(folder.string(), {2, 3});

  // Each frame: the whole target in one colour, then its top-left quarter in another.
  auto frame = [&](D3DCOLOR all, D3DCOLOR corner) {
    // The viewport left by the previous frame is the quarter, and Clear fills only the viewport.
    // Without setting the whole target again, the first colour would miss everything outside the
    // corner.
    D3DVIEWPORT9 whole{0, 0, 16, 8, 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, all, 1.0f, 0);
    D3DVIEWPORT9 quarter{0, 0, 8, 4, 0.0f, 1.0f};
    device->SetViewport(&quarter);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, corner, 1.0f, 0);
    return device->Present(nullptr, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(frame(0xFF102030, 0xFF405060), D3D_OK);  // 1
  // One queued result is used up by one Present, so just the next frame fails.
  D3D9Rec::CurrentDeviceScript()->presentResults.push_back(D3DERR_DEVICELOST);
  EXPECT_EQ(frame(0xFF000000, 0xFF000000), D3DERR_DEVICELOST);  // not counted
  // This is the third call but the second success. Were the failed present counted, frame-2.png
  // would show the black frame instead.
  EXPECT_EQ(frame(0xFFFF0000, 0xFF00FF00), D3D_OK);             // 2
  EXPECT_EQ(frame(0x800000FF, 0xFFFFFFFF), D3D_OK);             // 3
  EXPECT_EQ(frame(0xFF102030, 0xFF405060), D3D_OK);             // 4
  EXPECT_EQ(D3D9Rec::PresentedFrames(), 4);
  D3D9Rec::SaveFramesAt("", {});
  device->Release();
  d3d->Release();

  EXPECT_FALSE(std::filesystem::exists(folder / "frame-1.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "frame-4.png"));
  // The expected values are the clear colours with their alpha dropped: 0x800000FF is looked for
  // as 0x0000FF.
  struct {
    const char* name;
    uint32_t corner, rest;
  } const expected[] = {{"frame-2.png", 0x00FF00, 0xFF0000}, {"frame-3.png", 0xFFFFFF, 0x0000FF}};
  for (const auto& e : expected) {
    SSavedPicture picture;
    ASSERT_TRUE(ReadSavedPicture((folder / e.name).string(), &picture)) << e.name;
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 8);
    // The points sit on both sides of the quarter's edges: (7, 3) is its last pixel, (8, 3) lies
    // just right of it and (7, 4) just below. Rows saved bottom first would put the other colour
    // at (0, 0).
    EXPECT_EQ(picture.At(0, 0), e.corner) << e.name;
    EXPECT_EQ(picture.At(7, 3), e.corner) << e.name;
    EXPECT_EQ(picture.At(8, 3), e.rest) << e.name;
    EXPECT_EQ(picture.At(7, 4), e.rest) << e.name;
    EXPECT_EQ(picture.At(15, 7), e.rest) << e.name;  // opaque even where the colour had alpha 0x80
  }
  std::filesystem::remove_all(folder);
}

// A frame asked for by name is the one presented as many presents later as asked, saved under that name;
// names that would leave the folder are not taken.
TEST(PresentedFramesTest, TheFrameAfterANamedAskIsSavedUnderItsName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ef-named-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  D3D9Rec::ResetScript();
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = 4;
  pp.BackBufferHeight = 4;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3D_OK);
  auto frame = [&](D3DCOLOR colour) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
    return device->Present(nullptr, nullptr, nullptr, nullptr);
  };
  D3D9Rec::SaveNamedFramesIn(folder.string());
  EXPECT_EQ(frame(0xFF111111), D3D_OK);
  // Without a count the ask is for the very next present, the green one.
  D3D9Rec::SaveFrameAs("module-1");
  // Joined to the folder this name would land in its parent, which is where the test looks for the
  // file afterwards.
  D3D9Rec::SaveFrameAs("../outside");
  // Counted from the same moment as the ask above: the first present is green, the second is blue,
  // so this one gets blue.
  D3D9Rec::SaveFrameAs("settled-1", 2);
  EXPECT_EQ(frame(0xFF00FF00), D3D_OK);
  EXPECT_EQ(frame(0xFF0000FF), D3D_OK);
  EXPECT_EQ(frame(0xFFFF0000), D3D_OK);
  D3D9Rec::SaveNamedFramesIn("");
  device->Release();
  d3d->Release();

  SSavedPicture picture;
  ASSERT_TRUE(ReadSavedPicture((folder / "module-1.png").string(), &picture));
  EXPECT_EQ(picture.At(2, 2), 0x00FF00u);
  ASSERT_TRUE(ReadSavedPicture((folder / "settled-1.png").string(), &picture));
  EXPECT_EQ(picture.At(2, 2), 0x0000FFu);
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "outside.png"));
  // Exactly two files: the grey frame presented before the asks and the red one after them left
  // nothing behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
