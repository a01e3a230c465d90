/*
 * Builds each sound file completely in memory as a byte vector, which WriteFile then stores in one
 * go. The WAVE and bank writers share the little-endian helpers, while the Ogg and MP3 encoders
 * drive libvorbis and LAME and return an empty vector when the library refuses the settings.
 * Samples come in interleaved, so the encoders divide their number by the channel count to get
 * frames, and that count must not be 0.
 */
#include "tools/soundsynth/CSynthWriters.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Synth {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
// WAVE stores 8-bit samples unsigned with silence at 128, hence the shift: -32768 becomes 0, 0
// becomes 128 and 32767 becomes 255.
void PutPcm(std::vector<uint8_t>& out, const std::vector<int16_t>& samples, int bits) {
  for (int16_t s : samples) {
    if (bits == 8)
      out.push_back(uint8_t((s >> 8) + 128));
    else
      Put16(out, uint16_t(s));
  }
}

}  // namespace

std::vector<uint8_t> WriteWave(const std::vector<int16_t>& samples, int rate, int channels, int bits) {
  const uint32_t dataBytes = uint32_t(samples.size()) * uint32_t(bits / 8);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes, so it is 8 less than the 44 byte header plus
  // data. 100 mono 16-bit samples give 236.
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // The format chunk has a 16 byte body, and the format tag 1 after it means plain PCM.
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, uint16_t(channels));
  Put32(out, uint32_t(rate));
  // Bytes per second, then bytes per frame: 44100 Hz stereo at 16 bits gives 176400 and 4.
  Put32(out, uint32_t(rate * channels * bits / 8));
  Put16(out, uint16_t(channels * bits / 8));
  Put16(out, uint16_t(bits));
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  PutPcm(out, samples, bits);
  return out;
}

std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int rate, int channels, float quality) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // Only info exists at this point, so it is all there is to release on failure.
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x45465346);  // a fixed serial keeps the output reproducible
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  // The three Vorbis headers must lead the stream in this order. Flushing them out below makes the
  // audio begin on a fresh page, as Ogg Vorbis requires.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  // The page only points into memory held by the stream, so its bytes are copied before the next
  // call on that stream.
  auto appendPage = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&stream, &page) != 0) appendPage();
  const size_t frames = samples.size() / size_t(channels);
  size_t at = 0;
  bool ended = false;
  while (!ended) {
    // 2500 frames go in as 1024, 1024, 452 and then 0. The empty round tells the encoder that the
    // input is over, which makes it release its last blocks and mark the end of the stream.
    const size_t count = std::min<size_t>(1024, frames - at);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = float(samples[(at + i) * size_t(channels) + size_t(c)]) / 32768.0f;
      vorbis_analysis_wrote(&dsp, int(count));
      at += count;
    }
    // One chunk may yield no block or several, so blocks, packets and pages are each drained
    // before more samples go in.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          appendPage();
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    // Ends the loop after the empty round even if no finished page carried the end mark; the flush
    // below collects what is left.
    if (count == 0) ended = true;
  }
  while (ogg_stream_flush(&stream, &page) != 0) appendPage();
  // Released in reverse order of setup, with info last because the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& samples, int rate, int channels, int kbps) {
  std::vector<uint8_t> out;
  lame_global_flags* lame = lame_init();
  if (lame == nullptr) return out;
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, kbps);
  // With the tag on, LAME would put an extra frame first that has to be filled in after encoding,
  // and nothing here does that.
  lame_set_bWriteVbrTag(lame, 0);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return out;
  }
  const size_t frames = samples.size() / size_t(channels);
  // Holds all channels despite its name. The copy is needed because LAME's interleaved call takes
  // a pointer to non-const samples.
  std::vector<int16_t> mono(samples.begin(), samples.end());
  // LAME's worst case is 1.25 bytes per frame plus 7200, and the rest is spare room. 1000 frames
  // give 24834 bytes.
  std::vector<unsigned char> buffer(frames * 5 / 4 + 7200 + 16384);
  int written = 0;
  if (channels == 1)
    written =
        lame_encode_buffer(lame, mono.data(), mono.data(), int(frames), buffer.data(), int(buffer.size()));
  else
    written =
        lame_encode_buffer_interleaved(lame, mono.data(), int(frames), buffer.data(), int(buffer.size()));
  // The flush may reuse the buffer because the first bytes are already copied out. A negative
  // result from either call empties the output below, so a partial MP3 is not returned.
  if (written >= 0) {
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    written = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (written >= 0) out.insert(out.end(), buffer.begin(), buffer.begin() + written);
  }
  if (written < 0) out.clear();
  lame_close(lame);
  return out;
}

std::vector<uint8_t> WriteBank(const std::vector<BankRecord>& records) {
  std::vector<uint8_t> out = {'E', 'F', 'S', 'B'};
  Put32(out, uint32_t(records.size()));
  for (const BankRecord& record : records) {
    Put32(out, uint32_t(record.name.size()));
    out.insert(out.end(), record.name.begin(), record.name.end());
    Put32(out, uint32_t(record.rate));
    Put16(out, uint16_t(record.channels));
    Put16(out, uint16_t(record.bits));
    // The byte count follows from bits just as PutPcm writes the samples, so the two agree only
    // for 8 and 16.
    Put32(out, uint32_t(record.samples.size()) * uint32_t(record.bits / 8));
    PutPcm(out, record.samples, record.bits);
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first in the expression, so the file is closed even after a short write. Its
  // result counts because buffered bytes may fail to reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

}  // namespace Synth
