/*
 * Opens a loose file by its full path, measures it by seeking to the end, and keeps the handle,
 * mode and size for the streams built on it.
 */
#include "code_shared/fs/CFsFile.h"

#include "code_shared/base/CBasePath.h"
#include "platform/win32/WinFile.h"

CFsFile::~CFsFile() { Close(); }

void CFsFile::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

bool CFsFile::Open(const std::string& path, uint32_t mode, uint32_t textFlag) {
  // A file still held is closed first, so one object has at most one handle.
  Close();
  m_mode = kClosed;
  const char* modes[2][3] = {{"rb", "wb", "ab"}, {"r", "w", "a"}};
  if (mode > kAppend) return false;
  m_fileName = CBasePath(path).GetFullPath();
  m_file = Win32::OpenFile(m_fileName, modes[textFlag == 1 ? 1 : 0][mode]);
  if (!m_file) {
    m_fileName.clear();
    return false;
  }
  m_size = 0;
  if (fseeko(m_file, 0, SEEK_END) == 0) {
    const off_t end = ftello(m_file);
    m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  // Measuring left the position at the end, which is where appending wants it; the other modes
  // start at the front.
  if (mode != kAppend) fseeko(m_file, 0, SEEK_SET);
  m_mode = mode;
  m_textFlag = textFlag;
  return true;
}

int64_t CFsFile::TellFile() const {
  if (!m_file || std::ferror(m_file)) return -1;
  return ftello(m_file);
}
