// The file services of the platform layer. Names keep their Windows form above the layer ('\' or '/',
// any case, relative to the working folder); here they are mapped to Linux paths, and loose files and
// folders are found case-insensitively through a cached scan of each folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Win32 {

// The Linux path of name: '\' becomes '/', and every component that exists on disk in another case is
// replaced by its on-disk spelling. Components that do not exist are kept as given.
std::string MapPath(const std::string& name);
// Forgets the cached folder scans (they are also refreshed whenever a folder's modification time changes).
void FlushPathCache();

// fopen over the mapped name; mode as for fopen ("rb", "wb", "ab", "r", ...). Null on failure and for
// a folder.
FILE* OpenFile(const std::string& name, const char* mode);
// True when name is a regular file that can be opened for reading.
bool FileExists(const std::string& name);
bool DeleteFile(const std::string& name);
// Creates one folder level; true when it exists afterwards.
bool CreateDirectory(const std::string& name);

// MoveFileEx flags.
inline constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr uint32_t MOVEFILE_WRITE_THROUGH = 0x8;
// Renames the file from to the name to. Without MOVEFILE_REPLACE_EXISTING an existing target refuses the
// move; with it the target is replaced in one step, so a reader finds the old file or the new one, never
// neither. With MOVEFILE_WRITE_THROUGH the new folder entry is on disk before it answers.
bool MoveFileEx(const std::string& from, const std::string& to, uint32_t flags);
// Writes the bytes to a new temporary file in name's folder, flushes it to disk and moves it over name.
// On any failure name keeps its old content and the temporary file is gone. True once the move is done,
// even when the folder's flush after it fails.
bool WriteFileReplacing(const std::string& name, const void* data, size_t size);
// Deletes the temporary files that writes killed inside WriteFileReplacing left in folder; the count.
// Only for a folder no other process is writing into.
int RemoveReplacementLeftovers(const std::string& folder);
// Test hook for the two steps above: the n-th following file write of WriteFileReplacing (1 is the next
// one) and the n-th following MoveFileEx fail; 0 leaves that step alone.
void SetFileFaultsForTest(int failWrite, int failMove);
// The same for the n-th following folder flush after a move (SetFileFaultsForTest clears it).
void SetFolderSyncFaultForTest(int failSync);

// Shared-read handles for archive sources: -1 when the file cannot be opened.
int OpenFileShared(const std::string& name);
void CloseFile(int handle);
// One read at the current position: the count read (possibly short, 0 at the end), -1 on failure.
int64_t ReadFile(int handle, void* buffer, uint32_t size);
// Moves the position from the start; false on failure.
bool SetFilePointer(int handle, uint64_t position);
// -1 on failure.
int64_t GetFileSize(int handle);
// One read at an offset, leaving the position alone: the count read, -1 on failure.
int64_t ReadFileAt(int handle, uint64_t offset, void* buffer, uint32_t size);

// The bytes per sector of the volume holding root: a drive form ("X:" or "X:\\") asks that root, anything
// else the current folder. Here it is the block size the file system reports for the mapped folder; 0 when
// it cannot be told.
uint32_t GetBytesPerSector(const std::string& root);
// Test hook: answers every following query in place of the file system; null restores it.
using BytesPerSectorHook = uint32_t (*)(const std::string& root);
BytesPerSectorHook SetBytesPerSectorHook(BytesPerSectorHook hook);

// Names (not paths) of the files in folder whose names match pattern ('*' and '?', case-insensitive),
// sorted. Folders are listed only when includeFolders is set.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   bool includeFolders);

// The folder for temporary files ($TMPDIR or /tmp), with a trailing '/'.
std::string GetTempPath();
// Creates a new empty file with a unique name starting with prefix inside folder; its path, or empty.
std::string CreateTempFile(const std::string& folder, const std::string& prefix);

// The per-user documents folder: $XDG_DATA_HOME, else ~/.local/share, created when missing, with a
// trailing '/'. Empty when no home can be found or the folder cannot be created.
std::string GetCommonDocumentsPath();

}  // namespace Win32
