// Video playback into textures: the letter-box, the texture ring, looping and stopping on the headless
// graph, and the decoding graph on a written WMV2 video, loose and from an enciphered archive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "engine/ui/CUIVideoAVIWin32.h"
#include "engine/ui/fuzz/VideoFindings.h"
#include "engine/ui/tests/UIRecordingFixture.h"
#include "platform/dshow/DShowVideo.h"
#include "tools/formats/CFmtContainerWriter.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/videowriter/CVideoWriter.h"

namespace ui_video {

std::atomic<double> g_now{0.0};
double TestClock() { return g_now.load(); }

class UIVideoTest : public UIRecordingTest {
 protected:
  void SetUp() override {
    UIRecordingTest::SetUp();
    DShow::ResetHeadless();
    DShow::UseRealFace(false);
    DShow::SetClock(&TestClock);
    g_now = 0.0;
    m_folder = std::filesystem::temp_directory_path() /
               ("ef_ui_video_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    DShow::SetClock(nullptr);
    DShow::UseRealFace(false);
    DShow::ResetHeadless();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    UIRecordingTest::TearDown();
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (m_folder / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Pixel (x, y) of a texture as B, G, R, A.
  static std::array<uint8_t, 4> Pixel(CDspTexture* texture, uint32_t x, uint32_t y) {
    CDspTextureLock lock;
    std::array<uint8_t, 4> out{};
    if (!texture || !texture->Lock(&lock, true)) return out;
    std::memcpy(out.data(), lock.bits + size_t(y) * lock.pitch + size_t(x) * 4, 4);
    texture->Unlock();
    return out;
  }
  std::filesystem::path m_folder;
};

// Headless frames: frame n's pixel at (x, y) is (B, G, R) = (n, y, x). Ten frames a second for a second.
TEST_F(UIVideoTest, TheRingQueuesTheFrameGrabbedAFrameEarlierRowsFlipped) {
  DShow::Headless().width = 64;
  DShow::Headless().height = 32;
  DShow::Headless().framesPerSecond = 10;
  DShow::Headless().duration = 1.0;
  CUIDisplay ui(1, 1, 1, 1);
  CUIDisplayVideoElement element(&ui);
  CUIVideoAVIWin32 video({0, 0, 1280, 1024});
  ASSERT_TRUE(video.Open(File("clip.wmv", "bytes")));
  EXPECT_EQ(video.GetWidth(), 64u);
  EXPECT_EQ(video.GetDurationMs(), 1000);  // 10^7 units of 100 ns
  ASSERT_TRUE(video.Play(false));
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    g_now = 0.1 * n + 0.01;
    ui.BeginFrame();
    video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);
    ASSERT_EQ(element.GetBatches().size(), 1u);
    CDspTexture* queued = element.GetBatches()[0].frame;
    EXPECT_EQ(queued, video.GetTexture(n % 3));
    // The first frame is copied twice, so the first queued texture is not black.
    const int shown = n == 0 ? 0 : n - 1;
    EXPECT_EQ(Pixel(queued, 5, 7)[0], shown);
    EXPECT_EQ(Pixel(queued, 5, 7)[1], 7);  // the picture's row 7: the bottom-up rows were flipped
    EXPECT_EQ(Pixel(queued, 5, 7)[2], 5);
    EXPECT_EQ(Pixel(video.GetTexture((n + 1) % 3), 0, 31)[0], n);  // grabbed now, queued next frame
    ui.Flush(800, 600);
  }
  EXPECT_EQ(video.GetPositionMs(), 410);
}

// Frames delivered in another size reach the textures in the opened size, each pixel taken from the frame
// pixel under its centre: frame coordinate floor((i + 1/2) * frame / opened).
TEST_F(UIVideoTest, FramesOfAnotherSizeAreScaledToTheOpenedSize) {
  struct Case {
    uint32_t frameWidth, frameHeight;
    uint8_t column[3], row[3];  // at the texture's (0, 0), (63, 31), (10, 5)
  };
  const Case cases[] = {
      {128, 16, {1, 127, 21}, {0, 15, 2}},  // halved across, doubled down
      {48, 40, {0, 47, 7}, {0, 39, 6}},     // stretched across, shrunk down
  };
  const uint32_t points[3][2] = {{0, 0}, {63, 31}, {10, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameWidth);
    DShow::Headless().width = 64;
    DShow::Headless().height = 32;
    DShow::Headless().frameWidth = c.frameWidth;
    DShow::Headless().frameHeight = c.frameHeight;
    CUIDisplay ui(1, 1, 1, 1);
    CUIDisplayVideoElement element(&ui);
    CUIVideoAVIWin32 video({0, 0, 1280, 1024});
    ASSERT_TRUE(video.Open(File("clip.wmv", "bytes")));
    EXPECT_EQ(video.GetWidth(), 64u);
    EXPECT_EQ(video.GetHeight(), 32u);
    ASSERT_TRUE(video.Play(false));
    g_now = 0.01;
    ui.BeginFrame();
    video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);
    ASSERT_EQ(element.GetBatches().size(), 1u);
    CDspTexture* queued = element.GetBatches()[0].frame;
    ASSERT_EQ(queued->GetDescription().width, 64u);
    for (int i = 0; i < 3; ++i) {
      const std::array<uint8_t, 4> pixel = Pixel(queued, points[i][0], points[i][1]);
      EXPECT_EQ(pixel[0], 0) << i;  // frame 0
      EXPECT_EQ(pixel[1], c.row[i]) << i;
      EXPECT_EQ(pixel[2], c.column[i]) << i;
    }
    ui.Flush(800, 600);
  }
}

TEST_F(UIVideoTest, EndStopsOrLoopsAndPauseKeepsQueuing) {
  DShow::Headless().duration = 0.5;
  CUIDisplay ui(1, 1, 1, 1);
  CUIDisplayVideoElement element(&ui);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    g_now = 0.0;
    CUIVideoAVIWin32 video({0, 0, 1280, 1024});
    ASSERT_TRUE(video.Open(File("clip.wmv", "bytes")));
    ASSERT_TRUE(video.Play(loop));
    ui.BeginFrame();
    g_now = 0.2;
    video.Pause();
    g_now = 5.0;  // paused: the position holds and the video is still queued
    video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);
    EXPECT_EQ(element.GetBatches().size(), 1u);
    EXPECT_EQ(video.GetPositionMs(), 200);
    EXPECT_TRUE(video.IsPlaying());
    ASSERT_TRUE(video.Play(loop));  // from the start
    g_now = 5.6;
    video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);  // sees the end
    EXPECT_EQ(video.IsPlaying(), loop);
    video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);
    EXPECT_EQ(element.GetBatches().size(), loop ? 3u : 2u);  // a stopped video is no longer queued
    if (loop) {
      g_now = 5.7;
      video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);
      EXPECT_EQ(video.GetPositionMs(), 100);  // restarted
    }
    ui.Flush(800, 600);
  }
}

