/*
 * Serves reads from either a loose file or a pak entry behind one window, given by m_base and
 * m_windowSize. The constructor tries the loose file first and the mounted archives second;
 * afterwards m_entry.file tells which source is in use. Positions are kept absolute within the
 * file or entry, and Tell turns them into window positions for the limit checks. A failed read
 * closes the stream through Fail, so later reads return false without a second report.
 */
#include "code_shared/fs/CFsFileInput.h"

#include <algorithm>

#include "code_shared/fs/CFsFileSystem.h"

namespace {
// Stream windows are 32-bit; larger files are refused rather than read wrong.
constexpr uint64_t kMaxWindow = UINT32_MAX;
}  // namespace

CFsFileInput::CFsFileInput(const std::string& path, uint32_t severity) : m_path(path), m_severity(severity) {
  CFsFileSystem& fs = CFsFileSystem::Instance();
  // Journalled before the lookup, so a path that is then found nowhere is listed as well.
  fs.Journal(path);
  if (Open(path, kRead, 0)) {
    if (GetFileSize() > kMaxWindow) {
      Close();
      m_mode = kClosed;
      fs.ReportError(2, severity, path);
      return;
    }
    m_windowSize = static_cast<uint32_t>(GetFileSize());
    m_open = true;
    return;
  }
  m_fileName.clear();
  CFsPak* pak = nullptr;
  if (CFsPak::CFile* entry = fs.FindPakEntry(path, &pak)) {
    if (entry->GetSize() > kMaxWindow) {
      fs.ReportError(2, severity, path);
      return;
    }
    entry->AddRef();
    m_entry.file = entry;
    m_entry.position = 0;
    m_windowSize = static_cast<uint32_t>(entry->GetSize());
    m_open = true;
    return;
  }
  fs.ReportError(0, severity, path);
}

CFsFileInput::~CFsFileInput() {
  if (m_entry.file) m_entry.file->Release();
}

int64_t CFsFileInput::AbsolutePosition() const {
  if (!m_open) return -1;
  if (m_entry.file) return static_cast<int64_t>(m_entry.position);
  return TellFile();
}

uint32_t CFsFileInput::Tell() const {
  const int64_t at = AbsolutePosition();
  // A closed stream yields the largest value, which makes IsEnd true whatever the window size.
  if (at < 0) return UINT32_MAX;
  return static_cast<uint32_t>(static_cast<uint64_t>(at) - m_base);
}

void CFsFileInput::Fail() {
  m_open = false;
  m_failed = true;
  CFsFileSystem::Instance().ReportError(2, m_severity, m_path);
}

bool CFsFileInput::Read(void* buffer, uint32_t size) {
  if (!m_open) {
    m_failed = true;
    return false;
  }
  // The sum is taken in 64 bits so that a large size cannot wrap. In a window of 100 bytes at
  // position 90, a read of 10 passes and one of 11 fails without touching the source.
  if (static_cast<uint64_t>(Tell()) + size <= m_windowSize) {
    if (size == 0) return true;
    if (m_entry.file) {
      // A short count means the archive ended early: the bytes asked for are not all there.
      if (m_entry.file->GetPak()->ReadEntry(m_entry, buffer, size) == static_cast<int64_t>(size)) return true;
    } else if (std::fread(buffer, 1, size, m_file) == size) {
      return true;
    }
  }
  Fail();
  return false;
}

bool CFsFileInput::IsEnd() const { return Tell() >= m_windowSize; }

uint64_t CFsFileInput::Remaining() const {
  if (!m_open) return 0;
  const uint32_t at = Tell();
  return at >= m_windowSize ? 0 : m_windowSize - at;
}

void CFsFileInput::Seek(uint32_t position) {
  if (!m_open) return;
  const uint64_t target = m_base + position;
  if (m_entry.file) {
    // The limit is the end of the whole entry, not of the window, so a sub-stream can stand past
    // its window; Read then fails.
    m_entry.position = std::min(target, m_entry.file->GetSize());
  } else {
    fseeko(m_file, static_cast<off_t>(target), SEEK_SET);
  }
}

void CFsFileInput::Skip(uint32_t count) {
  if (!m_open) return;
  if (m_entry.file) {
    m_entry.position = std::min(m_entry.position + count, m_entry.file->GetSize());
  } else {
    fseeko(m_file, count, SEEK_CUR);
  }
}

CFsFileInput* CFsFileInput::CreateSubStream(uint32_t offset, uint32_t size) {
  if (!m_open) return nullptr;
  auto* sub = new CFsFileInput();
  const uint64_t total = m_entry.file ? m_entry.file->GetSize() : GetFileSize();
  // Offsets and sizes come from data: keep the window inside the file or entry.
  const uint64_t base = std::min<uint64_t>(offset, total);
  // For an entry of 1000 bytes, offset 900 and size 200 give base 900 and a window of 100; an
  // offset past 1000 gives an empty window at the end.
  sub->m_base = base;
  sub->m_windowSize = static_cast<uint32_t>(std::min<uint64_t>(size, total - base));
  sub->m_severity = 0;
  // Parent and sub-stream move independently: an entry is shared but each stream has its own
  // position, while a loose file is opened a second time.
  if (m_entry.file) {
    m_entry.file->AddRef();
    sub->m_entry.file = m_entry.file;
    sub->m_entry.position = base;
  } else {
    if (!sub->Open(m_fileName, m_mode, m_textFlag)) {
      delete sub;
      return nullptr;
    }
    fseeko(sub->m_file, static_cast<off_t>(base), SEEK_SET);
  }
  sub->m_open = true;
  return sub;
}
