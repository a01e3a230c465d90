/*
 * Turns a WAVE file or program resource into a format record and a bounded stream of sample bytes,
 * using one mmio handle for both sources. Open finds the source, parses the "fmt " chunk and then
 * calls Rewind, which locates the "data" chunk and sets how many bytes may be read. Read copies
 * from there and counts m_left down, so a sound can be played again after another Rewind. A
 * failing step leaves a reason in m_refusal and Open closes everything again.
 */
#include "engine/sound/dx8/CSndWaveFile.h"

#include <cstring>

#include "platform/win32/WinResource.h"
#include "platform/win32/WinWave.h"

CSndWaveFile::~CSndWaveFile() { Close(); }

// Leaves m_refusal alone, because Open calls this on failure and the caller still needs the reason
// afterwards. The handle is closed before m_resource is cleared, since a memory file reads
// straight from that vector.
void CSndWaveFile::Close() {
  if (m_file != nullptr) mmioClose(m_file, 0);
  m_file = nullptr;
  m_format.clear();
  m_resource.clear();
  m_dataSize = m_left = 0;
  m_frameBytes = 0;
}

bool CSndWaveFile::Open(const std::string& path) {
  Close();
  m_refusal.clear();
  m_file = mmioOpen(path.c_str(), nullptr, MMIO_ALLOCBUF);
  if (m_file == nullptr) {
    Win32::Resource resource;
    if ((Win32::FindResource("WAVE", path, &resource) || Win32::FindResource("WAV", path, &resource)) &&
        resource.size > 0 && resource.size <= 0x7FFFFFFFu) {
      // The handle opened on this copy points into m_resource, so the vector must not be resized
      // or cleared while m_file is open.
      m_resource.assign(resource.data, resource.data + resource.size);
      MMIOINFO info{};
      info.fccIOProc = FOURCC_MEM;
      info.pchBuffer = reinterpret_cast<char*>(m_resource.data());
      info.cchBuffer = LONG(m_resource.size());
      m_file = mmioOpen(nullptr, &info, MMIO_ALLOCBUF);
    }
  }
  if (m_file == nullptr) {
    m_refusal = "no such file or resource";
    return false;
  }
  if (!ReadFormat() || !Rewind()) {
    // Several checks return false without giving a reason, such as a short read; they end up with
    // this general one.
    if (m_refusal.empty()) m_refusal = "its chunks are damaged";
    Close();
    return false;
  }
  return true;
}

bool CSndWaveFile::ReadFormat() {
  if (mmioDescend(m_file, &m_riff, nullptr, 0) != MMSYSERR_NOERROR || m_riff.ckid != FOURCC_RIFF ||
      m_riff.fccType != mmioFOURCC('W', 'A', 'V', 'E')) {
    m_refusal = "not a RIFF WAVE file";
    return false;
  }
  MMCKINFO chunk{};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(m_file, &chunk, &m_riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
    m_refusal = "it has no format chunk";
    return false;
  }
  if (chunk.cksize < 16) {
    m_refusal = "its format chunk has " + std::to_string(chunk.cksize) + " bytes, fewer than 16";
    return false;
  }
  uint8_t head[18] = {};
  if (mmioRead(m_file, reinterpret_cast<char*>(head), 16) != 16) return false;
  const uint16_t tag = uint16_t(head[0] | (head[1] << 8));
  uint16_t extra = 0;
  if (tag != WAVE_FORMAT_PCM) {
    // The extra size and its bytes must lie inside the chunk.
    if (chunk.cksize < 18 || mmioRead(m_file, reinterpret_cast<char*>(head + 16), 2) != 2) return false;
    extra = uint16_t(head[16] | (head[17] << 8));
    if (uint32_t(extra) > chunk.cksize - 18) return false;
  }
  // The record is built with its extra-size field present even for PCM, whose chunk may stop after
  // 16 bytes. PCM gives 16 + 2 = 18 bytes with a size of 0; another tag with 22 extra bytes gives
  // 40.
  m_format.assign(head, head + 16);
  m_format.resize(18 + size_t(extra), 0);
  std::memcpy(m_format.data() + 16, &extra, 2);
  if (extra > 0 && mmioRead(m_file, reinterpret_cast<char*>(m_format.data() + 18), extra) != LONG(extra)) {
    m_format.clear();
    return false;
  }
  // The formats every WAVE reader here takes; sizes are divided by the rates, so none may be 0.
  Win32::Wave::Format accepted;
  if (!Win32::Wave::ReadFormat(m_format.data(), m_format.size(), &accepted, &m_refusal) ||
      GetFormat()->nAvgBytesPerSec == 0 || mmioAscend(m_file, &chunk, 0) != MMSYSERR_NOERROR) {
    if (m_refusal.empty()) m_refusal = "it claims 0 bytes a second";
    m_format.clear();
    return false;
  }
  m_frameBytes = accepted.frameBytes;
  return true;
}

bool CSndWaveFile::Rewind() {
  if (m_file == nullptr) return false;
  // The RIFF data offset points at the form type, so 4 more bytes skip "WAVE" and the search
  // starts at the first inner chunk. The seek is absolute, which lets Rewind work from any read
  // position.
  if (mmioSeek(m_file, LONG(m_riff.dwDataOffset + 4), SEEK_SET) < 0) return false;
  m_data = MMCKINFO{};
  m_data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(m_file, &m_data, &m_riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
    m_refusal = "it has no \"data\" chunk";
    return false;
  }
  const LONG end = mmioSeek(m_file, 0, SEEK_END);
  if (end < 0 || mmioSeek(m_file, LONG(m_data.dwDataOffset), SEEK_SET) < 0) return false;
  // Counts the bytes that really follow the chunk header, in case the header claims more. With
  // data at offset 44 in a file of 544 bytes, present is 500 even if cksize says 1000. An offset
  // at or past the end gives 0 instead of wrapping.
  const uint32_t present = uint32_t(end) > m_data.dwDataOffset ? uint32_t(end) - m_data.dwDataOffset : 0;
  m_dataSize = Win32::Wave::DataBytes(m_data.cksize, present, m_frameBytes);
  m_left = m_dataSize;
  return true;
}

bool CSndWaveFile::Read(uint32_t size, uint8_t* buffer, uint32_t* read) {
  if (read != nullptr) *read = 0;
  if (m_file == nullptr || (buffer == nullptr && size > 0)) return false;
  // A request past the end is shortened, not refused: asking for 4096 with 1000 left copies 1000,
  // and the next call succeeds with 0.
  const uint32_t count = size < m_left ? size : m_left;
  MMIOINFO info{};
  if (mmioGetInfo(m_file, &info, 0) != MMSYSERR_NOERROR) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Bytes are taken directly from the mmio buffer, which has to be refilled when used up. A
    // refill that brings nothing means the file ended early; the call then fails with read still
    // 0, though part of the buffer may have been written.
    if (info.pchNext == info.pchEndRead) {
      if (mmioAdvance(m_file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)
        return false;
    }
    buffer[i] = uint8_t(*info.pchNext++);
  }
  // Hands the advanced pointer back to mmio; without it the next Read would start at the old
  // position.
  if (mmioSetInfo(m_file, &info, 0) != MMSYSERR_NOERROR) return false;
  m_left -= count;
  if (read != nullptr) *read = count;
  return true;
}
