// The material base: the parameter blocks of material streams and the choice of kind by type code.
#include "engine/display/CDspMaterial.h"

#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMaterialCallbacks.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspStandardMaterials.h"

namespace DspMaterialDetail {

// A count of entries of at least entrySize bytes each that the stream cannot hold fails it.
bool CountFits(CBaseStreamIn& stream, uint32_t count, uint32_t entrySize) {
  if (stream.HasFailed()) return false;
  // The product is taken in 64 bits: 0x40000000 entries of 4 bytes make 0x100000000, which 32 bits
  // would wrap to 0 and let through. An exact fit passes, so 3 entries of 8 bytes need just 24
  // bytes left.
  if (uint64_t(count) * entrySize > stream.Remaining()) {
    stream.MarkFailed();
    return false;
  }
  return true;
}

}  // namespace DspMaterialDetail

// A constructor has no result to return, so the answer of ReadParameters is dropped here; Read
// learns of a failure from the stream's failed state instead.
CDspMaterial::CDspMaterial(CBaseStreamIn& stream, uint32_t blendMode) : m_blendMode(blendMode) {
  ReadParameters(stream);
}

CDspMaterial::~CDspMaterial() = default;

// Answering false at once ends the loop in CDspMesh::DrawPasses before its first extra pass, so a
// kind that doesn't override this is drawn once.
bool CDspMaterial::NextPass(CDspView*, const CDspContext*, int) { return false; }

void CDspMaterial::EndPasses(int, bool) {}

CDspTexture* CDspMaterial::GetTexture(uint32_t) const { return nullptr; }

void CDspMaterial::Describe(CDspMaterialDescription&) const {}

