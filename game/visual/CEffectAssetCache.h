// The cache of effect templates, loaded by the effects bridge along its own search paths.
#pragma once

#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "game/visual/CAssetCache.h"

namespace Visual {

class CEffectAssetCache : public CAssetCache<CEftEffectTemplate> {
 public:
  // Without a bridge every effect fails.
  explicit CEffectAssetCache(const std::string& folder) : CAssetCache<CEftEffectTemplate>(folder) {}
  ~CEffectAssetCache() override {
    for (auto& [name, entry] : Entries()) {
      if (entry.asset && m_destroy) m_destroy(entry.asset);
      entry.asset = nullptr;
    }
  }

  bool Load(Entry& entry, const std::string& name) override;
  CEftManager* GetBridge() const { return m_bridge; }
  // Inline, so that only a program that hands over a bridge links the effects library through it: the
  // cache's own code touches effect templates only through what is set here.
  void SetBridge(CEftManager* bridge) {
    m_bridge = bridge;
    m_load = [](CEftManager* b, const std::string& name, CEftEffectTemplate*& effect, int32_t& size) {
      effect = b->LoadEffectTemplate(name);
      if (effect) size = effect->GetFileSize();
      return effect != nullptr;
    };
    m_destroy = [](CEftEffectTemplate* effect) { delete effect; };
  }

 private:
  CEftManager* m_bridge = nullptr;
  bool (*m_load)(CEftManager*, const std::string&, CEftEffectTemplate*&, int32_t&) = nullptr;
  void (*m_destroy)(CEftEffectTemplate*) = nullptr;
};

}  // namespace Visual
