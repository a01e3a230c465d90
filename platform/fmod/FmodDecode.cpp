/*
 * Turns sound files held in memory into interleaved 16-bit samples, either whole or piece by piece
 * through a sliding window. Both ways pick a decoder from the leading bytes; the whole-file
 * decoders fill a local result first, so the caller's Pcm changes only on success. A stream's Open
 * checks the format and calls Start with the length, after which Frame moves the window by calling
 * the subclass's SeekTo and Decode. Streams read from the caller's bytes without copying them, so
 * those bytes must outlive the stream. Lengths are held to kMaxFrames on both paths.
 */
#include "platform/fmod/FmodDecode.h"

#include "platform/fmod/FmodStream.h"
#include "platform/win32/WinWave.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <sys/types.h>

#include <algorithm>
#include <cstring>

namespace FmodDecode {
namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 01 02 00 00
// gives 513. The caller must have checked that four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Later code relies on this check: a channel count of 1 or 2 and a depth of 8 or 16 keep frame
// sizes above zero, so divisions by them are sound.
bool ValidFormat(int rate, int channels, int bits) {
  return rate > 0 && rate <= 384000 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16);
}

// Converts raw PCM bytes (already bounded by the caller) into 16-bit samples.
void ConvertPcm(const uint8_t* bytes, uint32_t byteCount, int bits, std::vector<int16_t>* out) {
  // 8-bit samples are unsigned with silence at 128, so they are centred before scaling: 0 becomes
  // -32768, 128 becomes 0 and 255 becomes 32512.
  if (bits == 8) {
    out->resize(byteCount);
    for (uint32_t i = 0; i < byteCount; ++i) (*out)[i] = int16_t((int(bytes[i]) - 128) << 8);
  } else {
    out->resize(byteCount / 2);
    for (uint32_t i = 0; i < byteCount / 2; ++i) (*out)[i] = int16_t(ReadU16(bytes + 2 * i));
  }
}

enum class Kind { kNone, kWave, kOgg, kMp3 };

// The decoder is picked by the leading bytes.
Kind Detect(const uint8_t* data, size_t size) {
  // Four bytes are the longest signature compared below, so shorter input is refused before memcmp
  // can read past it.
  if (data == nullptr || size < 4) return Kind::kNone;
  if (std::memcmp(data, "RIFF", 4) == 0) return Kind::kWave;
  if (std::memcmp(data, "OggS", 4) == 0) return Kind::kOgg;
  const bool id3 = std::memcmp(data, "ID3", 3) == 0;
  // An MPEG frame opens with eleven set bits: a full 0xFF and the top three bits of the next byte.
  // 0xFF 0xFB passes, since 0xFB & 0xE0 is 0xE0.
  const bool frameSync = data[0] == 0xFF && (data[1] & 0xE0) == 0xE0;
  return id3 || frameSync ? Kind::kMp3 : Kind::kNone;
}

// The WAVE rules are the ones every reader of the format here shares. 8-bit files keep their depth; every
// other depth is converted to 16-bit.
bool FindWaveData(const uint8_t* data, size_t size, Pcm* format, Win32::Wave::Layout* layout,
                  std::string* why) {
  if (!Win32::Wave::ReadLayout(data, size, layout, why)) return false;
  // Rounds down to whole frames and applies the cap, then writes the trimmed size back so that
  // callers stay inside it. With 4-byte frames, 1001 data bytes become 250 frames and 1000 bytes.
  const uint32_t frames = std::min(layout->dataBytes / layout->format.frameBytes, kMaxFrames);
  layout->dataBytes = frames * layout->format.frameBytes;
  format->type = FMOD_SOUND_TYPE_WAV;
  format->rate = int(layout->format.rate);
  format->channels = layout->format.channels;
  format->bits = layout->format.bits == 8 ? 8 : 16;
  return true;
}

}  // namespace

