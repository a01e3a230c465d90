// The entity descriptions of one configuration, read from its ".dsc" file and kept by id, with their
// templates resolved through the visual system's template manager.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game/game/CEntityDescription.h"

class CBaseStreamIn;

namespace Visual {
class CTemplateManager;
}

namespace Game {

class CDescriptionRegistry {
 public:
  explicit CDescriptionRegistry(const Visual::CTemplateManager& templates) : m_templates(templates) {}
  CDescriptionRegistry(const CDescriptionRegistry&) = delete;
  CDescriptionRegistry& operator=(const CDescriptionRegistry&) = delete;

  // False when the file ends inside a record or a count exceeds what is left; the records read whole
  // stay. A repeated id replaces the earlier entry.
  bool Load(CBaseStreamIn& in);

  const CEntityStaticDescription* FindStatic(uint32_t id) const {
    auto it = m_descriptions.find(id);
    return it == m_descriptions.end() ? nullptr : it->second.get();
  }
  size_t GetCount() const { return m_descriptions.size(); }
  const std::map<uint32_t, std::unique_ptr<CEntityStaticDescription>>& GetDescriptions() const {
    return m_descriptions;
  }
  struct Name {
    std::string name;
    uint8_t flag = 0;
  };
  const std::map<uint32_t, Name>& GetNames() const { return m_names; }

 private:
  const Visual::CTemplateManager& m_templates;
  std::map<uint32_t, Name> m_names;
  std::map<uint32_t, std::unique_ptr<CEntityStaticDescription>> m_descriptions;
};

}  // namespace Game