// A graph that does not run leaves the video not playing: an owner waiting for its end would wait forever.
TEST_F(UIVideoTest, PlayAnswersFalseWhenTheGraphDoesNotRun) {
  DShow::Headless().failRun = true;
  CUIVideoAVIWin32 video({0, 0, 1280, 1024});
  ASSERT_TRUE(video.Open(File("clip.wmv", "bytes")));
  EXPECT_FALSE(video.Play(false));
  EXPECT_FALSE(video.IsPlaying());
  CUIVideoAVIWin32 closed({0, 0, 1280, 1024});
  EXPECT_FALSE(closed.Play(true));
}

TEST_F(UIVideoTest, OpenFailsOnMissingEmptyOrOversizedVideos) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t width, height;
    bool opens;
  } cases[] = {
      {"good", "bytes", 320, 240, true},  {"empty", "", 320, 240, false},
      {"zero width", "b", 0, 240, false}, {"zero height", "b", 320, 0, false},
      {"too wide", "b", 4097, 16, false}, {"largest", "b", 4096, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DShow::Headless().width = c.width;
    DShow::Headless().height = c.height;
    CUIVideoAVIWin32 video({0, 0, 1280, 1024});
    EXPECT_EQ(video.Open(File("clip.wmv", c.bytes)), c.opens);
    EXPECT_EQ(video.GetTexture(0) != nullptr, c.opens);
  }
  CUIVideoAVIWin32 video({0, 0, 1280, 1024});
  EXPECT_FALSE(video.Open((m_folder / "missing.wmv").string()));
}