bool DecodeWave(const uint8_t* data, size_t size, Pcm* out, std::string* why) {
  // The format is gathered in a local, so a refused file leaves the caller's Pcm as it was.
  Pcm format;
  Win32::Wave::Layout layout;
  if (!FindWaveData(data, size, &format, &layout, why)) return false;
  *out = format;
  // Samples, not frames: 1000 bytes of 4-byte stereo frames give 250 * 2 = 500. The byte count was
  // already trimmed to whole frames by FindWaveData.
  const size_t samples = layout.dataBytes / layout.format.frameBytes * size_t(layout.format.channels);
  out->samples.resize(samples);
  Win32::Wave::ConvertTo16(data + layout.dataOffset, samples, layout.format.sample, out->samples.data());
  return true;
}

namespace {

// A quiet decoder that gives 16-bit mono or stereo at any rate it knows.
mpg123_handle* NewMp3Handle() {
  // A function-local static runs the library's set-up once, before the first handle is made, even
  // if two threads arrive together.
  static const bool initialised = [] {
    mpg123_init();
    return true;
  }();
  (void)initialised;
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (handle == nullptr) return nullptr;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clears the accepted formats so that the loop below leaves signed 16-bit as the one encoding.
  // The decoders copy the output bytes straight into int16_t and depend on that.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  return handle;
}

}  // namespace

// Feeds the whole image to the decoder at once, then pulls blocks until it reports the end, asks
// for more input or the frame cap is reached. The handle is freed on a single path after the loop,
// whatever the outcome.
bool DecodeMp3(const uint8_t* data, size_t size, Pcm* out) {
  mpg123_handle* handle = NewMp3Handle();
  if (handle == nullptr) return false;
  bool ok = mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, data, size) == MPG123_OK;
  long rate = 0;
  int channels = 0, encoding = 0;
  std::vector<int16_t> samples;
  unsigned char buffer[16384];
  while (ok) {
    size_t done = 0;
    const int result = mpg123_read(handle, buffer, sizeof(buffer), &done);
    // The format is announced ahead of the samples it describes. The first announcement sets
    // channels and rate; one that comes after samples have been collected refuses the file, as a
    // Pcm has room for one format.
    if (result == MPG123_NEW_FORMAT) {
      mpg123_getformat(handle, &rate, &channels, &encoding);
      if (!samples.empty() || !ValidFormat(int(rate), channels, 16)) ok = false;  // no format changes midway
      continue;
    }
    // Samples without a known channel count could not be split into frames.
    if (channels == 0 && done > 0) ok = false;
    if (!ok) break;
    // The room left under the cap, in samples: for stereo the limit is 28,800,000 * 2 =
    // 57,600,000. A longer sound is cut there and still succeeds.
    const size_t room = size_t(kMaxFrames) * size_t(channels > 0 ? channels : 1) - samples.size();
    const size_t count = std::min(done / 2, room);
    const size_t base = samples.size();
    samples.resize(base + count);
    if (count > 0) std::memcpy(samples.data() + base, buffer, count * 2);
    // Tested after the copy, because the last block can arrive together with the end status.
    // Nothing more will be fed, so a request for more input also means the end.
    if (result == MPG123_NEED_MORE || result == MPG123_DONE || count < done / 2) break;
    if (result != MPG123_OK) ok = false;
  }
  mpg123_delete(handle);
  if (!ok || channels == 0 || samples.size() < size_t(channels)) return false;
  out->type = FMOD_SOUND_TYPE_MPEG;
  out->rate = int(rate);
  out->channels = channels;
  out->bits = 16;
  // Drops a trailing half frame, so the sample count divides evenly by the channel count.
  samples.resize(samples.size() - samples.size() % size_t(channels));
  out->samples = std::move(samples);
  return true;
}

namespace {

// A read position over borrowed bytes. It must stay within 0 to size, as OggRead subtracts it from
// size without a further check.
struct OggMemory {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// Follows the fread contract: whole items are copied and their number is returned, not the bytes.
// With 10 bytes left and an item size of 4, it copies 8 bytes and returns 2.
size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
  auto* memory = static_cast<OggMemory*>(source);
  // Guards the division below.
  if (size == 0) return 0;
  const size_t items = std::min(count, (memory->size - memory->at) / size);
  std::memcpy(buffer, memory->data + memory->at, items * size);
  memory->at += items * size;
  return items;
}

// Follows fseek: 0 for success, -1 for a target outside the data, in which case the position stays
// put. A target equal to the size is allowed, since vorbisfile seeks to the end to learn the
// length.
int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* memory = static_cast<OggMemory*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? ogg_int64_t(memory->at)
                                          : ogg_int64_t(memory->size);
  const ogg_int64_t target = base + offset;
  if (target < 0 || target > ogg_int64_t(memory->size)) return -1;
  memory->at = size_t(target);
  return 0;
}

