/*
 * Mounts and unmounts a package's paks by group, and checks mounted content against recorded
 * checksums. MountGroup starts loads through the loader, UpdatePaks later adds finished archives
 * to the file system, and UnmountGroup takes them out once no mount needs them. Groups may share a
 * pak, so each slot counts its mounts separately from the group counts. Because loading finishes
 * only in UpdatePaks, a caller has to keep calling it and poll GetGroupState before using the
 * files.
 */
#include "game/network/content/CContent.h"

#include <cstring>
#include <filesystem>
#include <map>

#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "game/network/file/CLoader.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"

namespace Network::Content {
namespace {

constexpr uint32_t kCheckReadBytes = 65536;

// The checksum of a file as the file system delivers it (loose files first), or false when it cannot
// be read whole.
bool ChecksumOf(const std::string& path, uint32_t& crc) {
  CFsFileSystem& files = CFsFileSystem::Instance();
  if (!files.FileExists(path)) return false;
  // Severity 3: a file that cannot be read counts as differing, it is no fatal error.
  CFsFileInput input(path, 3);
  if (!input.IsOpen()) return false;
  std::vector<uint8_t> buffer(kCheckReadBytes);
  CBaseChecksum32 checksum;
  // Reads in chunks to bound the buffer: 150000 bytes go as 65536, 65536 and 18928. An empty file
  // skips the loop and yields the checksum of no data.
  for (uint32_t left = input.GetWindowSize(); left > 0;) {
    const uint32_t n = left < kCheckReadBytes ? left : kCheckReadBytes;
    if (!input.Read(buffer.data(), n)) return false;
    checksum.Write(buffer.data(), n);
    left -= n;
  }
  crc = checksum.GetValue();
  return true;
}

}  // namespace

// The count starts at 0, so the creator holds no reference until it takes one. The key is copied,
// and the caller's buffer need not outlive the call.
CContent::CContent(const SDescriptor& descriptor, const std::string& folder, File::CLoader& loader,
                   const uint8_t* key)
    : CBaseReferenceable(0),
      m_descriptor(descriptor),
      m_folder(folder),
      m_slots(descriptor.paks.size()),
      m_groupCounts(descriptor.groups.size(), 0),
      m_loader(loader) {
  std::memcpy(m_key, key, sizeof m_key);
}

CContent::~CContent() {
  // Must come first, while the slots, the lock and the loader reference can still be used.
  UnmountAll();
  WipeBytes(m_key, sizeof m_key);
}

// Checks the text first and the resolved location second. "a/../b" fails on its ".." part, and
// "a//b" or "a/" on an empty one.
bool CContent::IsSafePakName(const std::string& folder, const std::string& name) {
  if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos)
    return false;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("\\/", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // A link inside the folder may still lead out of it.
  namespace fs = std::filesystem;
  std::error_code ec;
  // Resolves links in the part of the path that exists and accepts a missing remainder, so a pak
  // that is not there passes here and is left for the loader to fail. The error code turns a
  // resolving error into a refusal instead of an exception.
  const fs::path file = fs::weakly_canonical(Win32::MapPath(folder + name), ec);
  if (ec) return false;
  const fs::path root = fs::weakly_canonical(Win32::MapPath(folder.empty() ? std::string(".") : folder), ec);
  if (ec) return false;
  const std::string rootText = root.string();
  const std::string fileText = file.string();
  // The closing slash keeps a sibling folder from matching: with root "/game/data", the file
  // "/game/data2/x" does not begin with "/game/data/". A root of "/" already ends in one.
  const std::string prefix = !rootText.empty() && rootText.back() == '/' ? rootText : rootText + "/";
  return fileText.compare(0, prefix.size(), prefix) == 0 && fileText.size() > prefix.size();
}

bool CContent::MountGroup(int32_t row) {
  CBaseScopedLock guard(m_lock);
  if (!IsRow(row)) return false;
  // Counted even if a pak then fails, so each successful MountGroup needs its own UnmountGroup.
  ++m_groupCounts[static_cast<size_t>(row)];
  for (int32_t index : m_descriptor.groups[static_cast<size_t>(row)].paks) {
    if (index < 0 || static_cast<size_t>(index) >= m_slots.size()) continue;
    SPakSlot& slot = m_slots[static_cast<size_t>(index)];
    // Only the first mount starts a load. If two groups share a pak, mounting both takes its count
    // to 2, and it stays loaded until both are unmounted.
    if (slot.mountCount == 0) {
      const SDescriptor::SPak& pak = m_descriptor.paks[static_cast<size_t>(index)];
      if (!IsSafePakName(m_folder, pak.fileName)) {
        // Never opened: a descriptor does not choose files outside the data folder.
        slot.state = kFailed;
      } else {
        slot.state = kLoading;
        const std::string path = m_folder + pak.fileName;
        slot.pak =
            pak.enciphered && m_decipher ? m_loader.LoadEncryptedPak(path, m_key) : m_loader.LoadPak(path);
      }
    }
    // Failed slots are counted too, which keeps unmounting balanced. A failed pak is tried again
    // only after its count has dropped to 0 and ReleaseSlot has reset it.
    ++slot.mountCount;
  }
  return true;
}

// Expects the caller to hold the lock.
void CContent::ReleaseSlot(size_t index) {
  SPakSlot& slot = m_slots[index];
  if (slot.pak) {
    // Only a ready slot has its archive in the file system. The archive is taken out before the
    // slot's reference to the pak is dropped below.
    if (slot.state == kReady) CFsFileSystem::Instance().UnmountPak(slot.pak->GetArchive());
    // A decipher load still under way stops at its next chunk.
    if (File::CFile* request = slot.pak->GetFileRequest()) request->Cancel();
  }
  slot.state = kNotLoaded;
  slot.pak.Reset();
}

bool CContent::UnmountGroup(int32_t row) {
  CBaseScopedLock guard(m_lock);
  if (!IsRow(row) || m_groupCounts[static_cast<size_t>(row)] == 0) return false;
  --m_groupCounts[static_cast<size_t>(row)];
  for (int32_t index : m_descriptor.groups[static_cast<size_t>(row)].paks) {
    if (index < 0 || static_cast<size_t>(index) >= m_slots.size()) continue;
    SPakSlot& slot = m_slots[static_cast<size_t>(index)];
    if (slot.mountCount > 0 && --slot.mountCount == 0) ReleaseSlot(static_cast<size_t>(index));
  }
  return true;
}

void CContent::UnmountAll() {
  for (int32_t row = 0; row < GetGroupCount(); ++row) {
    // Each success lowers the group's count by one, so a group mounted three times gives three
    // true results and then the false that ends the loop. UnmountGroup takes the lock on each
    // call.
    while (UnmountGroup(row)) {
    }
  }
}

int CContent::GetGroupState(int32_t row) {
  CBaseScopedLock guard(m_lock);
  if (!IsRow(row)) return kFailed;
  bool loading = false, failed = false;
  for (int32_t index : m_descriptor.groups[static_cast<size_t>(row)].paks) {
    if (index < 0 || static_cast<size_t>(index) >= m_slots.size()) continue;
    const int state = m_slots[static_cast<size_t>(index)].state;
    if (state == kNotLoaded) return kNotLoaded;
    loading = loading || state == kLoading;
    failed = failed || state == kFailed;
  }
  // Loading outranks failure: a group with one failed pak and one still loading reports kLoading,
  // and kFailed only once the load is over.
  return loading ? kLoading : failed ? kFailed : kReady;
}

bool CContent::IsLoading() {
  CBaseScopedLock guard(m_lock);
  for (const SPakSlot& slot : m_slots) {
    if (slot.state == kLoading) return true;
  }
  return false;
}

void CContent::UpdatePaks() {
  CBaseScopedLock guard(m_lock);
  for (SPakSlot& slot : m_slots) {
    if (slot.state != kLoading || !slot.pak) continue;
    const int status = slot.pak->GetStatus();
    // This is the loader's status, not the slot's. The slot becomes ready only if the file system
    // also accepts the archive; any status not handled here leaves it loading for the next call.
    if (status == File::CPak::kReady) {
      slot.state = CFsFileSystem::Instance().MountPak(slot.pak->GetArchive()) ? kReady : kFailed;
    } else if (status == File::CPak::kFailed) {
      slot.state = kFailed;
    }
  }
}

// Works in two passes: it collects the recorded checksums of the enciphered paks, then compares
// them with what the file system delivers. The lock is held throughout, file reads included, so
// other locked calls on this package wait.
int CContent::HasModifiedFiles(int32_t row) {
  CBaseScopedLock guard(m_lock);
  if (!IsRow(row)) return kNotReady;
  const std::vector<int32_t>& paks = m_descriptor.groups[static_cast<size_t>(row)].paks;
  for (int32_t index : paks) {
    if (index >= 0 && static_cast<size_t>(index) < m_slots.size() &&
        m_slots[static_cast<size_t>(index)].state != kReady)
      return kNotReady;
  }
  std::map<std::string, uint32_t> expected;
  for (int32_t index : paks) {
    if (index < 0 || static_cast<size_t>(index) >= m_slots.size()) continue;
    if (!m_descriptor.paks[static_cast<size_t>(index)].enciphered) continue;
    CFsPak* archive = m_slots[static_cast<size_t>(index)].pak->GetArchive();
    if (!archive) return kNotReady;
    std::vector<std::string> folders;
    archive->ListDirectories(folders);
    for (const std::string& folder : folders) {
      const CFsPak::CDirectory* directory = archive->FindDirectory(folder);
      if (!directory) continue;
      std::vector<std::string> names;
      directory->ListFiles(names);
      for (const std::string& name : names) {
        std::string path = folder + name;
        // Drops the leading separator of the archive's folder name, so the path handed to the file
        // system is relative.
        if (!path.empty() && path.front() == '\\') path.erase(0, 1);
        // The later pak's record stands for a path both list.
        expected[path] = directory->FindFile(name)->GetKept();
      }
    }
  }
  // Compared only after all paks are collected, as an earlier pak's record may have been replaced.
  // A file that is missing or unreadable counts as modified, and a group without enciphered paks
  // leaves the map empty and is unmodified.
  for (const auto& [path, crc] : expected) {
    uint32_t actual = 0;
    if (!ChecksumOf(path, actual) || actual != crc) return kModified;
  }
  return kUnmodified;
}

// Where two groups have the same name, the first one is found.
int32_t CContent::FindGroup(const std::string& name) const {
  for (size_t i = 0; i < m_descriptor.groups.size(); ++i) {
    if (m_descriptor.groups[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CContent::GetPlatformId(const std::string& platform) const {
  auto it = m_descriptor.platformIds.find(platform);
  return it == m_descriptor.platformIds.end() ? -1 : it->second;
}

// Needs no lock, as the descriptor does not change after construction. On false, value is left as
// it was.
bool CContent::GetData(const std::string& key, std::string& value) const {
  auto it = m_descriptor.data.find(key);
  if (it == m_descriptor.data.end()) return false;
  value = it->second;
  return true;
}

bool CContent::GetGroupData(int32_t row, const std::string& key, std::string& value) const {
  if (!IsRow(row)) return false;
  const auto& data = m_descriptor.groups[static_cast<size_t>(row)].data;
  auto it = data.find(key);
  if (it == data.end()) return false;
  value = it->second;
  return true;
}

// An index past the slots reads as kNotLoaded, whereas GetGroupState answers kFailed for a bad
// row.
int CContent::GetPakState(size_t pak) {
  CBaseScopedLock guard(m_lock);
  return pak < m_slots.size() ? m_slots[pak].state : kNotLoaded;
}

File::CRef<File::CPak> CContent::GetPakRequest(size_t pak) {
  CBaseScopedLock guard(m_lock);
  return pak < m_slots.size() ? m_slots[pak].pak : File::CRef<File::CPak>();
}

int32_t CContent::GetGroupMountCount(int32_t row) {
  CBaseScopedLock guard(m_lock);
  return IsRow(row) ? m_groupCounts[static_cast<size_t>(row)] : 0;
}

void ReportRefusedPackage(const std::string& descriptorFile, const std::string& why) {
  Win32::OutputDebugStringA(("Content package " + descriptorFile + " is refused: " + why + "\n").c_str());
}

// Asks the file system as it stands, so the group's paks must be mounted first. With three files
// missing, the message names the first and adds "and 2 more of its files".
std::string RefuseIncompleteGroup(const CContent& content, int32_t group,
                                  const std::vector<std::string>& files) {
  CFsFileSystem& fs = CFsFileSystem::Instance();
  std::vector<std::string> missing;
  for (const std::string& file : files)
    if (!fs.FileExists(file)) missing.push_back(file);
  if (missing.empty()) return {};
  const SDescriptor& descriptor = content.GetDescriptor();
  std::string text = "\"" + descriptor.name + "\"";
  // A row outside the descriptor or a group without a name only leaves out the bracketed part.
  if (group >= 0 && static_cast<size_t>(group) < descriptor.groups.size() &&
      !descriptor.groups[size_t(group)].name.empty())
    text += " (" + descriptor.groups[size_t(group)].name + ")";
  text += " cannot start: it lacks " + missing.front();
  if (missing.size() > 1) text += " and " + std::to_string(missing.size() - 1) + " more of its files";
  return text + ".";
}

}  // namespace Network::Content
