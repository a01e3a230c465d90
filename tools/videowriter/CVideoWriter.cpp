/*
 * Parses a picture description, paints each frame from it as RGB and encodes the frames with
 * FFmpeg's libraries. Parse checks the ranges of size, rate and length on which the later steps
 * rely. A frame's picture depends only on the description and the frame number, so Write can
 * render one after another, convert each to YUV 4:2:0 and pass the encoded packets to the ASF
 * muxer.
 */
#include "tools/videowriter/CVideoWriter.h"

#include "tools/formats/CFmtDescriptionLines.h"

#include <algorithm>
#include <cmath>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace VideoWriter {

namespace {

constexpr size_t kScalerSourcePadding = 64;

// The test comes before the narrowing, which would turn 256 into 0.
bool Channel(int value, uint8_t* out) {
  if (value < 0 || value > 255) return false;
  *out = uint8_t(value);
  return true;
}

}  // namespace

// Works on a local description, so *out changes only when the whole text is valid. A repeated
// size, rate, seconds or bar replaces the earlier one, while fills add up in order.
bool Parse(const std::string& text, Description* out, std::string* error) {
  Description d;
  CFmtDescriptionLines lines(text, *error);
  std::string key;
  std::istringstream words;
  while (lines.Next(key, words)) {
    bool ok = false;
    if (key == "size") {
      ok = bool(words >> d.width >> d.height) && d.width > 0 && d.height > 0 && d.width <= 4096 &&
           d.height <= 4096;
    } else if (key == "rate") {
      ok = bool(words >> d.rate) && d.rate > 0 && d.rate <= 120;
    } else if (key == "seconds") {
      ok = bool(words >> d.seconds) && d.seconds > 0 && d.seconds <= 600;
    } else if (key == "fill" || key == "bar") {
      Fill f;
      int r = 0, g = 0, b = 0;
      if (key == "fill") {
        ok = bool(words >> f.x0 >> f.y0 >> f.x1 >> f.y1 >> r >> g >> b);
      } else {
        int width = 0, step = 0;
        ok = bool(words >> width >> step >> r >> g >> b) && width > 0;
        // The bar keeps its step in x0, and x1 is set so that x1 - x0 is the width. "bar 20 4 255
        // 0 0" gives x0 = 4 and x1 = 24; in frame 10 the left edge is 40 and the bar covers
        // columns 40 to 59.
        f.x0 = step;
        f.x1 = step + width;
      }
      ok = ok && Channel(r, &f.r) && Channel(g, &f.g) && Channel(b, &f.b);
      if (key == "fill")
        d.fills.push_back(f);
      else
        d.bar = f, d.hasBar = true;
    }
    std::string rest;
    // An unknown key leaves ok false, and a leftover word after the expected values fails as well.
    if (!ok || (words >> rest)) return lines.Fail("cannot read '" + lines.Line() + "'");
  }
  *out = d;
  return true;
}

// At least one frame is made: 0.01 seconds at rate 25 is 0.25, which rounds to 0 and is raised to
// 1.
int FrameCount(const Description& d) { return std::max(1, int(std::lround(d.seconds * d.rate))); }

int FrameBarLeft(const Description& d, int frame) { return frame * d.bar.x0; }

// Starts from black and paints in order, so a later fill covers an earlier one and the bar covers
// them all.
std::vector<uint8_t> RenderFrame(const Description& d, int frame) {
  std::vector<uint8_t> rgb(size_t(d.width) * d.height * 3, 0);
  auto paint = [&](int x0, int y0, int x1, int y1, const Fill& colour) {
    // Clamping keeps the pixel index inside the buffer. In a picture 320 wide, a bar from 310 to
    // 330 paints columns 310 to 319, and one wholly outside paints nothing.
    x0 = std::clamp(x0, 0, d.width), x1 = std::clamp(x1, 0, d.width);
    y0 = std::clamp(y0, 0, d.height), y1 = std::clamp(y1, 0, d.height);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = &rgb[(size_t(y) * d.width + x) * 3];
        p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
      }
  };
  for (const Fill& f : d.fills) paint(f.x0, f.y0, f.x1, f.y1, f);
  if (d.hasBar) {
    const int left = FrameBarLeft(d, frame);
    paint(left, 0, left + (d.bar.x1 - d.bar.x0), d.height, d.bar);
  }
  return rgb;
}

