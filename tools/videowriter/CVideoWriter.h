// Writes test and sample videos: a description of the picture (size, frame rate, length, filled
// rectangles and a bar that moves with the frame number) encoded as WMV2 in an ASF file.
//
// Description lines ('#' starts a comment):
//   size W H              frame size in pixels (1..4096)
//   rate N                frames per second (1..120)
//   seconds S             length (0 < S <= 600)
//   fill X0 Y0 X1 Y1 R G B   a rectangle in every frame, right and bottom exclusive
//   bar W STEP R G B      a full-height bar W pixels wide whose left edge is frame x STEP
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VideoWriter {

struct Fill {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint8_t r = 0, g = 0, b = 0;
};

struct Description {
  int width = 320, height = 240;
  int rate = 25;
  double seconds = 2.0;
  std::vector<Fill> fills;
  bool hasBar = false;
  Fill bar;  // x1 - x0: width; x0: step (see FrameBarLeft)
};

bool Parse(const std::string& text, Description* out, std::string* error);
int FrameCount(const Description& description);
// The bar's left edge in frame n.
int FrameBarLeft(const Description& description, int frame);
// The RGB bytes (3 a pixel, top row first) of frame n.
std::vector<uint8_t> RenderFrame(const Description& description, int frame);
// Encodes every frame; false with a message when the encoder or the file fails.
bool Write(const Description& description, const std::string& path, std::string* error);

}  // namespace VideoWriter
