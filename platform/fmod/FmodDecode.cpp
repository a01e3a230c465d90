#include "platform/fmod/FmodDecode.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace FmodDecode {
namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

bool ValidFormat(int rate, int channels, int bits) {
  return rate > 0 && rate <= 384000 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16);
}

// Converts raw PCM bytes (already bounded by the caller) into 16-bit samples.
void ConvertPcm(const uint8_t* bytes, uint32_t byteCount, int bits, std::vector<int16_t>* out) {
  if (bits == 8) {
    out->resize(byteCount);
    for (uint32_t i = 0; i < byteCount; ++i) (*out)[i] = int16_t((int(bytes[i]) - 128) << 8);
  } else {
    out->resize(byteCount / 2);
    for (uint32_t i = 0; i < byteCount / 2; ++i) (*out)[i] = int16_t(ReadU16(bytes + 2 * i));
  }
}

}  // namespace

bool DecodeWave(const uint8_t* data, size_t size, Pcm* out) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  int channels = 0, rate = 0, bits = 0;
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t* chunk = data + at;
    const uint32_t chunkSize = ReadU32(chunk + 4);
    const size_t left = size - at - 8;
    if (chunkSize > left) return false;  // a chunk that runs past the end: the file is damaged
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return false;
      const uint16_t tag = ReadU16(body);
      channels = ReadU16(body + 2);
      rate = int(ReadU32(body + 4) > 384000u ? 0 : ReadU32(body + 4));
      bits = ReadU16(body + 14);
      if (tag != 1 || !ValidFormat(rate, channels, bits)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      const uint32_t frameBytes = uint32_t(channels * bits / 8);
      const uint32_t frames = std::min(chunkSize / frameBytes, kMaxFrames);
      out->type = FMOD_SOUND_TYPE_WAV;
      out->rate = rate;
      out->channels = channels;
      out->bits = bits;
      ConvertPcm(body, frames * frameBytes, bits, &out->samples);
      return true;
    }
    at += 8 + size_t(chunkSize) + (chunkSize & 1u);
    if (at > size) return false;
  }
  return false;
}

bool DecodeMp3(const uint8_t* data, size_t size, Pcm* out) {
  static const bool initialised = [] {
    mpg123_init();
    return true;
  }();
  (void)initialised;
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return false;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  bool ok = mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, data, size) == MPG123_OK;
  long rate = 0;
  int channels = 0, encoding = 0;
  std::vector<int16_t> samples;
  unsigned char buffer[16384];
  while (ok) {
    size_t done = 0;
    const int result = mpg123_read(handle, buffer, sizeof(buffer), &done);
    if (result == MPG123_NEW_FORMAT) {
      mpg123_getformat(handle, &rate, &channels, &encoding);
      if (!samples.empty() || !ValidFormat(int(rate), channels, 16)) ok = false;  // no format changes midway
      continue;
    }
    if (channels == 0 && done > 0) ok = false;
    if (!ok) break;
    const size_t room = size_t(kMaxFrames) * size_t(channels > 0 ? channels : 1) - samples.size();
    const size_t count = std::min(done / 2, room);
    const size_t base = samples.size();
    samples.resize(base + count);
    if (count > 0) std::memcpy(samples.data() + base, buffer, count * 2);
    if (result == MPG123_NEED_MORE || result == MPG123_DONE || count < done / 2) break;
    if (result != MPG123_OK) ok = false;
  }
  mpg123_delete(handle);
  if (!ok || channels == 0 || samples.size() < size_t(channels)) return false;
  out->type = FMOD_SOUND_TYPE_MPEG;
  out->rate = int(rate);
  out->channels = channels;
  out->bits = 16;
  samples.resize(samples.size() - samples.size() % size_t(channels));
  out->samples = std::move(samples);
  return true;
}

namespace {

struct OggMemory {
  const uint8_t* data;
  size_t size;
  size_t at;
};

size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
  auto* memory = static_cast<OggMemory*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (memory->size - memory->at) / size);
  std::memcpy(buffer, memory->data + memory->at, items * size);
  memory->at += items * size;
  return items;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* memory = static_cast<OggMemory*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(memory->at) : ogg_int64_t(memory->size);
  const ogg_int64_t target = base + offset;
  if (target < 0 || target > ogg_int64_t(memory->size)) return -1;
  memory->at = size_t(target);
  return 0;
}

long OggTell(void* source) { return long(static_cast<OggMemory*>(source)->at); }

}  // namespace

bool DecodeOgg(const uint8_t* data, size_t size, Pcm* out) {
  OggMemory memory{data, size, 0};
  ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return false;
  const vorbis_info* info = ov_info(&file, -1);
  bool ok = info != nullptr && ValidFormat(int(info->rate), info->channels, 16) && ov_streams(&file) == 1;
  const int channels = ok ? info->channels : 0;
  const int rate = ok ? int(info->rate) : 0;
  std::vector<int16_t> samples;
  char buffer[16384];
  while (ok) {
    int section = 0;
    const long got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &section);
    if (got == 0) break;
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

bool Decode(const uint8_t* data, size_t size, Pcm* out) {
  if (data == nullptr || size < 4) return false;
  if (std::memcmp(data, "RIFF", 4) == 0) return DecodeWave(data, size, out);
  if (std::memcmp(data, "OggS", 4) == 0) return DecodeOgg(data, size, out);
  const bool id3 = std::memcmp(data, "ID3", 3) == 0;
  const bool frameSync = data[0] == 0xFF && (data[1] & 0xE0) == 0xE0;
  if (id3 || frameSync) return DecodeMp3(data, size, out);
  return false;
}

bool IsBank(const uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, "EFSB", 4) == 0; }

bool DecodeBank(const uint8_t* data, size_t size, std::vector<BankEntry>* out) {
  if (!IsBank(data, size)) return false;
  const uint32_t count = ReadU32(data + 4);
  constexpr size_t kRecordHead = 4 + 4 + 2 + 2 + 4;  // the fixed fields of a record
  if (count > (size - 8) / kRecordHead) return false;
  std::vector<BankEntry> entries;
  entries.reserve(count);
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 4) return false;
    const uint32_t nameLength = ReadU32(data + at);
    at += 4;
    if (nameLength > 255 || size - at < size_t(nameLength) + 12) return false;
    BankEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const uint32_t rate = ReadU32(data + at);
    const int channels = ReadU16(data + at + 4);
    const int bits = ReadU16(data + at + 6);
    const uint32_t bytes = ReadU32(data + at + 8);
    at += 12;
    if (rate > 384000u || !ValidFormat(int(rate), channels, bits) || bytes > size - at) return false;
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

}  // namespace FmodDecode
