// The process-wide file system: loose files (relative to the working folder) win over entries of the
// mounted pak archives, which are searched in mount order. Missing or unreadable data is reported to an
// error callback and is fatal at severity 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseSingleton.h"
#include "code_shared/fs/CFsPak.h"

class CFsFileSystem : public CBaseSingleton {
 public:
  // (error context, code, severity, path). Codes: 0 file not found, 2 failed or out-of-window read (also
  // an unreadable archive directory), 5 size of a file that exists nowhere. Severity 0 is fatal.
  using ErrorCallback = void (*)(void* context, uint32_t code, uint32_t severity, const std::string& path);

  static CFsFileSystem& Instance();
  void DestroyInstance() override;
  ~CFsFileSystem() override;

  // The per-user documents folder (created when missing), or empty when it cannot be told.
  static std::string GetCommonDocumentsPath();

  bool FileExists(const std::string& path, bool looseOnly = false);
  // The size of the loose file or archive entry; a path that exists nowhere is fatal (code 5).
  uint64_t GetFileSize(const std::string& path);
  // Removes a loose file. While archives are mounted only files inside the documents folder (the
  // savegames) may be removed: other loose files may be data overrides.
  bool DeleteFile(const std::string& path);

  bool MountPak(CFsPak* pak);
  bool UnmountPak(CFsPak* pak);
  CFsPak::CFile* FindPakEntry(const std::string& path, CFsPak** pak);

  // Calls the callback. With no callback registered, a report of severity 0 or code 5 ends the process
  // with exit code 1. A registered callback decides itself: the report may come from a worker thread,
  // which must unwind with its failure rather than end the process while it holds locks.
  void ReportError(uint32_t code, uint32_t severity, const std::string& path);

  void SetErrorCallback(void* context, ErrorCallback callback) {
    m_errorContext = context;
    m_errorCallback = callback;
  }
  // When on, every opened stream lists its path in "journal.txt" in the working folder.
  void SetJournal(bool on) { m_journal = on; }
  // Appends one line to the journal when it is on.
  void Journal(const std::string& path);

 private:
  CFsFileSystem() = default;

  std::vector<CFsPak*> m_mounted;
  bool m_journal = false;
  FILE* m_journalFile = nullptr;
  void* m_errorContext = nullptr;
  ErrorCallback m_errorCallback = nullptr;
  CBaseCriticalSection m_lock;

  static CFsFileSystem* s_instance;
};

// The whole text of a data file, cut at its first zero byte. A missing file is fatal (severity 0).
std::string ReadFileToString(const std::string& path);
