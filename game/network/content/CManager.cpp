/*
 * Turns the descriptor files of the data folder into content items and drives those items once per
 * frame. The first Update lets Refresh queue one read per descriptor; finished reads pass through
 * AddDescriptor, which parses the text and hands a new item to AddContent. AddContent marks the
 * entry as changed, and NotifyChanges at the end of Update tells the listeners, after the paks of
 * the items have been updated. Reads finish on the loader's worker, while m_pending and m_items
 * are touched here without a lock, so these calls belong on one thread.
 */
#include "game/network/content/CManager.h"

#include "game/network/CMain.h"
#include "game/network/file/CLoader.h"
#include "platform/win32/WinFile.h"

namespace Network::Content {

CManager::~CManager() {
  for (auto& [id, entry] : m_items) {
    if (entry.item) entry.item->UnmountAll();
  }
}

void CManager::AddContent(CContent* item) {
  if (!item) return;
  SEntry& entry = m_items[item->GetContentId()];
  // Adding the same item again keeps its mounts. Only a different item is unmounted, and before
  // the assignment below drops the manager's reference to it.
  if (entry.item && entry.item.Get() != item) entry.item->UnmountAll();
  entry.item = item;
  entry.changed = true;
  m_ids.push_back(item->GetContentId());
}

File::CRef<CContent> CManager::GetContent(int32_t contentId) const {
  auto it = m_items.find(contentId);
  return it == m_items.end() ? File::CRef<CContent>() : it->second.item;
}

void CManager::NotifyChanges() {
  for (auto& [id, entry] : m_items) {
    if (!entry.changed) continue;
    // Cleared before the listeners run, so a listener that calls NotifyChanges itself does not
    // raise this item twice. The local reference keeps the item alive even if a listener replaces
    // the entry.
    entry.changed = false;
    File::CRef<CContent> item = entry.item;
    RaiseEvent(m_listeners, this, reinterpret_cast<intptr_t>(item.Get()));
  }
}

CManagerSteam::~CManagerSteam() = default;

void CManagerSteam::Refresh() {
  File::CLoader* loader = m_main.GetFileLoader();
  if (!loader) return;
  const CSettings& settings = m_main.GetSettings();
  const std::string& folder = settings.m_dataFolder;
  for (const std::string& name : Win32::FindFiles(folder, "*.cpc", false)) {
    const std::string path = folder + name;
    if (!m_requested.insert(path).second) continue;
    // A descriptor is a short text: anything far larger is not one, and is not read into memory.
    const int handle = Win32::OpenFileShared(path);
    // The file is opened here only to measure it; the worker opens it again for the read. A failed
    // open gives -1 and the file is skipped, though its path stays in m_requested.
    const int64_t bytes = handle >= 0 ? Win32::GetFileSize(handle) : -1;
    Win32::CloseFile(handle);
    if (bytes < 0 || bytes > kMaxDescriptorBytes) continue;
    m_pending.push_back({folder, loader->LoadFile(path, settings.m_contentKey), path});
  }
}

void CManagerSteam::AddDescriptor(const std::string& folder, const std::string& path, File::CFile& request) {
  File::CLoader* loader = m_main.GetFileLoader();
  if (!loader) return;
  SDescriptor descriptor;
  const uint32_t size = request.GetSize();
  // A container that did not decipher reports size 0, so nothing is parsed, statements stays 0 and
  // the package is refused below.
  if (size != 0 && size <= kMaxDescriptorBytes) {
    const std::string text(reinterpret_cast<const char*>(request.GetData()), size);
    ParseDescriptor(text.substr(0, text.find('\0')), descriptor);
  }
  if (descriptor.statements == 0) {
    ReportRefusedPackage(path, "it does not decipher with the content key");
    return;
  }
  auto platform = descriptor.platformIds.find("steam");
  const int32_t platformId = platform == descriptor.platformIds.end() ? -1 : platform->second;
  // Each package keeps its own item: a later descriptor of a taken content or platform id is left out,
  // and a mounted item is never changed under its archives.
  if (m_items.count(descriptor.contentId) != 0) return;
  // Tested after the content id, so a descriptor refused for its content id does not take a
  // platform id. Packages without a "steam" id have -1 here and do not exclude each other.
  if (platformId >= 0 && !m_platformIds.insert(platformId).second) return;
  File::CRef<CContent> item(new CContent(descriptor, folder, *loader, m_main.GetSettings().m_contentKey));
  AddContent(item.Get());
}

void CManagerSteam::Update() {
  if (m_refreshNeeded) {
    Refresh();
    m_refreshNeeded = false;
  }
  // In name order: a read that is still under way holds back the ones after it.
  size_t done = 0;
  // With the states done, in progress, done, the loop stops at 1 and the third read waits for a
  // later frame. A failed read is counted too, and so dropped without an item.
  for (; done < m_pending.size(); ++done) {
    File::CFile& request = *m_pending[done].request;
    const int status = request.GetStatus();
    if (status == File::CFile::kInProgress) break;
    if (status == File::CFile::kDone) AddDescriptor(m_pending[done].folder, m_pending[done].path, request);
  }
  // Erased only after the loop, because AddDescriptor works on references into these entries.
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(done));
  if (m_pending.empty()) m_descriptorsPending = false;
  // Sorts the updates by platform id instead of content id: contents 1 and 2 with platform ids 50
  // and 20 are updated as 2, then 1. Equal platform ids keep content id order.
  std::multimap<int32_t, CContent*> byPlatform;
  for (auto& [id, entry] : m_items) byPlatform.emplace(entry.item->GetPlatformId("steam"), entry.item.Get());
  for (auto& [platform, item] : byPlatform) item->UpdatePaks();
  NotifyChanges();
}

}  // namespace Network::Content
