// The downloadable content items the online services know, each with named text properties ("Map" names
// the picture of its level map).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Network::Content {

class CItem {
 public:
  explicit CItem(int32_t id) : m_id(id) {}
  int32_t GetId() const { return m_id; }
  // False when the item has no property of that name.
  bool GetProperty(const std::string& name, std::string& value) const;
  void SetProperty(const std::string& name, const std::string& value) { m_properties[name] = value; }

 private:
  int32_t m_id;
  std::map<std::string, std::string> m_properties;
};

class CManager {
 public:
  virtual ~CManager() = default;
  static CManager& Instance();
  // Null for an unknown id. The caller releases what it got.
  std::shared_ptr<CItem> GetContent(int32_t id) const;
  void AddContent(std::shared_ptr<CItem> item) { m_items[item->GetId()] = std::move(item); }
  void Clear() { m_items.clear(); }

 private:
  std::map<int32_t, std::shared_ptr<CItem>> m_items;
};

// The platform's content manager in the main object's slot: updated every frame; descriptors and
// archives come with the content packages.
class CManagerSteam : public CManager {
 public:
  void Update() {}
};

}  // namespace Network::Content
