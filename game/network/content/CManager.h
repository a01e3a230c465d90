// The content manager: finds the ".cpc" descriptors of the data folder on its first update, reads them
// on the file loader's worker, keeps one content item per package and tells its listeners of new ones.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/network/CEvent.h"
#include "game/network/content/CContent.h"
#include "game/network/file/CFile.h"

namespace Network {
class CMain;
}

namespace Network::Content {

class CManager {
 public:
  CManager() = default;
  // Unmounts every item's groups first, so that no content archive stays in the file system's list.
  virtual ~CManager();
  CManager(const CManager&) = delete;
  CManager& operator=(const CManager&) = delete;

  // Takes a reference and stores the item under its content id, replacing an item stored there before.
  void AddContent(CContent* item);
  // The item of that id, or null; the holder keeps it alive.
  File::CRef<CContent> GetContent(int32_t contentId) const;
  File::CRef<CContent> FindContent(int32_t contentId) const { return GetContent(contentId); }
  // Raises the listeners (sender: the manager, argument: the item) once per changed item, by content id.
  void NotifyChanges();
  // Content ids in the order of addition.
  const std::vector<int32_t>& GetContentIds() const { return m_ids; }
  CListenerList& GetListeners() { return m_listeners; }

 protected:
  struct SEntry {
    File::CRef<CContent> item;
    bool changed = false;
  };

  CListenerList m_listeners;
  std::vector<int32_t> m_ids;
  std::map<int32_t, SEntry> m_items;
};

class CManagerSteam : public CManager {
 public:
  // Descriptors larger than this are not read.
  static constexpr int64_t kMaxDescriptorBytes = 1048576;

  explicit CManagerSteam(CMain& main) : m_main(main) {}
  ~CManagerSteam() override;

  // Per frame: the first call lists the descriptors; finished reads become items in name order; every
  // item's paks are updated; the listeners hear of new items.
  void Update();
  // True until every descriptor found has been read (or dropped).
  bool AreDescriptorsPending() const { return m_descriptorsPending; }

 private:
  struct SPendingLoad {
    std::string folder;
    File::CRef<File::CFile> request;
    std::string path;
  };

  void Refresh();
  // A descriptor that does not decipher gives no package: it is named in the log instead.
  void AddDescriptor(const std::string& folder, const std::string& path, File::CFile& request);

  CMain& m_main;
  bool m_refreshNeeded = true;
  bool m_descriptorsPending = true;
  std::vector<SPendingLoad> m_pending;
  std::set<std::string> m_requested;
  // The platform ids the items read from descriptors took.
  std::set<int32_t> m_platformIds;
};

}  // namespace Network::Content
