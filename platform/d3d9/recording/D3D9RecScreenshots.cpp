/*
 * Saves chosen back buffers as PNG files while a program runs. One process-wide record holds two
 * kinds of request: frame numbers fixed in advance, and names that each wait with a countdown of
 * presents. NotePresented advances both, gathers the paths now due, fetches the pixels from the
 * renderer if its copy is newer, and has WriteImagePng write each path. The folder for names has
 * to be set before a name is asked for, since a request without one is dropped.
 */
#include "platform/d3d9/recording/D3D9RecScreenshots.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/d3d9/d3dx/D3DXPixels.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace D3D9Rec {

namespace {

struct SCapture {
  std::string folder;
  std::set<int64_t> frames;
  int64_t presented = 0;
  std::string namedFolder;
  std::vector<std::pair<std::string, int>> named;  // waiting, with the presents still to come
};

SCapture& Capture() {
  static SCapture capture;
  return capture;
}

}  // namespace

void SaveFramesAt(const std::string& folder, const std::vector<int64_t>& frames) {
  SCapture& capture = Capture();
  capture.folder = folder;
  capture.frames = std::set<int64_t>(frames.begin(), frames.end());
  capture.presented = 0;
  if (!capture.frames.empty() && !folder.empty()) {
    // A failure here is not reported; it shows later when the picture cannot be written.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
}

void SaveNamedFramesIn(const std::string& folder) {
  SCapture& capture = Capture();
  capture.namedFolder = folder;
  capture.named.clear();
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
}

void SaveFrameAs(const std::string& name, int ahead) {
  SCapture& capture = Capture();
  // A name never leaves the folder, and a run that asks for thousands keeps a bounded queue.
  if (capture.namedFolder.empty() || name.empty() || name.find('/') != std::string::npos || name == "." ||
      name == ".." || capture.named.size() >= 64)
    return;
  // An ahead of 0 or less is taken as 1, the next present.
  capture.named.emplace_back(name, std::max(ahead, 1));
}

int64_t PresentedFrames() { return Capture().presented; }

bool FrameSavedAt(int ahead) {
  const SCapture& capture = Capture();
  if (capture.frames.count(capture.presented + ahead) != 0) return true;
  for (const auto& [name, presents] : capture.named)
    if (presents == ahead) return true;
  return false;
}

bool WriteImagePng(const Image& image, const std::string& path) {
  if (image.planes.empty()) return false;
  const Image::Level& plane = image.planes[0];
  const uint32_t w = plane.width, h = plane.height;
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  if (image.format == D3DFMT_A8R8G8B8 || image.format == D3DFMT_X8R8G8B8) {
    if (plane.pitch < w * 4 || plane.bytes.size() < size_t(plane.pitch) * h) return false;
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* row = plane.bytes.data() + size_t(y) * plane.pitch;
      uint8_t* out = rgb.data() + size_t(y) * w * 3;
      for (uint32_t x = 0; x < w; ++x) {
        // Each pixel lies in memory as blue, green, red, alpha, so the order is turned round and
        // alpha dropped.
        out[x * 3 + 0] = row[x * 4 + 2];
        out[x * 3 + 1] = row[x * 4 + 1];
        out[x * 3 + 2] = row[x * 4 + 0];
      }
    }
  } else {
    std::vector<D3DXPixels::Rgba> pixels;
    if (!D3DXPixels::Decode(image.format, plane.bytes.data(), plane.pitch, w, h, &pixels) ||
        pixels.size() < size_t(w) * h)
      return false;
    // Clamping first keeps the value within a byte, and adding 0.5 rounds to the nearest: 0.5
    // becomes 128.
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      rgb[i * 3 + 0] = byte(pixels[i].r);
      rgb[i * 3 + 1] = byte(pixels[i].g);
      rgb[i * 3 + 2] = byte(pixels[i].b);
    }
  }
  // Rows without a filter: a frame of the game compresses as well so (large flat areas), in half the time of
  // trying every filter on every row.
  stbi_write_force_png_filter = 0;
  return stbi_write_png(path.c_str(), int(w), int(h), 3, rgb.data(), int(w) * 3) != 0;
}

void NotePresented(Image* backBuffer, Renderer* renderer) {
  SCapture& capture = Capture();
  if (capture.frames.empty() && capture.named.empty()) return;
  // The counter stands still while only named frames are wanted; frame is then 0, which matches no
  // numbered request because frames is empty.
  const int64_t frame = capture.frames.empty() ? 0 : ++capture.presented;
  std::vector<std::string> paths;
  if (capture.frames.count(frame) != 0)
    paths.push_back((capture.folder.empty() ? std::string() : capture.folder + "/") + "frame-" +
                    std::to_string(frame) + ".png");
  for (auto it = capture.named.begin(); it != capture.named.end();) {
    // A name asked for with ahead 2 drops to 1 at the next present and is kept, then reaches 0 at
    // the one after and is saved.
    if (--it->second > 0) {
      ++it;
      continue;
    }
    paths.push_back(capture.namedFolder + "/" + it->first + ".png");
    it = capture.named.erase(it);
  }
  // Countdowns have moved by now, so a due name is used up even if there is no back buffer.
  if (paths.empty() || backBuffer == nullptr) return;
  if (renderer && backBuffer->gpuNewer) {
    renderer->Download(backBuffer);
    backBuffer->gpuNewer = false;
  }
  for (const std::string& path : paths)
    if (!WriteImagePng(*backBuffer, path))
      std::fprintf(stderr, "cannot save frame %lld as %s\n", static_cast<long long>(frame), path.c_str());
}

}  // namespace D3D9Rec