long OggTell(void* source) { return long(static_cast<OggMemory*>(source)->at); }

}  // namespace

bool DecodeOgg(const uint8_t* data, size_t size, Pcm* out) {
  OggMemory memory{data, size, 0};
  // There is no close callback because the bytes belong to the caller; ov_clear then frees just
  // the decoder's own state.
  ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return false;
  const vorbis_info* info = ov_info(&file, -1);
  // Chained files are refused, as a later link could bring another rate or channel count.
  bool ok = info != nullptr && ValidFormat(int(info->rate), info->channels, 16) && ov_streams(&file) == 1;
  const int channels = ok ? info->channels : 0;
  const int rate = ok ? int(info->rate) : 0;
  std::vector<int16_t> samples;
  char buffer[16384];
  while (ok) {
    int section = 0;
    // Asks for little-endian, 2-byte, signed samples, which is the layout copied into the vector
    // below.
    const long got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &section);
    if (got == 0) break;
    // A negative result reports damage or a gap in the data, and the whole sound is refused
    // instead of being returned with a hole.
    if (got < 0) {
      ok = false;
      break;
    }
    const size_t room = size_t(kMaxFrames) * size_t(channels) - samples.size();
    const size_t count = std::min(size_t(got) / 2, room);
    const size_t base = samples.size();
    samples.resize(base + count);
    if (count > 0) std::memcpy(samples.data() + base, buffer, count * 2);
    if (count < size_t(got) / 2) break;
  }
  // Runs on success and failure alike. The rate and channel count were copied earlier because info
  // points into state that this call frees.
  ov_clear(&file);
  if (!ok || samples.size() < size_t(channels)) return false;
  out->type = FMOD_SOUND_TYPE_OGGVORBIS;
  out->rate = rate;
  out->channels = channels;
  out->bits = 16;
  samples.resize(samples.size() - samples.size() % size_t(channels));
  out->samples = std::move(samples);
  return true;
}

// The reason for a refused WAVE is dropped here; a caller who wants it calls DecodeWave itself.
bool Decode(const uint8_t* data, size_t size, Pcm* out) {
  switch (Detect(data, size)) {
    case Kind::kWave:
      return DecodeWave(data, size, out, nullptr);
    case Kind::kOgg:
      return DecodeOgg(data, size, out);
    case Kind::kMp3:
      return DecodeMp3(data, size, out);
    default:
      return false;
  }
}

// Asking for 8 bytes covers both the signature and the count, so DecodeBank can read the count and
// subtract 8 from the size.
bool IsBank(const uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, "EFSB", 4) == 0; }

// Walks the records with one offset that stays at or below size, so size - at cannot wrap. One bad
// record refuses the whole bank, and the caller's list is replaced only once the last record has
// passed.
bool DecodeBank(const uint8_t* data, size_t size, std::vector<BankEntry>* out) {
  if (!IsBank(data, size)) return false;
  const uint32_t count = ReadU32(data + 4);
  constexpr size_t kRecordHead = 4 + 4 + 2 + 2 + 4;  // the fixed fields of a record
  // Bounds the count by what the bytes could hold before reserving memory for it. A 40-byte image
  // has room for (40 - 8) / 16 = 2 records, so a count of 3 is refused.
  if (count > (size - 8) / kRecordHead) return false;
  std::vector<BankEntry> entries;
  entries.reserve(count);
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 4) return false;
    const uint32_t nameLength = ReadU32(data + at);
    at += 4;
    // Checks the name and the 12 bytes of fixed fields behind it in one step, so the reads up to
    // the PCM data need no further test.
    if (nameLength > 255 || size - at < size_t(nameLength) + 12) return false;
    BankEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const uint32_t rate = ReadU32(data + at);
    const int channels = ReadU16(data + at + 4);
    const int bits = ReadU16(data + at + 6);
    const uint32_t bytes = ReadU32(data + at + 8);
    at += 12;
    // The rate is compared while still unsigned, so the cast to int cannot change its value.
    if (rate > 384000u || !ValidFormat(int(rate), channels, bits) || bytes > size - at) return false;
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes. ValidFormat has ruled out zero, so the next line
    // can divide. A record with no PCM bytes passes and yields an empty sound.
    const uint32_t frameBytes = uint32_t(channels * bits / 8);
    if (bytes % frameBytes != 0 || bytes / frameBytes > kMaxFrames) return false;
    entry.pcm.type = FMOD_SOUND_TYPE_BANK;
    entry.pcm.rate = int(rate);
    entry.pcm.channels = channels;
    entry.pcm.bits = bits;
    ConvertPcm(data + at, bytes, bits, &entry.pcm.samples);
    at += bytes;
    entries.push_back(std::move(entry));
  }
  *out = std::move(entries);
  return true;
}

