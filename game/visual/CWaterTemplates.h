// The water templates of a game configuration, each with the water material made from it, by id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "code_shared/base/CMatVector3.h"

class CBaseProgress;
class CMtlWater;
class CMtlWaterTemplate;

namespace Visual {

class CWaterTemplates {
 public:
  struct Entry {
    std::unique_ptr<CMtlWaterTemplate> waterTemplate;
    std::unique_ptr<CMtlWater> material;
    std::string name;
    std::string path;
  };

  // folder: the data root followed by "configs\water\"; materialFactor: handed to every water material.
  CWaterTemplates(const std::string& folder, float materialFactor);
  virtual ~CWaterTemplates();
  CWaterTemplates(const CWaterTemplates&) = delete;
  CWaterTemplates& operator=(const CWaterTemplates&) = delete;

  // Reads the list folder + fileName: entries `id 'name' 'file'`. The first entry of an id wins; entries
  // whose file is missing or whose name leaves the folder are skipped.
  void Load(const std::string& fileName, CBaseProgress* progress);
  CMtlWater* Find(uint16_t id) const;
  // The template's wave height and normal at the world position and time (seconds).
  static void SampleWave(const CMtlWater* material, float time, const CMatVector3& position, float& height,
                         CMatVector3& normal);

  const std::string& GetFolder() const { return m_folder; }
  float GetMaterialFactor() const { return m_materialFactor; }
  const std::map<uint16_t, Entry>& GetTemplates() const { return m_templates; }

 private:
  std::string m_folder;
  float m_materialFactor;
  std::map<uint16_t, Entry> m_templates;
};

}  // namespace Visual
