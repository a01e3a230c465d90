// Fuzz target of video playback: the bytes are a video inside a mounted archive, opened through the
// decoding graph, played and drawn 30 frames into a video element flushed on the recording device, on a
// clock that advances 40 ms a frame.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "engine/ui/CUIVideoAVIWin32.h"
#include "engine/ui/fuzz/VideoFindings.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/dshow/DShowVideo.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/videowriter/CVideoWriter.h"

namespace {

// The time the graph reads, in seconds. It is atomic so that another thread may read it while the
// frame loop writes.
std::atomic<double> g_now{0.0};
double FuzzClock() { return g_now.load(); }

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const char* descriptions[] = {
      "size 64 48\nrate 25\nseconds 0.4\nfill 0 0 64 24 255 0 0\nfill 0 24 64 48 0 0 255\nbar 4 2 255 255 "
      "255\n",
      "size 16 16\nrate 10\nseconds 0.3\nfill 0 0 8 16 10 200 30\n",
  };
  // The process id keeps targets that run at the same time from writing to the same file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ef_fuzz_video_" + std::to_string(::getpid()) + ".wmv"))
          .string();
  for (const char* text : descriptions) {
    VideoWriter::Description description;
    std::string error;
    // A video that cannot be parsed or written is skipped, so there may be fewer seeds than
    // descriptions.
    if (!VideoWriter::Parse(text, &description, &error) || !VideoWriter::Write(description, path, &error))
      continue;
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::remove(path.c_str());
  // The second description as a video of an odd width, which the scaler writes in whole pixel groups.
  if (seeds.size() == 2) {
    // The count of 2 ensures that seeds[1] really is the 16 by 16 video; had one been skipped, the
    // index would be wrong.
    const std::string odd = VideoFindings::DeclareWidth(seeds[1], 16, 16, 15);
    if (!odd.empty()) seeds.push_back(odd);
  }
  seeds.push_back(VideoFindings::HeapDamagedOnClose());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    DShow::UseRealFace(true);
    DShow::SetClock(&FuzzClock);
    return CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
  }();
  if (!ready || size > (1u << 20)) return 0;
  CFmtPakWriter writer;
  writer.AddFile("videos\\fuzz.wmv", std::string(reinterpret_cast<const char*>(data), size));
  const std::string archive = writer.Write(false);
  // The archive string and the pak are declared outside the block below, so the bytes stay in
  // place until the pak is unmounted.
  CFsPak pak(archive.data(), archive.size(), false);
  if (!CFsFileSystem::Instance().MountPak(&pak)) return 0;
  // Each input starts at zero again, so the same bytes meet the same frame times on every run.
  g_now = 0.0;
  {
    // Leaving this block destroys the video, then the element, then the display, all before the
    // archive is unmounted.
    CUIDisplay ui(1, 1, 1, 1);
    CUIDisplayVideoElement element(&ui);
    CUIVideoAVIWin32 video({0, 0, 1280, 1024});
    if (video.Open("videos\\fuzz.wmv")) {
      // The parity of the length picks the flag, so one byte more or less tries the other value.
      video.Play(size % 2 == 0);
      const CUIVideoVertex corners[4] = {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}};
      video.SetCorners(corners);
      CDspMain* display = CDspMain::Get();
      for (int frame = 0; frame < 30; ++frame) {
        // Frame 29 stands at 1.16 s, well past the 0.4 and 0.3 s of the described seeds.
        g_now = 0.04 * frame;
        // Leaves the loop rather than the function, because the pak must still be unmounted.
        if (!display->BeginFrame()) break;
        ui.BeginFrame();
        video.Draw(&element, nullptr, {0, 0, 0, 0}, {1, 1, 1, 1}, 5);
        // Paused after the draw at 0.4 s and resumed after the one at 0.48 s, so frames 11 and 12
        // are drawn while paused.
        if (frame == 10) video.Pause();
        if (frame == 12) video.Play(true);
        ui.Flush(320, 240);
        display->EndFrame();
      }
    }
  }
  CFsFileSystem::Instance().UnmountPak(&pak);
  return 0;
}
