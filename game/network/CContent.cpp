/*
 * Looks up content items by id and their text properties by name; a miss is reported to the caller
 * and adds no entry to the map.
 */
#include "game/network/CContent.h"

namespace Network::Content {

bool CItem::GetProperty(const std::string& name, std::string& value) const {
  auto it = m_properties.find(name);
  if (it == m_properties.end()) return false;
  value = it->second;
  return true;
}

CManager& CManager::Instance() {
  static CManager manager;
  return manager;
}

std::shared_ptr<CItem> CManager::GetContent(int32_t id) const {
  auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

}  // namespace Network::Content