// Entries are appended to the lists, not put in place of old ones, so a second call on the same
// material would add to what the first one read.
bool CDspMaterial::ReadParameters(CBaseStreamIn& stream) {
  using DspMaterialDetail::CountFits;
  uint32_t hasFlags = 0, count = 0;
  stream >> hasFlags >> count;
  // A texture entry varies in length with its name, so 12 is only a minimum; the failure test
  // inside the loop covers what this check can't foresee.
  if (!CountFits(stream, count, 12)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CDspMaterialTextureParameter p;
    stream >> p.code >> p.fileName >> p.levelSkip;
    if (stream.HasFailed()) return false;
    // The entry joins the list only after all its fields were read, so a stream cut short never
    // leaves a half-filled one behind.
    m_textures.push_back(std::move(p));
  }
  stream >> count;
  // A colour is a code and three floats, 4 + 3 * 4 = 16 bytes, so a count of 2 needs at least 32
  // bytes left.
  if (!CountFits(stream, count, 16)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CDspMaterialColorParameter p;
    stream >> p.code >> p.color[0] >> p.color[1] >> p.color[2];
    if (stream.HasFailed()) return false;
    m_colors.push_back(p);
  }
  stream >> count;
  if (!CountFits(stream, count, 8)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CDspMaterialScalarParameter p;
    stream >> p.code >> p.value;
    if (stream.HasFailed()) return false;
    m_scalars.push_back(p);
  }
  stream >> count;
  if (!CountFits(stream, count, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    stream >> value;
    if (stream.HasFailed()) return false;
    m_choices.push_back(value);
  }
  // The word that announces the flags comes first in the block but the flags come last; without
  // them a new material keeps 0.
  if (hasFlags) stream >> m_parameterFlags;
  return !stream.HasFailed();
}

// Reads the type code, then lets the chosen class read the rest from the same stream position. The
// caller owns the material returned.
CDspMaterial* CDspMaterial::Read(CBaseStreamIn& stream) {
  if (stream.HasFailed()) return nullptr;
  uint16_t code = 0;
  stream >> code;
  if (stream.HasFailed()) return nullptr;
  CDspMaterial* material = nullptr;
  switch (code) {
    case CDspStdMaterial::kTypeCode:
      material = new CDspStdMaterial(stream);
      break;
    case CDspHeatHazeMaterial::kTypeCode:
      material = new CDspHeatHazeMaterial(stream);
      break;
    case CDspSingleColorMaterial::kTypeCode:
      material = new CDspSingleColorMaterial(stream);
      break;
    case CDspMonoColorMaterial::kTypeCode:
      material = new CDspMonoColorMaterial(stream);
      break;
    case CDspVertexColorMaterial::kTypeCode:
      material = new CDspVertexColorMaterial(stream);
      break;
    case CDspTexturedMaterial::kTypeCode:
      material = new CDspTexturedMaterial(stream);
      break;
    default:
      // Factories are asked in the order of the display's list and the first material made wins.
      // The stream isn't rewound between them, so a factory that declines a code must do so before
      // reading anything.
      if (CDspMain* display = CDspMain::Get())
        for (CDspMaterialCallbacks* callbacks : display->GetMaterialCallbacks()) {
          if (stream.HasFailed()) break;
          material = callbacks->Create(code, stream);
          if (material) break;
        }
      break;
  }
  // An unknown code leaves the rest of the stream unreadable: the reader must stop here.
  if (!material || stream.HasFailed()) {
    // Constructors can't refuse, so a material whose stream broke off exists by now and is deleted
    // here; for an unknown code the pointer is null and the delete does nothing. Marking the
    // stream matters in that second case, where no read has failed.
    delete material;
    stream.MarkFailed();
    return nullptr;
  }
  return material;
}

// With duplicate codes the first entry read wins. Either output may be null, and both keep their
// old values when the code isn't found.
bool CDspMaterial::FindTextureParameter(uint32_t code, std::string* fileName, uint32_t* levelSkip) const {
  for (const CDspMaterialTextureParameter& p : m_textures)
    if (p.code == code) {
      if (fileName) *fileName = p.fileName;
      if (levelSkip) *levelSkip = p.levelSkip;
      return true;
    }
  return false;
}

// Unlike the other two lookups this one writes its output without a null test, so color must point
// to three floats; it is left alone when the code is missing.
bool CDspMaterial::FindColorParameter(uint32_t code, float color[3]) const {
  for (const CDspMaterialColorParameter& p : m_colors)
    if (p.code == code) {
      for (int i = 0; i < 3; ++i) color[i] = p.color[i];
      return true;
    }
  return false;
}

bool CDspMaterial::FindScalarParameter(uint32_t code, float* value) const {
  for (const CDspMaterialScalarParameter& p : m_scalars)
    if (p.code == code) {
      if (value) *value = p.value;
      return true;
    }
  return false;
}

// Replaces the target's lists, flags and blend mode, dropping what it held. Members that a derived
// class adds aren't copied, and the target keeps its own type.
void CDspMaterial::CopyParameters(CDspMaterial* target) const {
  if (!target || target == this) return;
  target->m_parameterFlags = m_parameterFlags;
  target->m_stateFlags = m_stateFlags;
  target->m_blendMode = m_blendMode;
  target->m_textures = m_textures;
  target->m_colors = m_colors;
  target->m_scalars = m_scalars;
  target->m_choices = m_choices;
}

// Description builders.

void DspAddColorEntry(CDspMaterialDescription& description, const char* name, uint32_t code) {
  const float white[3] = {1.0f, 1.0f, 1.0f};
  DspAddColorEntryWithDefault(white, description, name, code);
}

void DspAddColorEntryWithDefault(const float defaultColor[3], CDspMaterialDescription& description,
                                 const char* name, uint32_t code) {
  CDspMaterialColorEntry entry;
  entry.name = name;
  entry.code = code;
  for (int i = 0; i < 3; ++i) entry.defaultColor[i] = defaultColor[i];
  description.colors.push_back(entry);
}

void DspAddTextureEntry(std::vector<CDspMaterialTextureEntry>& entries,
                        const CDspMaterialTextureEntry& entry) {
  entries.push_back(entry);
}

// Starts a choice without options; the DspAddOption calls that follow go to it until the next
// DspAddChoice, so the order of calls decides which choice owns an option.
void DspAddChoice(CDspMaterialDescription& description, const char* name) {
  CDspMaterialChoiceEntry entry;
  entry.name = name;
  description.choices.push_back(entry);
}

void DspAddOption(CDspMaterialDescription& description, const char* name, uint32_t value) {
  if (description.choices.empty()) return;
  description.choices.back().options.push_back({name, value});
}

void DspAddScalarEntry(CDspMaterialDescription& description, const CDspMaterialScalarEntry& entry) {
  description.scalars.push_back(entry);
}

void DspAddFlagEntry(CDspMaterialDescription& description, const CDspMaterialFlagEntry& entry) {
  description.flags.push_back(entry);
}
