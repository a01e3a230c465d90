// A loose file opened through the platform layer by its Windows-form name, with the mode and size found
// at open time. The base of the file input and output streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CFsFile {
 public:
  enum EMode : uint32_t { kRead = 0, kWrite = 1, kAppend = 2, kClosed = 3 };

  CFsFile() = default;
  virtual ~CFsFile();
  CFsFile(const CFsFile&) = delete;
  CFsFile& operator=(const CFsFile&) = delete;

  // mode: kRead, kWrite (create or truncate) or kAppend; textFlag 1 opens in text mode.
  bool Open(const std::string& path, uint32_t mode, uint32_t textFlag);
  void Close();
  // -1 when not open or failed, else the current position.
  virtual int64_t TellFile() const;

  const std::string& GetFileName() const { return m_fileName; }
  uint64_t GetFileSize() const { return m_size; }
  uint32_t GetMode() const { return m_mode; }
  uint32_t GetTextFlag() const { return m_textFlag; }

 protected:
  FILE* m_file = nullptr;
  std::string m_fileName;
  uint64_t m_size = 0;
  uint32_t m_mode = kClosed;
  uint32_t m_textFlag = 0;
};
