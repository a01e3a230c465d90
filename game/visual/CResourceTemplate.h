// A template whose parts name scene resources, each part with a stored transform; the Shadow kind also
// builds the resources' shadow-volume meshes when they arrive.
#pragma once

#include <map>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "game/visual/CTemplate.h"

class CScnResource;

namespace Visual {

class CResourceTemplate : public CTemplate {
 public:
  struct PartData {
    CMatMatrix43 transform;  // stored only; instances place their meshes with their own transforms
    std::vector<CScnResource*> slots;
  };

  CResourceTemplate(CTemplateListener* listener, CBaseStreamIn& in, bool shadow);

  bool ResolveAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;

  // Appends the part's resources for the selector and answers how many; local is left as it is. Modes 1
  // and 2 append the chosen slot even when it is null: callers test what they get.
  int GetPartResources(uint16_t part, std::vector<CScnResource*>& out, CMatMatrix43& local,
                       uint32_t selector) const;

  bool HasShadow() const { return GetKindValue() == kTemplateShadow; }
  const PartData* GetPartData(uint16_t part) const {
    auto it = m_data.find(int16_t(part));
    return it == m_data.end() ? nullptr : &it->second;
  }

 private:
  std::map<int16_t, PartData> m_data;
};

}  // namespace Visual
