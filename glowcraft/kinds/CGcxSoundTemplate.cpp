/*
 * Loads the sound entries and distances of an effect file and hands them to the game by index and
 * to the sound elements as a block. The file constructor reads the common block, then the sound
 * block, and scales the distances last. Copies take the finished block over, so nothing is scaled
 * twice.
 */
#include "glowcraft/kinds/CGcxSoundTemplate.h"

#include <new>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxSoundElement.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

CBaseStreamIn& ReadSoundBlock(CBaseStreamIn& in, GcxSoundBlock& block) {
  uint32_t version = 0, count = 0;
  in >> version >> block.minDistance >> block.maxDistance >> block.reservedValue >> block.selectionMode;
  in >> block.pitchVariation >> block.volumeVariation >> count;
  // Entries already in the block are replaced. Each new one starts from the struct's defaults, so
  // a version 1 file leaves duration at 1 and flags at 6.
  block.entries.clear();
  // The smallest entry is a volume and an empty name: a count past that many is cut to what is there.
  const int64_t smallest = 8 + (version >= 2 ? 4 : 0) + (version >= 3 ? 4 : 0);
  for (uint32_t i = 0; i < count && in.Remaining() >= smallest; ++i) {
    GcxSoundEntry& entry = block.entries.emplace_back();
    in >> entry.volume;
    if (version >= 2) in >> entry.duration;
    in >> entry.fileName;
    if (version >= 3) in >> entry.flags;
  }
  return in;
}

CGcxSoundTemplate::CGcxSoundTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in,
                                     float scale)
    : CGcxEffectElementTemplate(kSoundCode, owner, name) {
  SetFlag(kFlagDepthGroup, false);
  SetDuration(1.0f);
  uint16_t version = 0;
  in >> version;
  ReadCommonBlock(in);
  ReadSoundBlock(in, m_block);
  const CGcxManager* manager = GetManager();
  // The manager's scale and the file's multiply: 2 and 0.25 give 0.5, which turns distances of 4
  // and 12 into 2 and 6.
  const float k = (manager ? manager->GetScale() : 1.0f) * scale;
  m_block.minDistance *= k;
  m_block.maxDistance *= k;
}

// The block keeps its defaults and has no entries, so an element made from this template plays
// nothing.
CGcxSoundTemplate::CGcxSoundTemplate(CGcxEffectTemplate* owner, const std::string& name)
    : CGcxEffectElementTemplate(kSoundCode, owner, name) {
  SetFlag(kFlagDepthGroup, false);
  SetFlag(kFlagRepeat, false);
  SetDuration(1.0f);
}

CGcxSoundTemplate::CGcxSoundTemplate(const CGcxSoundTemplate& source, CGcxEffectTemplate* owner)
    : CGcxEffectElementTemplate(kSoundCode, source, owner), m_block(source.m_block) {
  SetFlag(kFlagDepthGroup, false);
  SetFlag(kFlagRepeat, false);
  SetDuration(1.0f);
}

// Returns null if the template's own allocation fails, so callers must check.
CGcxEffectElementTemplate* CGcxSoundTemplate::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                   CBaseStreamIn& in, float scale) {
  return new (std::nothrow) CGcxSoundTemplate(owner, name, in, scale);
}

// An index past the end gives null. The pointer belongs to the entry's string and is valid only
// while the template and that entry exist.
const char* CGcxSoundTemplate::GetSoundName(unsigned index) {
  return index < m_block.entries.size() ? m_block.entries[index].fileName.c_str() : nullptr;
}

// An index past the end gives 0, not the default of 6 that an entry without stored flags has.
int CGcxSoundTemplate::GetSoundFlags(unsigned index) {
  return index < m_block.entries.size() ? m_block.entries[index].flags : 0;
}

CGcxEffectElement* CGcxSoundTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxSoundElement(effect, this);
  if (effect && effect->GetResponder()) effect->GetResponder()->OnSoundElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxSoundTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxSoundTemplate(*this, owner);
}

}  // namespace glowcraft