// ---- streams ----------------------------------------------------------------------------------------------

void Stream::Start(uint64_t frames, int channels) {
  // Sets the length that Frame checks against, so a subclass must call this in Open before asking
  // for a frame.
  m_frames = std::min<uint64_t>(frames, kMaxFrames);
  m_channels = channels;
}

// Returns a pointer into the window, good until a later call moves the window, or null at the end
// of the sound. A frame inside the window is served directly, one just past it decodes onward, and
// anything else seeks.
const int16_t* Stream::Frame(uint64_t frame) {
  if (frame >= m_frames) return nullptr;
  const uint64_t end = m_start + m_count;
  const size_t width = size_t(m_channels);
  if (frame >= m_start && frame < end) return m_window.data() + size_t(frame - m_start) * width;
  // Decoding onward works only if the decoder stands exactly at the window's end, and one block of
  // kWindow frames must reach the wanted frame; that is why the distance is limited.
  if (frame >= end && frame < end + kWindow && m_next == end && m_count > 0) {
    // Forward: the window's last frame stays, as interpolation reads it after its successor.
    std::copy(m_window.end() - long(width), m_window.end(), m_window.begin());
    // If the window held frames 0 to 99, frame 99 now sits at its front, m_start is 99 and
    // decoding goes on with frame 100.
    m_start = end - 1;
    m_count = 1;
  } else {
    if (!SeekTo(frame)) {
      m_frames = 0;  // a stream that cannot seek plays no further
      return nullptr;
    }
    m_start = m_next = frame;
    m_count = 0;
  }
  // Makes room for the kept frame plus a full block; the second resize trims this to what was
  // really decoded.
  m_window.resize(size_t(kWindow + 1) * width);
  const uint32_t got = Decode(m_window.data() + size_t(m_count) * width, kWindow);
  m_count += got;
  m_next += got;
  m_window.resize(size_t(m_count) * width);
  if (got < kWindow) m_frames = std::min(m_frames, m_next);  // the decoder ran out: the end is here
  return frame < m_start + m_count ? m_window.data() + size_t(frame - m_start) * width : nullptr;
}

// Copies across window moves and returns the number of frames delivered, which falls short of the
// request when the sound ends.
uint32_t Stream::Read(uint64_t frame, int16_t* out, uint32_t frames) {
  uint32_t done = 0;
  const size_t width = size_t(m_channels);
  while (done < frames) {
    const int16_t* at = Frame(frame + done);
    if (at == nullptr) break;
    // The rest of the window in one copy.
    const uint64_t inWindow = m_start + m_count - (frame + done);
    // With frames 0 to 99 in the window, a read of 30 frames at 90 copies 10 here; the next round
    // moves the window and copies the other 20.
    const uint32_t run = uint32_t(std::min<uint64_t>(inWindow, frames - done));
    std::memcpy(out + size_t(done) * width, at, size_t(run) * width * 2);
    done += run;
  }
  return done;
}