bool Write(const Description& d, const std::string& path, std::string* error) {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  bool ok = false;
  auto fail = [&](const char* what) {
    *error = what;
    return false;
  };
  // Sends one frame, then writes packets until the encoder wants more input or, after the null
  // frame that flushes it, has none left. A frame need not yield a packet at once.
  auto drain = [&](AVFrame* input) {
    if (avcodec_send_frame(codec, input) < 0) return false;
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      // The muxer may choose its own time base when the header is written, so packet times are
      // converted from the encoder's.
      av_packet_rescale_ts(packet, codec->time_base, format->streams[0]->time_base);
      packet->stream_index = 0;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  };
  // A break at any step leads to the one cleanup below, which copes with a half-built state
  // because all pointers start as null.
  do {
    if (avformat_alloc_output_context2(&format, nullptr, "asf", path.c_str()) < 0 || !format) {
      fail("no ASF muxer");
      break;
    }
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!encoder) {
      fail("no WMV2 encoder");
      break;
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    if (!stream || !codec) {
      fail("out of memory");
      break;
    }
    codec->width = d.width;
    codec->height = d.height;
    codec->time_base = AVRational{1, d.rate};
    codec->framerate = AVRational{d.rate, 1};
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->gop_size = d.rate;
    // A fine fixed quantiser: the bands keep their colours within a few steps.
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 2;
    // Must be set before the encoder opens, as it decides where the encoder puts its headers.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
      fail("cannot open the encoder");
      break;
    }
    stream->time_base = codec->time_base;
    if (!(format->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
      fail("cannot create the file");
      break;
    }
    if (avformat_write_header(format, nullptr) < 0) {
      fail("cannot write the header");
      break;
    }
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    scaler = sws_getContext(d.width, d.height, AV_PIX_FMT_RGB24, d.width, d.height, AV_PIX_FMT_YUV420P,
                            SWS_POINT, nullptr, nullptr, nullptr);
    if (!frame || !packet || !scaler) {
      fail("out of memory");
      break;
    }
    frame->format = codec->pix_fmt;
    frame->width = d.width;
    frame->height = d.height;
    if (av_frame_get_buffer(frame, 0) < 0) {
      fail("out of memory");
      break;
    }
    bool written = true;
    for (int n = 0; n < FrameCount(d) && written; ++n) {
      std::vector<uint8_t> rgb = RenderFrame(d, n);
      // The scaler reads its source in whole vector loads, past the last pixel of the last row.
      rgb.resize(rgb.size() + kScalerSourcePadding);
      const uint8_t* planes[1] = {rgb.data()};
      const int strides[1] = {d.width * 3};
      // The encoder may still hold a reference to the previous frame's buffer, which must not be
      // overwritten.
      if (av_frame_make_writable(frame) < 0) written = false;
      sws_scale(scaler, planes, strides, 0, d.height, frame->data, frame->linesize);
      frame->pts = n;
      written = written && drain(frame);
    }
    // The encoder is flushed before the trailer, or the packets it still holds would be missing
    // from the file.
    if (!written || !drain(nullptr) || av_write_trailer(format) < 0) {
      fail("cannot encode the frames");
      break;
    }
    ok = true;
  } while (false);
  sws_freeContext(scaler);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  // The file is closed while format still exists, since its handle is stored there.
  if (format && !(format->oformat->flags & AVFMT_NOFILE) && format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  return ok;
}

}  // namespace VideoWriter
