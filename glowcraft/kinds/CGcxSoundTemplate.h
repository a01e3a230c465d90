// Sound elements' templates: the entries a sound element chooses from, with the distances and the random
// spread of pitch and volume. The game reads the entries when the file loads and plays them when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;

struct GcxSoundEntry {
  float volume = 1.0f;
  float duration = 1.0f;  // seconds until the element plays its next entry
  std::string fileName;
  int32_t flags = 6;  // the game's, handed on unread
};

struct GcxSoundBlock {
  float minDistance = 4.0f;
  float maxDistance = 12.0f;
  float pitchVariation = 0.0f;
  float volumeVariation = 0.0f;
  int32_t reservedValue = 0;
  std::vector<GcxSoundEntry> entries;
  int32_t selectionMode = 0;  // 1 the entries in order, anything else at random
};

// Versions 1 to 3 (compared unsigned): entry durations from 2, flags from 3. An entry count beyond the bytes
// left reads only the entries present.
CBaseStreamIn& ReadSoundBlock(CBaseStreamIn& in, GcxSoundBlock& block);

class CGcxSoundTemplate : public CGcxEffectElementTemplate, public GcxEffectSoundElementTemplate {
 public:
  static constexpr uint32_t kSoundCode = 0x73646678;  // "sdfx"

  CGcxSoundTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in, float scale);
  CGcxSoundTemplate(CGcxEffectTemplate* owner, const std::string& name);
  CGcxSoundTemplate(const CGcxSoundTemplate& source, CGcxEffectTemplate* owner);

  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale);

  int32_t Announce(GcxEffectTemplateResponder& responder) override { return responder.OnSoundTemplate(this); }
  CGcxEffectElement* CreateElement(CGcxEffect* effect) override;
  CGcxEffectElementTemplate* Clone(CGcxEffectTemplate* owner) override;

  int GetSoundCount() override { return int(m_block.entries.size()); }
  const char* GetSoundName(unsigned index) override;
  int GetSoundFlags(unsigned index) override;
  float GetMinDistance() override { return m_block.minDistance; }
  float GetMaxDistance() override { return m_block.maxDistance; }

  const GcxSoundBlock& GetBlock() const { return m_block; }

 private:
  GcxSoundBlock m_block;
};

}  // namespace glowcraft
