/*
 * Resolves paths to loose files or archive entries and holds the shared state for that: the mount
 * list, the journal and the error callback. Input streams call FindPakEntry when no loose file
 * opens, and ReportError when something fails. m_lock guards the mount list and the journal file,
 * while the instance pointer has a lock of its own. Archives are held as plain pointers and are
 * not deleted here, so one must be unmounted before it is destroyed.
 */
#include "code_shared/fs/CFsFileSystem.h"

#include <algorithm>
#include <memory>

#include "code_shared/base/CBasePath.h"
#include "code_shared/base/CBaseString.h"
#include "code_shared/fs/CFsFileInput.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"

CFsFileSystem* CFsFileSystem::s_instance = nullptr;

namespace {
// A function-local static is built on first use, so the lock exists even if Instance is called
// while other static objects are still being initialised.
CBaseCriticalSection& InstanceLock() {
  static CBaseCriticalSection lock;
  return lock;
}
}  // namespace

CFsFileSystem& CFsFileSystem::Instance() {
  CBaseScopedLock guard(InstanceLock());
  if (!s_instance) s_instance = new CFsFileSystem();
  return *s_instance;
}

void CFsFileSystem::DestroyInstance() {
  CBaseScopedLock guard(InstanceLock());
  if (s_instance == this) s_instance = nullptr;
  // The guard holds the static lock rather than a member, so it can still be released after the
  // object is gone.
  delete this;
}

CFsFileSystem::~CFsFileSystem() {
  if (m_journalFile) std::fclose(m_journalFile);
}

std::string CFsFileSystem::GetCommonDocumentsPath() { return Win32::GetCommonDocumentsPath(); }

bool CFsFileSystem::FileExists(const std::string& path, bool looseOnly) {
  if (Win32::FileExists(CBasePath(path).GetFullPath())) return true;
  if (looseOnly) return false;
  CFsPak* pak = nullptr;
  return FindPakEntry(path, &pak) != nullptr;
}

uint64_t CFsFileSystem::GetFileSize(const std::string& path) {
  if (FILE* f = Win32::OpenFile(CBasePath(path).GetFullPath(), "rb")) {
    uint64_t size = 0;
    if (fseeko(f, 0, SEEK_END) == 0) {
      const off_t end = ftello(f);
      size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::fclose(f);
    return size;
  }
  CFsPak* pak = nullptr;
  if (CFsPak::CFile* entry = FindPakEntry(path, &pak)) return entry->GetSize();
  ReportError(5, 0, path);
  // Reached when a registered callback returns; the caller then sees the same 0 as for an empty
  // file.
  return 0;
}

bool CFsFileSystem::DeleteFile(const std::string& path) {
  CBaseScopedLock guard(m_lock);
  const std::string name = CBasePath(path).GetFullPath();
  if (!m_mounted.empty()) {
    const std::string documents = Win32::GetCommonDocumentsPath();
    const std::string mapped = Win32::MapPath(name);
    // An empty documents path has to be refused by itself, since every path begins with an empty
    // string.
    if (documents.empty() || mapped.compare(0, documents.size(), documents) != 0 ||
        mapped.find("/../") != std::string::npos)
      return false;
  }
  return Win32::DeleteFile(name);
}

bool CFsFileSystem::MountPak(CFsPak* pak) {
  if (!pak || !pak->HasSource()) return false;
  CBaseScopedLock guard(m_lock);
  m_mounted.push_back(pak);
  return true;
}

bool CFsFileSystem::UnmountPak(CFsPak* pak) {
  if (!pak) return false;
  CBaseScopedLock guard(m_lock);
  // Drops each occurrence of the archive, so one unmount undoes repeated mounts, and keeps the
  // others in their search order.
  const auto end = std::remove(m_mounted.begin(), m_mounted.end(), pak);
  const bool removed = end != m_mounted.end();
  m_mounted.erase(end, m_mounted.end());
  return removed;
}

// Splits the path into the two lookup keys: "data/a.txt" gives folder "\data\" and file "a.txt",
// and a bare "a.txt" is sought in "\". The entry is returned without an added reference; a caller
// that keeps it adds its own, as CFsFileInput does.
CFsPak::CFile* CFsFileSystem::FindPakEntry(const std::string& path, CFsPak** pak) {
  std::string folder = path;
  ToBackslashes(folder);
  if (folder.empty() || folder.front() != '\\') folder.insert(folder.begin(), '\\');
  folder.erase(folder.find_last_of('\\') + 1);
  for (size_t p; (p = folder.find("\\\\")) != std::string::npos;) folder.erase(p, 1);

  std::string file = path;
  ToBackslashes(file);
  const size_t slash = file.find_last_of('\\');
  if (slash != std::string::npos) file.erase(0, slash + 1);

  CBaseScopedLock guard(m_lock);
  // An archive that has the folder but not the file does not end the search; the next one is
  // tried.
  for (CFsPak* mounted : m_mounted) {
    if (CFsPak::CDirectory* directory = mounted->FindDirectory(folder)) {
      if (CFsPak::CFile* entry = directory->FindFile(file)) {
        if (pak) *pak = mounted;
        return entry;
      }
    }
  }
  if (pak) *pak = nullptr;
  return nullptr;
}

void CFsFileSystem::ReportError(uint32_t code, uint32_t severity, const std::string& path) {
  if (m_errorCallback) {
    m_errorCallback(m_errorContext, code, severity, path);
    // This returns even at severity 0, so code after a ReportError call must cope with carrying
    // on.
    return;
  }
  if (severity == 0 || code == 5) Win32::ExitProcess(1);
}

void CFsFileSystem::Journal(const std::string& path) {
  if (!m_journal) return;
  CBaseScopedLock guard(m_lock);
  if (!m_journalFile) m_journalFile = Win32::OpenFile("journal.txt", "wb");
  if (!m_journalFile) return;
  std::string line = path;
  ToBackslashes(line);
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), m_journalFile);
  // Flushed line by line, so the list survives a process that ends without closing the file.
  std::fflush(m_journalFile);
}

std::string ReadFileToString(const std::string& path) {
  CFsFileInput in(path, 0);
  const uint32_t size = in.IsOpen() ? in.GetWindowSize() : 0;
  std::string text(size, '\0');
  if (size && !in.Read(text.data(), size)) return std::string();
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}
