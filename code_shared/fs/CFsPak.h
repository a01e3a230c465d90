// A pak archive: a directory of named folders and files followed by the raw file data, opened from a
// file or from memory. The whole directory is read at once; entry data is read on demand under the
// archive's own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseReferenceable.h"

class CFsPak {
 public:
  class CDirectory;

  // One file of the archive. The directory holds one reference; every open stream on it one more.
  class CFile : public CBaseReferenceable {
   public:
    CFile(CFsPak* pak, std::string name, uint64_t size, uint64_t offset, uint32_t kept)
        : CBaseReferenceable(1),
          m_size(size),
          m_offset(offset),
          m_kept(kept),
          m_name(std::move(name)),
          m_pak(pak) {}
    ~CFile() override = default;

    uint64_t GetSize() const { return m_size; }
    uint64_t GetOffset() const { return m_offset; }
    uint32_t GetKept() const { return m_kept; }
    const std::string& GetName() const { return m_name; }
    CFsPak* GetPak() const { return m_pak; }

   private:
    uint64_t m_size;
    uint64_t m_offset;
    uint32_t m_kept;
    std::string m_name;
    CFsPak* m_pak;
  };

  class CDirectory {
   public:
    CDirectory(CFsPak* pak, std::string name) : m_name(std::move(name)), m_pak(pak) {}
    virtual ~CDirectory();
    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;

    // name is lower-cased before the exact lookup.
    CFile* FindFile(const std::string& name) const;
    void ListFiles(std::vector<std::string>& out) const;
    const std::string& GetName() const { return m_name; }
    CFsPak* GetPak() const { return m_pak; }

   private:
    friend class CFsPak;
    std::string m_name;
    CFsPak* m_pak;
    std::unordered_map<std::string, CFile*> m_files;
  };

  // A stream's hold on an entry: the entry and the read position within it.
  struct SEntryReference {
    CFile* file = nullptr;
    uint64_t position = 0;
  };

  // Opens the archive file for shared reading and reads its directory. A file that cannot be opened
  // gives an archive without directories or source. A short or malformed directory is a fatal data
  // error (code 2, severity 0, the file name) reported through the file system; without reportDamage it
  // only leaves the archive without directories or source, for callers that fail quietly themselves.
  explicit CFsPak(const std::string& fileName, bool reportDamage = true);
  // An archive over a memory block; with copy the block is copied and the copy owned, otherwise the
  // block must outlive the archive. A short or malformed directory leaves the archive without
  // directories or source (so it cannot be mounted); nothing is reported.
  CFsPak(const void* data, uint64_t size, bool copy);
  virtual ~CFsPak();
  CFsPak(const CFsPak&) = delete;
  CFsPak& operator=(const CFsPak&) = delete;

  // The query is lower-cased and '/' turned into '\' before the exact lookup.
  CDirectory* FindDirectory(const std::string& name) const;
  void ListDirectories(std::vector<std::string>& out) const;

  // Reads up to n bytes of the entry at the reference's position (never past the entry's end) and
  // advances the position: the count read (short at the end of the data), or -1 when the source
  // cannot be positioned or read.
  int64_t ReadEntry(SEntryReference& reference, void* buffer, uint32_t n);

  // True while the archive has a file handle or a memory block.
  bool HasSource() const { return m_handle >= 0 || m_memory != nullptr; }
  const std::string& GetFileName() const { return m_fileName; }
  // 0 when read from the archive file, 1 when built from memory.
  uint32_t GetSourceMode() const { return m_sourceMode; }

 private:
  bool ReadDirectory();
  bool ParseDirectory(const uint8_t* block, uint64_t size, uint32_t directoryCount, bool bigEndian);
  int64_t SourceRead(void* buffer, uint64_t n);
  int64_t SourceSeek(uint64_t target);
  void ReleaseSource();
  void Clear();

  uint32_t m_sourceMode = 0;
  std::unordered_map<std::string, std::unique_ptr<CDirectory>> m_directories;
  std::string m_fileName;
  int m_handle = -1;
  CBaseCriticalSection m_lock;
  const uint8_t* m_memory = nullptr;
  std::unique_ptr<uint8_t[]> m_ownedMemory;
  uint64_t m_position = 0;
  uint64_t m_size = 0;
};
