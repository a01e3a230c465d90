// The lighting of a level for its eight day/night variants: per variant the environment settings and a
// light-map set, and the lamps of the chosen variant, added to the render list as flickering spot lights.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game/visual/CLightInstance.h"
#include "game/visual/CLightMaps.h"
#include "game/visual/CLightParameter.h"
#include "game/visual/CLightSettings.h"

class CBaseStreamIn;
class CScnList;
struct CDspViewFrustum;

namespace Visual {

class CLightScene {
 public:
  static constexpr uint32_t kVariantCount = 8;

  // Reads the light-scene part of the visual section for one variant (0 to 7). workerCount as
  // CLightMaps. A cut section keeps what was read whole.
  CLightScene(CBaseStreamIn& in, uint32_t variant, int workerCount = 0);
  virtual ~CLightScene();
  CLightScene(const CLightScene&) = delete;
  CLightScene& operator=(const CLightScene&) = delete;

  virtual CLightParameter* CreateParameter(CBaseStreamIn& in);
  virtual CLightInstance* CreateInstance(CBaseStreamIn& in, CLightParameter* parameter);

  // Every lamp of the current variant, in name order, as a spot light at the list's frame time.
  void AddLights(const CDspViewFrustum* camera, CScnList& list);

  uint32_t GetVariant() const { return m_variant; }
  const CLightSettings& GetSettings(uint32_t variant) const { return *m_settings[variant % kVariantCount]; }
  CLightMaps& GetLightMaps(uint32_t variant) const { return *m_lightMaps[variant % kVariantCount]; }
  CLightMaps& GetCurrentLightMaps() const { return *m_lightMaps[m_variant]; }
  const std::map<std::string, std::unique_ptr<CLightParameter>>& GetParameters() const {
    return m_parameters;
  }
  const std::map<std::string, std::unique_ptr<CLightInstance>>& GetLamps() const { return m_lamps; }

 private:
  void Read(CBaseStreamIn& in, int workerCount);

  std::map<std::string, std::unique_ptr<CLightParameter>> m_parameters;
  std::map<std::string, std::unique_ptr<CLightInstance>> m_lamps;
  uint32_t m_variant;
  std::unique_ptr<CLightSettings> m_settings[kVariantCount];
  std::unique_ptr<CLightMaps> m_lightMaps[kVariantCount];
  uint32_t m_lampCount = 0;
};

}  // namespace Visual
