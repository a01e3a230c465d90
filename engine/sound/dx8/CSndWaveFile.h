// Reads the PCM bytes of a RIFF WAVE file through the multimedia-file calls: from the file, or else from
// a program resource of that name ("WAVE", then "WAV") copied into memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dsound/Mmio.h"

class CSndWaveFile {
 public:
  CSndWaveFile() = default;
  ~CSndWaveFile();
  CSndWaveFile(const CSndWaveFile&) = delete;
  CSndWaveFile& operator=(const CSndWaveFile&) = delete;

  // False when nothing could be opened or the format is not acceptable.
  bool Open(const std::string& path);
  // Back to the start of the "data" chunk.
  bool Rewind();
  // Reads at most the bytes left in the "data" chunk; read gets the bytes copied.
  bool Read(uint32_t size, uint8_t* buffer, uint32_t* read);
  void Close();

  // The format record with its extra bytes; null before a successful Open.
  const WAVEFORMATEX* GetFormat() const {
    return m_format.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  }
  // Bytes of the "data" chunk (cut to what the file holds, in whole frames).
  uint32_t GetSize() const { return m_dataSize; }
  // Why the last Open failed.
  const std::string& GetRefusal() const { return m_refusal; }

 private:
  bool ReadFormat();

  HMMIO m_file = nullptr;
  std::vector<uint8_t> m_format;
  MMCKINFO m_riff{};
  MMCKINFO m_data{};
  uint32_t m_dataSize = 0;
  uint32_t m_left = 0;
  uint32_t m_frameBytes = 0;
  std::vector<uint8_t> m_resource;
  std::string m_refusal;
};