// The decoding graph on a written video: two bands and a bar four pixels a frame.
class UIVideoRealFaceTest : public UIVideoTest {
 protected:
  void SetUp() override {
    UIVideoTest::SetUp();
    DShow::UseRealFace(true);
    std::string error;
    ASSERT_TRUE(
        VideoWriter::Parse("size 320 240\nrate 25\nseconds 2\nfill 0 0 320 120 255 0 0\n"
                           "fill 0 120 320 240 0 0 255\nbar 8 4 255 255 255\n",
                           &m_description, &error))
        << error;
    m_path = (m_folder / "intro.wmv").string();
    ASSERT_TRUE(VideoWriter::Write(m_description, m_path, &error)) << error;
  }
  static void ExpectNear(std::array<uint8_t, 4> bgra, int r, int g, int b) {
    EXPECT_NEAR(bgra[2], r, 12);
    EXPECT_NEAR(bgra[1], g, 12);
    EXPECT_NEAR(bgra[0], b, 12);
  }
  // One frame drawn into a fresh element: the red and blue band centres of the written video.
  static void ExpectBandsDrawn(CUIVideoAVIWin32& video) {
    CUIDisplay ui(1, 1, 1, 1);
    CUIDisplayVideoElement element(&ui);
    ui.BeginFrame();
    video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);
    ASSERT_EQ(element.GetBatches().size(), 1u);
    ExpectNear(Pixel(element.GetBatches()[0].frame, 160, 60), 255, 0, 0);
    ExpectNear(Pixel(element.GetBatches()[0].frame, 160, 180), 0, 0, 255);
    ui.Flush(800, 600);
  }
  // The bar's left edge in a bottom-up grabbed frame (row 60 of the picture).
  static int BarLeft(const std::vector<uint8_t>& frame) {
    const uint8_t* row = frame.data() + size_t(239 - 60) * 320 * 4;
    for (int x = 0; x < 320; ++x)
      if (row[x * 4 + 0] > 200 && row[x * 4 + 1] > 200 && row[x * 4 + 2] > 200) return x;
    return -1;
  }
  VideoWriter::Description m_description;
  std::string m_path;
};

TEST_F(UIVideoRealFaceTest, FirstFrameShowsTheBandsAndOneSecondShowsFrame25) {
  CUIVideoAVIWin32 video({0, 0, 1280, 1024});
  ASSERT_TRUE(video.Open(m_path));
  EXPECT_EQ(video.GetWidth(), 320u);
  EXPECT_EQ(video.GetHeight(), 240u);
  EXPECT_NEAR(video.GetDurationMs(), 2000, 50);
  ASSERT_TRUE(video.Play(false));
  ExpectBandsDrawn(video);
  // One second in, the worker catches up with the clock and then holds frame 25.
  auto graph = DShow::CreateDecodingGraph();
  ASSERT_TRUE(graph->RenderFile(m_path));
  std::vector<uint8_t> frame(320 * 240 * 4);
  ASSERT_TRUE(graph->GetCurrentBuffer(uint32_t(frame.size()), frame.data()));
  EXPECT_EQ(BarLeft(frame), 0);
  g_now = 10.0;
  ASSERT_TRUE(graph->Run());
  g_now = 11.0;
  // The worker decodes at the machine's pace, which a loaded machine slows and stalls: it is waited for
  // until it stands within a frame of 25, however long that takes within the deadline.
  int left = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(graph->GetCurrentBuffer(uint32_t(frame.size()), frame.data()));
    const int now = BarLeft(frame);
    if (now == left && now >= 4 * 24) break;
    left = now;
  }
  EXPECT_NEAR(left / 4, 25, 1);
  int64_t position = 0;
  ASSERT_TRUE(graph->GetCurrentPosition(&position));
  EXPECT_EQ(position, DShow::kUnitsPerSecond);
}