namespace {

// Needs no decoder state beyond a frame number, as a PCM frame's place follows from its index. It
// points into the caller's bytes and does not own them.
class WaveStream : public Stream {
 public:
  bool Open(const uint8_t* data, size_t size, Pcm* format) {
    Win32::Wave::Layout layout;
    if (!FindWaveData(data, size, format, &layout, nullptr)) return false;
    m_data = data;
    m_offset = layout.dataOffset;
    m_frameBytes = layout.format.frameBytes;
    m_sample = layout.format.sample;
    Start(layout.dataBytes / m_frameBytes, format->channels);
    return Frames() > 0;
  }

 protected:
  bool SeekTo(uint64_t frame) override {
    m_at = frame;
    return true;
  }
  uint32_t Decode(int16_t* out, uint32_t frames) override {
    // Stops at the end of the sound, which also keeps the byte address within the data range that
    // FindWaveData trimmed.
    const uint64_t left = Frames() > m_at ? Frames() - m_at : 0;
    const uint32_t count = uint32_t(std::min<uint64_t>(frames, left));
    const uint8_t* bytes = m_data + m_offset + size_t(m_at) * m_frameBytes;
    Win32::Wave::ConvertTo16(bytes, size_t(count) * size_t(Channels()), m_sample, out);
    m_at += count;
    return count;
  }

 private:
  const uint8_t* m_data = nullptr;
  size_t m_offset = 0;
  uint32_t m_frameBytes = 1;
  Win32::Wave::Sample m_sample = Win32::Wave::Sample::kSigned16;
  uint64_t m_at = 0;
};

struct Mp3Memory {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// Works like read(): a short count near the end, then 0.
ssize_t Mp3Read(void* source, void* buffer, size_t count) {
  auto* memory = static_cast<Mp3Memory*>(source);
  const size_t n = std::min(count, memory->size - memory->at);
  std::memcpy(buffer, memory->data + memory->at, n);
  memory->at += n;
  return ssize_t(n);
}

// Unlike OggSeek, this returns the new position, as lseek does.
off_t Mp3Seek(void* source, off_t offset, int whence) {
  auto* memory = static_cast<Mp3Memory*>(source);
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(memory->at) : off_t(memory->size);
  // Limiting the offset to the size in both directions first keeps the addition below from
  // overflowing.
  if (offset > off_t(memory->size) || offset < -off_t(memory->size)) return -1;
  const off_t target = base + offset;
  if (target < 0 || target > off_t(memory->size)) return -1;
  memory->at = size_t(target);
  return target;
}

class Mp3Stream : public Stream {
 public:
  ~Mp3Stream() override {
    // Also cleans up after an Open that failed halfway, since OpenAs then destroys the stream.
    if (m_handle != nullptr) mpg123_delete(m_handle);
  }
  bool Open(const uint8_t* data, size_t size, Pcm* format) {
    m_memory = {data, size, 0};
    m_handle = NewMp3Handle();
    if (m_handle == nullptr) return false;
    // The reader functions must be in place before the handle is opened. The library keeps the
    // address of m_memory, so that record is a member and not a local.
    if (mpg123_replace_reader_handle(m_handle, Mp3Read, Mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(m_handle, &m_memory) != MPG123_OK)
      return false;
    long rate = 0;
    int encoding = 0;
    if (mpg123_getformat(m_handle, &rate, &m_channelCount, &encoding) != MPG123_OK ||
        !ValidFormat(int(rate), m_channelCount, 16))
      return false;
    mpg123_format_none(m_handle);
    mpg123_format(m_handle, rate, m_channelCount, MPG123_ENC_SIGNED_16);  // no format changes midway
    // Walks the whole file once, so that the length below is counted and not estimated from the
    // first frames.
    mpg123_scan(m_handle);
    const off_t length = mpg123_length(m_handle);
    if (length <= 0) return false;
    format->type = FMOD_SOUND_TYPE_MPEG;
    format->rate = int(rate);
    format->channels = m_channelCount;
    format->bits = 16;
    Start(uint64_t(length), m_channelCount);
    // Decodes the first window now, so a file whose header is fine but whose audio is not gets
    // refused at opening. Start has to come first, as Frame consults the length.
    return Frame(0) != nullptr;
  }

 protected:
  bool SeekTo(uint64_t frame) override { return mpg123_seek(m_handle, off_t(frame), SEEK_SET) >= 0; }
  // One read can return less than was asked, hence the loop. A short result makes Stream::Frame
  // treat this point as the end of the sound.
  uint32_t Decode(int16_t* out, uint32_t frames) override {
    uint32_t done = 0;
    const size_t frameBytes = size_t(m_channelCount) * 2;
    while (done < frames) {
      size_t got = 0;
      const int result =
          mpg123_read(m_handle, reinterpret_cast<unsigned char*>(out + size_t(done) * size_t(m_channelCount)),
                      size_t(frames - done) * frameBytes, &got);
      // Counted before the status is looked at, as the last frames can come along with the end
      // status.
      done += uint32_t(got / frameBytes);
      if (result != MPG123_OK || got == 0) break;
    }
    return done;
  }

 private:
  Mp3Memory m_memory{};
  mpg123_handle* m_handle = nullptr;
  int m_channelCount = 0;
};

class OggStream : public Stream {
 public:
  ~OggStream() override {
    // ov_clear may run only on a file that was opened; Open sets the flag right after the library
    // accepts the data.
    if (m_open) ov_clear(&m_file);
  }
  bool Open(const uint8_t* data, size_t size, Pcm* format) {
    m_memory = {data, size, 0};
    ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
    if (ov_open_callbacks(&m_memory, &m_file, nullptr, 0, callbacks) != 0) return false;
    m_open = true;
    const vorbis_info* info = ov_info(&m_file, -1);
    if (info == nullptr || !ValidFormat(int(info->rate), info->channels, 16) || ov_streams(&m_file) != 1)
      return false;
    const ogg_int64_t total = ov_pcm_total(&m_file, -1);
    if (total <= 0) return false;
    format->type = FMOD_SOUND_TYPE_OGGVORBIS;
    format->rate = int(info->rate);
    format->channels = info->channels;
    format->bits = 16;
    Start(uint64_t(total), info->channels);
    return Frame(0) != nullptr;
  }

