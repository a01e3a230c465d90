/*
 * Loads an effect file through the responder and builds element templates from its records, then
 * creates running effects from them. The constructor loads at once, and each record's code selects
 * a reader from a table shared by all templates. Kinds must therefore be registered before a
 * template is constructed, or their records yield no elements.
 */
#include "glowcraft/runtime/CGcxEffectTemplate.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <new>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {
namespace {

// The table is built on first use, so registration works even from static initialisers that run
// before those of this file.
std::map<uint32_t, CGcxEffectTemplate::KindReader>& Kinds() {
  static std::map<uint32_t, CGcxEffectTemplate::KindReader> kinds;
  return kinds;
}

// The smallest record: an empty name (4 bytes) and a two-byte code.
constexpr int64_t kSmallestRecord = 6;
constexpr int64_t kExtraBlockBytes = 20;

}  // namespace

// A null reader removes the kind; registering a code again replaces its reader.
void CGcxEffectTemplate::RegisterKind(uint32_t code, KindReader reader) {
  if (reader)
    Kinds()[code] = reader;
  else
    Kinds().erase(code);
}

CGcxEffectTemplate::KindReader CGcxEffectTemplate::FindKind(uint32_t code) {
  const auto found = Kinds().find(code);
  return found == Kinds().end() ? nullptr : found->second;
}

CGcxEffectTemplate::CGcxEffectTemplate(CGcxManager* manager, const std::string& name,
                                       GcxEffectTemplateResponder* responder)
    : m_responder(responder), m_manager(manager) {
  Load(name);
}

CGcxEffectTemplate::~CGcxEffectTemplate() {
  for (CGcxEffectElementTemplate* elementTemplate : m_elementTemplates) delete elementTemplate;
  m_elementTemplates.clear();
}

void CGcxEffectTemplate::Release() { delete this; }

GcxEffect* CGcxEffectTemplate::CreateEffect(GcxEffectResponder* responder) {
  // Returns null when memory for the effect object itself cannot be had.
  return new (std::nothrow) CGcxEffect(this, responder);
}

void CGcxEffectTemplate::Load(const std::string& name) {
  // Without a responder there is no source for the file, and the template stays empty.
  if (!m_responder) return;
  std::string lowered = name;
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));

  // The manager's buffer spares an allocation; a private one is made only without it or when the
  // file proves too large.
  unsigned char* buffer = m_manager ? m_manager->GetFileBuffer() : nullptr;
  int32_t capacity = buffer ? CGcxManager::kFileBufferSize : 0;
  std::unique_ptr<unsigned char[]> larger;
  if (!buffer) {
    capacity = kFileCapacity;
    larger.reset(new unsigned char[size_t(capacity)]);
    buffer = larger.get();
  }
  int32_t bytes = m_responder->LoadFile(lowered.c_str(), buffer, capacity);
  // A file that fills the buffer may have been cut: ask again with room to spare.
  while (bytes >= capacity && capacity < kLargestFile) {
    capacity *= 2;
    larger.reset(new unsigned char[size_t(capacity)]);
    buffer = larger.get();
    // The new buffer starts empty, so the file is loaded again from its beginning.
    bytes = m_responder->LoadFile(lowered.c_str(), buffer, capacity);
  }
  // A negative result becomes an empty stream, and the size never exceeds the buffer.
  bytes = std::clamp(bytes, 0, capacity);
  CBaseMemoryStreamIn in(buffer, bytes, false, false);
  ReadEffectFile(in);
}

void CGcxEffectTemplate::ReadEffectFile(CBaseStreamIn& in) {
  uint8_t version = 0;
  in >> version;
  // The header grows with the version: version 7 reads duration, scale and flags but not the
  // reserved field.
  if (version >= 2) in >> m_duration >> m_elementScale;
  if (version >= 7) in >> m_flags;
  if (version >= 8) in >> m_reserved;

  int32_t count = 0;
  in >> count;
  if (count <= 0) return;
  // The count comes from the file: reserve no more than the bytes left could hold.
  m_elementTemplates.reserve(size_t(in.Fitting(count, kSmallestRecord)));

  // The manager's flag overrides the scale from the file for the readers and the placement alike.
  const bool unitScale = m_manager && (m_manager->GetFlags() & kManagerFlagUnitElementScale);
  const float scale = unitScale ? 1.0f : m_elementScale;
  for (int32_t record = 0; record < count; ++record) {
    const int64_t before = in.Remaining();
    std::string name;
    in >> name;
    // Even an empty name takes 4 bytes, so an unmoved stream means the data has ended, whatever
    // the count claims.
    if (in.Remaining() == before) break;  // no name: nothing more to read

    CMatVector3 position{0, 0, 0};
    CMatVector3 angles{0, 0, 0};
    float startDelay = 0.0f;
    uint8_t repeat = 1;
    // Up to version 5 the placement stands before the code and is held here until the template
    // exists.
    if (version <= 5) {
      if (version <= 1) {
        in >> position.x >> position.y >> position.z;
        // The nine matrix values are read only to move past them; the angles that follow give the
        // rotation.
        float rotation[9];
        for (float& value : rotation) in >> value;
        in >> angles.x >> angles.y >> angles.z;
      } else {
        in >> startDelay >> position.x >> position.y >> position.z >> angles.x >> angles.y >> angles.z;
      }
      if (version >= 4) in >> repeat;
    }

    uint32_t code = 0;
    if (version <= 4) {
      int16_t legacy = 0;
      in >> legacy;
      // The old 16-bit code knows one kind, -255; any other value becomes 0, which has no reader.
      code = legacy == -255 ? kEmitterCode : 0;
    } else {
      in >> code;
    }

    const KindReader reader = code ? FindKind(code) : nullptr;
    if (!reader) continue;  // unknown kind: the next record is read from where the stream stands
    CGcxEffectElementTemplate* elementTemplate = reader(this, name, in, scale);
    if (!elementTemplate) continue;
    if (m_responder) elementTemplate->SetResponderIndex(elementTemplate->Announce(*m_responder));
    // Set after the reader has run, so these values replace whatever placement, repeat flag and
    // delay it left. A repeat byte other than 1 clears the flag.
    if (version <= 5) {
      elementTemplate->SetPlacement(position, angles);
      elementTemplate->SetFlag(CGcxEffectElementTemplate::kFlagRepeat, repeat == 1);
      elementTemplate->SetStartDelay(startDelay);
    }
    // Has to follow SetPlacement, because the local transform is built from the position and
    // angles.
    elementTemplate->ApplyScale(scale);
    if (version <= 1) {
      // The oldest records end with counted blocks that are skipped to reach the next record: a
      // count of 3 skips 60 bytes, or what is left if that is less.
      int32_t extra = 0;
      in >> extra;
      if (extra > 0) {
        // Skip no further than the end, so the count cannot overflow the skip.
        const int64_t skip = std::min<int64_t>(int64_t(extra) * kExtraBlockBytes, in.Remaining());
        if (auto* seekable = dynamic_cast<CBaseStreamInSeekable*>(&in))
          seekable->Skip(int(skip));
        else
          for (int64_t i = 0; i < skip; ++i) {
            uint8_t dropped;
            in >> dropped;
          }
      }
    }
    // From here the template owns the element template and deletes it in its destructor.
    m_elementTemplates.push_back(elementTemplate);
  }
}

}  // namespace glowcraft