// Odd widths: the scaler converts whole groups of pixels, so a frame of an odd width keeps its right
// column and is not written past its end (the latter is what memcheck sees).
TEST_F(UIVideoRealFaceTest, FramesOfAnOddWidthKeepTheirRightColumn) {
  struct Case {
    uint32_t written, declared;
  };
  for (const Case& c : {Case{16, 15}, Case{32, 17}, Case{48, 33}}) {
    SCOPED_TRACE(c.declared);
    VideoWriter::Description description;
    std::string error;
    ASSERT_TRUE(VideoWriter::Parse("size " + std::to_string(c.written) + " 16\nrate 10\nseconds 0.3\n" +
                                       "fill 0 0 " + std::to_string(c.written) + " 16 255 0 0\n",
                                   &description, &error))
        << error;
    const std::string written = (m_folder / "even.wmv").string();
    ASSERT_TRUE(VideoWriter::Write(description, written, &error)) << error;
    std::ifstream in(written, std::ios::binary);
    const std::string bytes = VideoFindings::DeclareWidth(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), c.written, 16,
        c.declared);
    ASSERT_FALSE(bytes.empty());
    CUIVideoAVIWin32 video({0, 0, 1280, 1024});
    ASSERT_TRUE(video.Open(File("declared.wmv", bytes)));
    ASSERT_EQ(video.GetWidth(), c.declared);
    ASSERT_TRUE(video.Play(false));
    CUIDisplay ui(1, 1, 1, 1);
    CUIDisplayVideoElement element(&ui);
    ui.BeginFrame();
    video.Draw(&element, nullptr, {}, {1, 1, 1, 1}, 5);
    ASSERT_EQ(element.GetBatches().size(), 1u);
    for (uint32_t y : {0u, 8u, 15u}) {
      ExpectNear(Pixel(element.GetBatches()[0].frame, 0, y), 255, 0, 0);
      ExpectNear(Pixel(element.GetBatches()[0].frame, c.declared - 1, y), 255, 0, 0);
    }
    ui.Flush(800, 600);
  }
}

// An archived video is read in place through the archive: nothing lands in the temporary folder.
TEST_F(UIVideoRealFaceTest, AVideoInAnEncipheredArchivePlaysWithoutATemporaryFile) {
  std::ifstream in(m_path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFmtPakWriter writer;
  writer.AddFile("videos\\archived.wmv", bytes);
  const std::string container = CFmtContainerWriter::Write(kFsArchiveKey, writer.Write(false));
  CBaseMemoryStreamIn cipher(container.data(), uint32_t(container.size()), false, false);
  CBaseMemoryStreamOut plain;
  ASSERT_TRUE(DecryptStream(kFsArchiveKey, cipher, plain));
  auto pak = std::make_unique<CFsPak>(plain.GetBuffer(), plain.GetPosition(), true);
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(pak.get()));
  const std::filesystem::path temporary = m_folder / "tmp";
  std::filesystem::create_directories(temporary);
  const char* previous = std::getenv("TMPDIR");
  const std::string kept = previous ? previous : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  {
    CUIVideoAVIWin32 video({0, 0, 1280, 1024});
    ASSERT_FALSE(CFsFileSystem::Instance().FileExists("videos\\archived.wmv", true));
    ASSERT_TRUE(video.Open("videos\\archived.wmv"));
    ASSERT_TRUE(video.Play(false));
    ExpectBandsDrawn(video);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
  }
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
  if (previous)
    ::setenv("TMPDIR", kept.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  CFsFileSystem::Instance().UnmountPak(pak.get());
}

}  // namespace ui_video
