// The frames a scenario run saved through the game's camera, read back with the camera the run logged for
// each, and the pixels where that camera projects points of the level.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/CDspViewParameters.h"
#include "tools/rulesrun/CRulesRun.h"

namespace scenario_frames {

struct SFrame {
  std::string path;
  CMatVector3 eye, forward;
  float fov = 0.0f;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The frame's pixel where the camera projects the point, false behind the camera or off the picture.
inline bool Project(const SFrame& f, const CMatVector3& p, int& x, int& y) {
  const CMatVector3 z = f.forward;
  const CMatVector3 xAxis = CMatVector3::Cross(CMatVector3(0.0f, 1.0f, 0.0f), z).Normalized();
  const CMatVector3 yAxis = CMatVector3::Cross(z, xAxis);
  const CMatVector3 d = p - f.eye;
  const float cz = d.Dot(z);
  if (cz < 1.0f) return false;
  CMatMatrix44 projection;
  BuildPerspectiveProjection(projection, f.fov, float(f.width) / float(f.height), 1.0f, 1000.0f);
  const float nx = d.Dot(xAxis) * projection.m[0][0] / cz;
  const float ny = d.Dot(yAxis) * projection.m[1][1] / cz;
  x = int(std::lround((nx + 1.0f) * 0.5f * float(f.width)));
  y = int(std::lround((1.0f - ny) * 0.5f * float(f.height)));
  return x >= 2 && y >= 2 && x < f.width - 2 && y < f.height - 2;
}

inline uint32_t PixelAt(const SFrame& f, int x, int y) {
  const size_t i = (size_t(y) * size_t(f.width) + size_t(x)) * 3;
  return (uint32_t(f.rgb[i]) << 16) | (uint32_t(f.rgb[i + 1]) << 8) | f.rgb[i + 2];
}

inline int Luminance(const SFrame& f, int x, int y) {
  const uint32_t c = PixelAt(f, x, y);
  return int(c >> 16) + int((c >> 8) & 0xFF) + int(c & 0xFF);
}

// Every "frame PATH camera ..." line of the log, with its picture loaded.
inline std::vector<SFrame> ReadFrames(const std::vector<std::string>& log) {
  std::vector<SFrame> frames;
  for (const std::string& line : log) {
    if (line.rfind("frame ", 0) != 0) continue;
    SFrame f;
    char path[512] = {};
    if (std::sscanf(line.c_str(), "frame %511s camera %f %f %f forward %f %f %f fov %f", path, &f.eye.x, &f.eye.y,
                    &f.eye.z, &f.forward.x, &f.forward.y, &f.forward.z, &f.fov) != 8) {
      ADD_FAILURE() << "unreadable frame line: " << line;
      continue;
    }
    f.path = path;
    int channels = 0;
    stbi_uc* data = stbi_load(f.path.c_str(), &f.width, &f.height, &channels, 3);
    if (data == nullptr) {
      ADD_FAILURE() << "no picture at " << f.path;
      continue;
    }
    f.rgb.assign(data, data + size_t(f.width) * size_t(f.height) * 3);
    stbi_image_free(data);
    frames.push_back(std::move(f));
  }
  return frames;
}

inline bool ReadSampleScenario(const std::string& name, RulesRun::SScenario& scenario, std::string& error) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return RulesRun::ParseScenario(text.str(), scenario, error);
}

}  // namespace scenario_frames
