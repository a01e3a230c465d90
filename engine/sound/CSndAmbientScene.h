// A level's ambient sounds: the named templates and the placed instances, read from the level stream,
// playing around the sound main's listener.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sound/CSndAmbientInstance.h"
#include "engine/sound/CSndAmbientTemplate.h"

class CBaseStreamIn;
class CSndMain;

class CSndAmbientScene {
 public:
  // Makes the scene's templates from their records.
  class CFactory {
   public:
    virtual ~CFactory() = default;
    // One template record; null when it is dropped (the stream stays in step unless it failed).
    virtual CSndAmbientTemplate* CreateTemplate(CBaseStreamIn& in);
  };

  // Reads the scene's records. The records carry no day/night variant: the one set serves every variant.
  // Counts that cannot fit in the bytes left, or any cut, leave the scene empty and the stream failed.
  // Instances of an unknown template name (exact and case-sensitive), with a position, scale or scaled
  // radius that is not finite are read and dropped. factory: null for the plain one. seed: the scene's own
  // generator's, for the draws of its channels.
  CSndAmbientScene(CBaseStreamIn& in, uint32_t variant, CFactory* factory = nullptr, uint32_t seed = 1);
  ~CSndAmbientScene();
  CSndAmbientScene(const CSndAmbientScene&) = delete;
  CSndAmbientScene& operator=(const CSndAmbientScene&) = delete;

  // seconds: the real frame time. Every instance around the sound main's listener plays, the others stop.
  void Update(float seconds);

  const std::vector<std::unique_ptr<CSndAmbientTemplate>>& GetTemplates() const { return m_templates; }
  const std::vector<std::unique_ptr<CSndAmbientInstance>>& GetInstances() const { return m_instances; }
  CSndAmbientRandom& GetRandom() { return m_random; }

 private:
  void Clear();

  // Before the instances: their channels draw from it until they go.
  CSndAmbientRandom m_random;
  std::vector<std::unique_ptr<CSndAmbientTemplate>> m_templates;
  std::vector<std::unique_ptr<CSndAmbientInstance>> m_instances;
  // The sound main the sounds came from: when it has gone, they went with it.
  CSndMain* m_sound;
};
