// The interface's video owner: the letter-box and what it queues.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "engine/display/tests/DisplayFixture.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "game/client/interface/CVideo.h"
#include "platform/dshow/DShowVideo.h"

namespace client_video {

// Checks the letter-box arithmetic as a pure function first, then plays a clip from a scratch
// folder and counts the batches its draw queues. The fixture puts a display and a reset headless
// DShow under each test and deletes the folder afterwards.
class VideoTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    DShow::ResetHeadless();
    // The process id keeps test processes running at the same time out of each other's folder.
    m_folder = std::filesystem::temp_directory_path() / ("ef_client_video_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    // With an error code, remove_all reports failure here instead of throwing, so the base
    // teardown still runs.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    DisplayTest::TearDown();
  }
  // A subfolder in the name must already exist, because ofstream creates no directories. The
  // temporary stream closes at the end of its statement, so the bytes are on disk before the path
  // is returned.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (m_folder / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path m_folder;
};

TEST_F(VideoTest, LetterBoxCornersCentreThePicture) {
  // Edges are fractions of the target. In the first case 720 of 1024 rows are filled, 0.703125,
  // leaving 0.1484375 above and below. In the second, 640x480 grows by 1.5 to 960x720, leaving
  // 0.125 at each side.
  struct Case {
    uint32_t w, h, vw, vh;
    float left, right, top, bottom;
  } cases[] = {
      {1280, 1024, 1280, 720, 0.0f, 1.0f, 0.1484375f, 0.8515625f},
      {1280, 720, 640, 480, 0.125f, 0.875f, 0.0f, 1.0f},
      {800, 600, 800, 600, 0.0f, 1.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vw);
    CUIVideoVertex corners[4];
    ASSERT_TRUE(Client::Interface::CVideo::LetterBox(c.w, c.h, c.vw, c.vh, corners));
    // Corners run bottom left, bottom right, top left, top right, with y growing downwards.
    const float xs[4] = {c.left, c.right, c.left, c.right}, ys[4] = {c.bottom, c.bottom, c.top, c.top};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(corners[i].x, xs[i]) << i;
      EXPECT_FLOAT_EQ(corners[i].y, ys[i]) << i;
      EXPECT_FLOAT_EQ(corners[i].z, 1.0f) << i;
    }
  }
  CUIVideoVertex corners[4];
  // Each row zeroes one of the four sizes in turn.
  for (auto sizes : {std::array<uint32_t, 4>{0, 600, 320, 240},
                     {800, 0, 320, 240},
                     {800, 600, 0, 240},
                     std::array<uint32_t, 4>{800, 600, 320, 0}})
    EXPECT_FALSE(Client::Interface::CVideo::LetterBox(sizes[0], sizes[1], sizes[2], sizes[3], corners));
  // The owner's draw queues nothing for an empty target.
  CUIDisplay ui(1, 1, 1, 1);
  CUIDisplayVideoElement element(&ui);
  Client::Interface::CVideo video(m_folder.string() + "/");
  std::filesystem::create_directories(m_folder / "videos");
  File("videos/clip.wmv", "v");
  // The clip is named without its folder or extension.
  ASSERT_TRUE(video.Play("clip"));
  ui.BeginFrame();
  video.Draw(&element, {0, 0, 0, 600});
  EXPECT_TRUE(element.GetBatches().empty());
  // The same element is drawn to again, so a count of one also shows that the zero-width draw left
  // nothing behind.
  video.Draw(&element, {0, 0, 800, 600});
  EXPECT_EQ(element.GetBatches().size(), 1u);
  EXPECT_EQ(element.GetBatches()[0].blendMode, 5u);
  EXPECT_EQ(element.GetBatches()[0].second, nullptr);
}

}  // namespace client_video