 protected:
  bool SeekTo(uint64_t frame) override { return ov_pcm_seek(&m_file, ogg_int64_t(frame)) == 0; }
  uint32_t Decode(int16_t* out, uint32_t frames) override {
    const size_t frameBytes = size_t(Channels()) * 2;
    size_t want = size_t(frames) * frameBytes, done = 0;
    char* bytes = reinterpret_cast<char*>(out);
    while (done < want) {
      int section = 0;
      // The request is capped at 1 MiB so that it fits the int parameter; the loop collects the
      // rest.
      const long got =
          ov_read(&m_file, bytes + done, int(std::min<size_t>(want - done, 1 << 20)), 0, 2, 1, &section);
      // Errors and a second logical stream end the sound here, whereas DecodeOgg refuses a file
      // that yields an error.
      if (got <= 0 || section != 0) break;
      done += size_t(got);
    }
    return uint32_t(done / frameBytes);
  }

 private:
  OggMemory m_memory{};
  OggVorbis_File m_file{};
  bool m_open = false;
};

template <class T>
std::unique_ptr<Stream> OpenAs(const uint8_t* data, size_t size, Pcm* format) {
  // If Open fails, the unique_ptr destroys the half-opened stream and its decoder, and the
  // caller's format is left alone.
  auto stream = std::make_unique<T>();
  Pcm found;
  if (!stream->Open(data, size, &found)) return nullptr;
  *format = found;
  return stream;
}

}  // namespace

// Fills in a description of the sound with an empty sample list; the samples themselves come from
// Frame and Read. Null means unknown or unusable data.
std::unique_ptr<Stream> Stream::Open(const uint8_t* data, size_t size, Pcm* format) {
  switch (Detect(data, size)) {
    case Kind::kWave:
      return OpenAs<WaveStream>(data, size, format);
    case Kind::kOgg:
      return OpenAs<OggStream>(data, size, format);
    case Kind::kMp3:
      return OpenAs<Mp3Stream>(data, size, format);
    default:
      return nullptr;
  }
}

}  // namespace FmodDecode
