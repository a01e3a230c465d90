// The input stream over a data file: a loose file, or an entry of a mounted archive, or a window of
// either (a sub-stream). Reads past the window or failed reads are reported to the file system.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/fs/CFsFile.h"
#include "code_shared/fs/CFsPak.h"

class CFsFileInput : public CBaseStreamInSeekable, public CFsFile {
 public:
  // Opens the loose file of path, else the archive entry. A missing file is reported with code 0 at
  // severity (0 ends the process); the stream then stays closed.
  CFsFileInput(const std::string& path, uint32_t severity);
  ~CFsFileInput() override;

  // Exactly size bytes, or a failure: the stream closes and reports code 2 at its severity.
  bool Read(void* buffer, uint32_t size) override;
  bool IsEnd() const override;
  uint64_t Remaining() const override;
  // A new stream over offset..offset+size counted from the start of the file or entry (not from this
  // stream's window), clamped to the file or entry. Null when this stream is closed. Severity 0.
  CFsFileInput* CreateSubStream(uint32_t offset, uint32_t size) override;
  void Skip(uint32_t count) override;
  void Seek(uint32_t position) override;
  // -1 (as 0xFFFFFFFF) when closed, else the position within the window.
  uint32_t Tell() const override;

  bool IsOpen() const { return m_open; }
  uint32_t GetWindowSize() const { return m_windowSize; }
  const std::string& GetPath() const { return m_path; }
  uint32_t GetSeverity() const { return m_severity; }

 private:
  CFsFileInput() = default;
  int64_t AbsolutePosition() const;
  void Fail();

  bool m_open = false;
  std::string m_path;
  uint32_t m_severity = 0;
  uint64_t m_base = 0;
  uint32_t m_windowSize = 0;
  CFsPak::SEntryReference m_entry;
};
