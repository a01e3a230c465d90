// What every GL picture test shares: an X server started for the test process when none is there, the
// rule for a machine that cannot draw (skip at a desk, fail on CI), pixel checks within a tolerance and
// pictures saved as PNG under "test-output/<suite>/<test>.png" of the working folder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Starts Xvfb when no display is there; stops it at the end of the process. The first call's screen size
// (WIDTHxHEIGHTxDEPTH) holds for the whole process.
class DisplayServer {
 public:
  static bool Ensure(const char* screen = "320x240x24") {
    static DisplayServer server(screen);
    return server.m_ready;
  }

 private:
  explicit DisplayServer(const char* screen) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      m_ready = true;
      return;
    }
    if (access("/usr/bin/Xvfb", X_OK) == 0) {
      // Xvfb picks a free display number itself and writes it to a pipe: test processes started side by
      // side must never share a server, whose end would cut the other test off.
      int fds[2];
      if (pipe(fds) == 0) {
        m_pid = fork();
        if (m_pid == 0) {
          close(fds[0]);
          // Xvfb must neither hold the test's output open nor outlive the test.
          const int null = open("/dev/null", O_RDWR);
          dup2(null, 1);
          dup2(null, 2);
          prctl(PR_SET_PDEATHSIG, SIGTERM);
          const std::string fd = std::to_string(fds[1]);
          execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                static_cast<char*>(nullptr));
          _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) {
          setenv("DISPLAY", (":" + number).c_str(), 1);
          m_ready = true;
        } else {
          Stop();
        }
      }
    }
    if (!m_ready) {
      // Without X, SDL's offscreen video draws through EGL when Mesa offers it.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      m_ready = true;
    }
  }
  ~DisplayServer() { Stop(); }
  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }
  pid_t m_pid = -1;
  bool m_ready = false;
};

// What a GL test does when it cannot draw: a desk without Xvfb or EGL skips with a message, but a CI
// machine (CI set, to any value) is meant to draw, so there the missing display is a failure.
enum class GLFaceTestMissingDisplay { kRun, kSkip, kFail };
inline GLFaceTestMissingDisplay GLFaceTestDecide(bool canDraw, const char* ciVariable) {
  if (canDraw) return GLFaceTestMissingDisplay::kRun;
  return ciVariable ? GLFaceTestMissingDisplay::kFail : GLFaceTestMissingDisplay::kSkip;
}

// For a fixture's SetUp: runs on when canDraw holds, else skips or fails as above; what names the GL
// layer that could not start.
#define EF_REQUIRE_GL_DRAWING(canDraw, what)                                                          \
  switch (GLFaceTestDecide((canDraw), std::getenv("CI"))) {                                           \
    case GLFaceTestMissingDisplay::kRun:                                                              \
      break;                                                                                          \
    case GLFaceTestMissingDisplay::kSkip:                                                             \
      GTEST_SKIP() << "No X server (Xvfb) and no EGL display: " what " cannot be tested here";        \
    case GLFaceTestMissingDisplay::kFail:                                                             \
      FAIL() << "No X server (Xvfb) and no EGL display, and CI is set: CI must be able to run " what; \
  }

// Whether red, green and blue of two 0x..RRGGBB values differ by at most tolerance each.
inline bool ColorNear(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
    if (std::abs(a - e) > tolerance) return false;
  }
  return true;
}

// The pixel at (x, y) of a picture width pixels wide against the expected colour.
inline ::testing::AssertionResult PixelNear(const std::vector<uint32_t>& pixels, int width, int x, int y,
                                            uint32_t expected, int tolerance) {
  const size_t at = size_t(y) * size_t(width) + size_t(x);
  if (at >= pixels.size()) return ::testing::AssertionFailure() << "no pixel at " << x << "," << y;
  if (ColorNear(pixels[at], expected, tolerance)) return ::testing::AssertionSuccess();
  std::ostringstream text;
  text << "pixel " << x << "," << y << " is " << std::hex << (pixels[at] & 0xFFFFFF) << ", expected "
       << expected;
  return ::testing::AssertionFailure() << text.str();
}

// "test-output/<suite>/<test>.png" below the working folder for the running test (its folders made), or
// <suite>/<name>.png when a suite is given; empty outside a test.
inline std::string TestPicturePath(const char* suite = nullptr, const char* name = nullptr) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info && (!suite || !name)) return std::string();
  std::string s = suite ? suite : info->test_suite_name(), n = name ? name : info->name();
  for (std::string* t : {&s, &n})
    for (char& c : *t)
      if (c == '/') c = '_';
  mkdir("test-output", 0755);
  const std::string folder = "test-output/" + s;
  mkdir(folder.c_str(), 0755);
  return folder + "/" + n + ".png";
}

// Writes width x height pixels given as 0xAARRGGBB, row by row from the top, as an RGBA PNG file.
inline bool SaveTestPNG(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  if (path.empty() || width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
    return false;
  std::vector<unsigned char> raw;
  raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      raw.insert(raw.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                             static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
    }
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
  packed.resize(packedSize);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  auto be32 = [](std::vector<unsigned char>& v, uint32_t x) {
    v.insert(v.end(), {static_cast<unsigned char>(x >> 24), static_cast<unsigned char>(x >> 16),
                       static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x)});
  };
  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
    be32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
  };
  std::vector<unsigned char> header;
  be32(header, uint32_t(width));
  be32(header, uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && written;
}
