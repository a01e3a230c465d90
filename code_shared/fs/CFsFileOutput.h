// The output stream into a loose file, created or truncated at construction.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/fs/CFsFile.h"

class CFsFileOutput : public CBaseStreamOutSeekable, public CFsFile {
 public:
  explicit CFsFileOutput(const std::string& path);
  ~CFsFileOutput() override = default;

  void Write(const void* buffer, uint32_t size) override;
  // Reverses 2, 4 or 8 bytes when the swap flag is set.
  void WriteSwapped(const void* value, uint32_t size) override;
  void Skip(uint32_t count) override;
  void Seek(uint32_t position) override;
  uint32_t Tell() const override;

  void SetSwap(bool swap) { m_swap = swap; }
  bool IsOpen() const { return m_file != nullptr; }
  // True once the file could not be created or a write did not complete; lets a caller that must not
  // lose data (a savegame) notice.
  bool HasFailed() const { return m_failed; }

 private:
  bool m_swap = false;
  bool m_failed = false;
};
