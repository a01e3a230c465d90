// Named definitions of an effect rules text (conditions, actions): a later definition of a name takes the
// name over, while the earlier one lives on for the triggers that were read before it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Game {

template <typename T>
class CEffectDefinitions {
 public:
  T* Add(std::unique_ptr<T> definition) {
    T* t = definition.get();
    m_byName[t->name] = t;
    m_all.push_back(std::move(definition));
    return t;
  }
  T* Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it != m_byName.end() ? it->second : nullptr;
  }
  size_t GetCount() const { return m_byName.size(); }

 private:
  std::vector<std::unique_ptr<T>> m_all;
  std::map<std::string, T*> m_byName;
};

}  // namespace Game
