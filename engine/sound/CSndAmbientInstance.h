// A placed ambient sound: its template, where it stands and how large, and one channel per channel of
// its template.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatSphere.h"
#include "engine/sound/CSndAmbientChannel.h"

class CSndAmbientTemplate;

class CSndAmbientInstance {
 public:
  // Bytes of the smallest record as the stream holds it.
  static constexpr uint64_t kMinRecordBytes = 28;

  // soundTemplate and random stay the scene's. The channels are made here, in the template's order.
  CSndAmbientInstance(const CSndAmbientTemplate* soundTemplate, const std::string& name, uint32_t id,
                      const CMatVector3& position, CSndAmbientRandom& random);
  CSndAmbientInstance(const CSndAmbientInstance&) = delete;
  CSndAmbientInstance& operator=(const CSndAmbientInstance&) = delete;

  // The sphere's radius becomes the template's times the scale.
  void SetScale(float scale);
  // listener: the listener's position in world units. Outside the sphere every channel stops; inside
  // (the surface counts as inside) each is updated.
  void Update(const CMatVector3& listener, float seconds);
  void Stop();

  const CSndAmbientTemplate* GetTemplate() const { return m_template; }
  const std::string& GetName() const { return m_name; }
  uint32_t GetId() const { return m_id; }
  float GetScale() const { return m_scale; }
  const CMatSphere& GetSphere() const { return m_sphere; }
  const std::vector<std::unique_ptr<CSndAmbientChannel>>& GetChannels() const { return m_channels; }

 private:
  const CSndAmbientTemplate* m_template;
  float m_scale = 1.0f;
  std::string m_name;
  uint32_t m_id;
  std::vector<std::unique_ptr<CSndAmbientChannel>> m_channels;
  CMatSphere m_sphere;
};
