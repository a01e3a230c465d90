// One content package: its descriptor, and the paks of its groups, loaded through the file loader when
// a group is first mounted and added to the file system once ready. Its lock guards the slots and counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseReferenceable.h"
#include "game/network/CSettings.h"
#include "game/network/content/CDescriptor.h"
#include "game/network/file/CFile.h"

namespace Network::File {
class CLoader;
}

namespace Network::Content {

class CContent : public CBaseReferenceable {
 public:
  // Pak slot states.
  static constexpr int kNotLoaded = 0;
  static constexpr int kLoading = 1;
  static constexpr int kReady = 2;
  static constexpr int kFailed = 3;
  // Results of HasModifiedFiles.
  static constexpr int kUnmodified = 0;
  static constexpr int kNotReady = 1;
  static constexpr int kModified = 2;

  // folder: the data folder the pak names are relative to (with its trailing separator); key: the 16
  // bytes enciphered paks are read with. The loader must outlive the item's mounts.
  CContent(const SDescriptor& descriptor, const std::string& folder, File::CLoader& loader,
           const uint8_t* key);
  // Unmounts what is still mounted.
  ~CContent() override;

  // Rows are indexes into the descriptor's groups; a row outside them answers false (mounts), 3 (state)
  // and 1 (check).
  bool MountGroup(int32_t row);
  // False, changing nothing, when the group is not mounted.
  bool UnmountGroup(int32_t row);
  // 0 when a pak is not loaded, else 1 while one loads, else 3 when one failed, else 2 (also without paks).
  int GetGroupState(int32_t row);
  // Per frame: mounts the paks whose loads finished.
  void UpdatePaks();
  // 1 while a pak of the group is not ready; 2 when a file an enciphered pak lists reads otherwise from
  // the file system than its recorded checksum says; else 0.
  int HasModifiedFiles(int32_t row);
  // Every group unmounted as often as it was mounted.
  void UnmountAll();
  bool IsLoading();

  // Exact, case-sensitive name; -1 when none.
  int32_t FindGroup(const std::string& name) const;
  // The id recorded under the (lower-case) platform name, or -1.
  int32_t GetPlatformId(const std::string& platform) const;
  int32_t GetContentId() const { return m_descriptor.contentId; }
  const SDescriptor& GetDescriptor() const { return m_descriptor; }
  const std::string& GetFolder() const { return m_folder; }
  // False when the package, or the group, has no value of that key.
  bool GetData(const std::string& key, std::string& value) const;
  bool GetGroupData(int32_t row, const std::string& key, std::string& value) const;
  int32_t GetGroupCount() const { return static_cast<int32_t>(m_descriptor.groups.size()); }
  int GetPakState(size_t pak);
  // The loader's request of a pak slot, null while none is held.
  File::CRef<File::CPak> GetPakRequest(size_t pak);
  int GetGroupMountCount(int32_t row);

  // False for a name that is absolute, has a drive, an empty or ".." part, or whose file lies outside
  // folder once its links are followed.
  static bool IsSafePakName(const std::string& folder, const std::string& name);

 private:
  struct SPakSlot {
    int state = kNotLoaded;
    int mountCount = 0;
    File::CRef<File::CPak> pak;
  };

  bool IsRow(int32_t row) const { return row >= 0 && static_cast<size_t>(row) < m_descriptor.groups.size(); }
  void ReleaseSlot(size_t index);

  SDescriptor m_descriptor;
  int m_decipher = 1;
  std::string m_folder;
  std::vector<SPakSlot> m_slots;
  std::vector<int> m_groupCounts;
  CBaseCriticalSection m_lock;
  File::CLoader& m_loader;
  uint8_t m_key[CSettings::kKeyBytes] = {};
};

// Every package that is not used says so here, in one form a modder can find: "Content package <file>
// is refused: <why>" in the log, with the descriptor's file name.
void ReportRefusedPackage(const std::string& descriptorFile, const std::string& why);

// The refusal of a package group whose start cannot go on: of files (what its start reads), those the
// file system does not find while the group is mounted. Empty when none is missing; else the player's
// message, naming the package and the first missing file.
std::string RefuseIncompleteGroup(const CContent& content, int32_t group,
                                  const std::vector<std::string>& files);

}  // namespace Network::Content
