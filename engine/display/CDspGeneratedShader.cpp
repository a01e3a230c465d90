// Choosing, creating, binding and feeding the generated shader variants.
#include "engine/display/CDspGeneratedShader.h"

#include <cstring>

#include "code_shared/base/CBaseInflatedBuffer.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspStatistics.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"
#include "engine/display/dx9/CDspShadowMapDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace DspGeneratedShaderDetail {

// Both tables start with -2 in their first entry: not built yet.
int g_vertexSlots[63] = {-2};
// The entries after the first start as 0, which is a valid slot number, so entry 0 must be tested
// before the table is read.
int g_pixelSlots[128] = {-2};
std::string g_lastDiagnostic;
// Refused selections since the start; the display runs on one thread.
uint32_t g_refusals = 0;

// Numbers the 48 valid combinations. Clip varies fastest, then fog (step 2), shadow (4), skin (8)
// and custom (24): bits 0x19, custom with fog and skin 1, get slot 24 + 2 + 8 = 34. The highest
// valid index is 62, hence 63 entries.
void BuildVertexTable() {
  // Combinations the loops do not reach, those with both skin bits set, stay -1 and are refused by
  // Select.
  for (int& v : g_vertexSlots) v = -1;
  int slot = 0;
  for (int custom = 0; custom < 2; ++custom)
    for (int skin = 0; skin < 3; ++skin)
      for (int shadow = 0; shadow < 2; ++shadow)
        for (int fog = 0; fog < 2; ++fog)
          for (int clip = 0; clip < 2; ++clip)
            g_vertexSlots[custom * 0x10 + skin + shadow * 4 + fog * 8 + clip * 0x20] = slot++;
}

// Each pair is a light code and the most lights it covers. The order must stay ascending, because
// LightCode takes the first pair that is large enough.
const uint32_t kLightCodes[5][2] = {{0, 2}, {1, 3}, {3, 4}, {7, 6}, {15, 8}};

// Numbers 40 slots: five light codes, then steps of 5 for bit 0x10, 10 for 0x40 and 20 for 0x20.
// Bits 0x33 get 20 + 5 + 2 = 27. Low bits that form no light code, such as 2, stay -1.
void BuildPixelTable() {
  for (int& v : g_pixelSlots) v = -1;
  int slot = 0;
  for (int b5 = 0; b5 < 2; ++b5)
    for (int b6 = 0; b6 < 2; ++b6)
      for (int b4 = 0; b4 < 2; ++b4)
        for (const auto& code : kLightCodes)
          g_pixelSlots[code[0] | b4 * 0x10 | b5 * 0x20 | b6 * 0x40] = slot++;
}

}  // namespace DspGeneratedShaderDetail

using namespace DspGeneratedShaderDetail;

CDspGeneratedShader::CDspGeneratedShader(int kind, int descriptorCount, int slotCount, uint32_t featureMask)
    : m_kind(kind),
      m_descriptorCount(descriptorCount),
      m_featureMask(featureMask),
      m_slotCount(slotCount),
      m_slots(new Slot[size_t(slotCount)]) {}

CDspGeneratedShader::~CDspGeneratedShader() {
  CDspShaderManagerDX9* manager = CDspShaderManagerDX9::Get();
  // Slots that were never bound have a negative handle and nothing to release. Without a manager
  // the handles are passed over and only the slot array is freed.
  for (int i = 0; i < m_slotCount; ++i)
    if (m_slots[i].handle >= 0 && manager) manager->ReleaseShader(m_slots[i].handle);
  delete[] m_slots;
}

const std::string& CDspGeneratedShader::GetLastDiagnostic() { return g_lastDiagnostic; }

// Only records the text; Refused does the counting and clears the row.
void CDspGeneratedShader::Refuse(const std::string& names) { g_lastDiagnostic = names; }

uint32_t CDspGeneratedShader::GetRefusalCount() { return g_refusals; }

// Returns false so that a caller can refuse and leave in one statement.
bool CDspGeneratedShader::Refused() {
  // No row: the caller's columns are -1, so no constant or sampler of another class is written.
  m_currentRow = nullptr;
  ++g_refusals;
  return false;
}

// Takes the variant with the highest model the device can run; among equal models the last one
// wins. With models 1, 2 and 3 and a device value of 2, the second is chosen. Without a display
// the device value is 0, which rules out any model above 0.
bool CDspGeneratedShader::FindVariant(uint32_t feature, CDspShaderDescriptor* out, const int32_t** row) {
  CDspMain* display = CDspMain::Get();
  const uint32_t device = display ? display->GetShaderVersion(m_kind) : 0;
  int found = -1;
  uint32_t best = 0;
  for (int i = 0; i < m_descriptorCount; ++i) {
    CDspShaderDescriptor d{};
    GetDescriptor(i, &d);
    if (d.feature != feature || d.model > device) continue;
    if (found < 0 || d.model >= best) {
      found = i;
      best = d.model;
      if (out) *out = d;
    }
  }
  if (found < 0) return false;
  m_model = best;
  // The constant row belongs to the same descriptor index as the code, so registers and shader
  // always match.
  if (row) *row = GetConstantRow(found);
  return true;
}

// Creates the slot's shader on first use and afterwards only binds it. The feature matters just
// for that first creation, so slot and feature must belong together as SlotOf pairs them.
bool CDspGeneratedShader::BindSlot(int slot, uint32_t feature) {
  if (slot < 0 || slot >= m_slotCount) return false;
  Slot& s = m_slots[slot];
  if (s.handle < 0) {
    CDspShaderDescriptor d{};
    const int32_t* row = nullptr;
    CDspShaderManagerDX9* manager = CDspShaderManagerDX9::Get();
    if (!manager || !FindVariant(feature, &d, &row)) {
      Refuse("no variant for feature " + std::to_string(feature));
      return Refused();
    }
    // The unpacked code lives only for this block; later binds need just the handle.
    CBaseInflatedBuffer bytes(d.data, d.packedSize, d.unpackedSize);
    if (!bytes.IsValid()) return Refused();
    int handle = -1;
    const bool made = m_kind == 0 ? manager->CreateVertexShader(bytes.GetData(), bytes.GetSize(), &handle)
                                  : manager->CreatePixelShader(bytes.GetData(), bytes.GetSize(), &handle);
    if (!made || handle < 0) return Refused();
    // Handle and row are stored only after creation succeeded, so a failed slot stays empty and
    // the next selection tries again.
    s.handle = handle;
    s.row = row;
  }
  m_currentRow = s.row;
  if (m_kind == 0) {
    if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetShader(s.handle);
  } else if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetPixelShader(s.handle);
  }
  return true;
}

// Vertex classes.

CDspGeneratedVertexShader::CDspGeneratedVertexShader(int descriptorCount, uint32_t featureMask)
    : CDspGeneratedShader(0, descriptorCount, kSlotCount, featureMask) {
  if (g_vertexSlots[0] == -2) BuildVertexTable();
}

// Tests for the table itself, so it gives the right slot even before the first vertex class is
// constructed.
int CDspGeneratedVertexShader::SlotOf(uint32_t bits) {
  if (g_vertexSlots[0] == -2) BuildVertexTable();
  return bits < 63 ? g_vertexSlots[bits] : -1;
}

std::string CDspGeneratedVertexShader::FeatureNames(uint32_t bits) {
  static const char* const names[] = {"shadowmap", "volumefog_x1", "custom", "clipplanes"};
  std::string text;
  if ((bits & 3) == 1) text += "softskinned ";
  if ((bits & 3) == 2) text += "rigidskinned ";
  if ((bits & 3) == 3) text += "softskinned rigidskinned ";
  // The names stand for bits 4, 8, 0x10 and 0x20 in that order: bits 0xA give "rigidskinned
  // volumefog_x1 ".
  for (int i = 0; i < 4; ++i)
    if (bits & (4u << i)) text += std::string(names[i]) + " ";
  return text;
}

bool CDspGeneratedVertexShader::Select(uint32_t bits) {
  const int slot = SlotOf(bits);
  // A refused combination binds nothing, so the shader set before stays on the device and
  // m_boundFeature keeps its value.
  if (slot < 0) {
    Refuse(FeatureNames(bits));
    return Refused();
  }
  if (!BindSlot(slot, bits)) return false;
  m_boundFeature = bits;
  return true;
}

uint32_t CDspGeneratedVertexShader::SelectWithPalette(const CDspSkinningPalette& palette) {
  if (Select(palette.soft ? 1 : 2)) {
    CDspVertexStateDX9* vs = CDspVertexStateDX9::Get();
    const int first = GetPaletteRegister();
    // The same limit of 256 registers as in UploadSkinningPalette: bones that do not fit whole are
    // left out.
    if (vs && first >= 0 && palette.indices && palette.matrices)
      for (uint32_t i = 0; i < palette.count && uint32_t(first) + 3 * i + 3 <= 256; ++i)
        vs->SetConstants(palette.matrices + size_t(palette.indices[i]) * 12, uint32_t(first) + 3 * i, 3);
  }
  return 0xC;
}

// Context features count only where the class mask allows them, while callerBits are taken as they
// are. A rigid palette and a fog volume under mask 0xB give bits 2 | 8 = 0xA and format 8. The
// format is returned even when the selection is refused.
uint32_t CDspGeneratedVertexShader::Apply(const CDspContext* context, const CMatVector4* eye, int reserved,
                                          uint32_t callerBits) {
  (void)reserved;
  uint32_t features = 0, format = 0;
  const uint32_t mask = GetFeatureMask();
  if (context) {
    if (const CDspSkinningPalette* palette = context->GetSkinningPalette(); palette && (mask & 3)) {
      features |= palette->soft ? 1 : 2;
      format = palette->soft ? 0xC : 0x8;
    }
    if (context->GetFogVolumeCount() > 0 && (mask & 8)) features |= 8;
    if (context->GetProjector() && (mask & 4)) features |= 4;
  }
  const uint32_t bits = callerBits | features;
  // Selection must come before the uploads, because the register numbers are read from the row of
  // the variant just bound.
  if (!Select(bits)) return format;
  if (context) {
    if ((bits & 3) && GetPaletteRegister() >= 0)
      context->UploadSkinningPalette(uint32_t(GetPaletteRegister()));
    if ((bits & 8) && GetFogVolumeRegister() >= 0)
      context->UploadFogVolumes(uint32_t(GetFogVolumeRegister()));
    // The projector is tested again because callerBits may ask for bit 4 when the context has
    // none.
    if ((bits & 4) && GetProjectorRegister() != -1 && context->GetProjector())
      if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get())
        vs->SetConstants(context->GetProjector()->GetProjectorMatrix(), uint32_t(GetProjectorRegister()), 4);
  }
  if (eye && GetSpareRegister() != -1)
    if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get())
      vs->SetConstants(&eye->x, uint32_t(GetSpareRegister()), 1);
  return format;
}

// Pixel classes.

CDspGeneratedPixelShader::CDspGeneratedPixelShader(int descriptorCount, uint32_t featureMask)
    : CDspGeneratedShader(1, descriptorCount, kSlotCount, featureMask) {
  if (g_pixelSlots[0] == -2) BuildPixelTable();
}

int CDspGeneratedPixelShader::SlotOf(uint32_t bits) {
  if (g_pixelSlots[0] == -2) BuildPixelTable();
  return bits < 128 ? g_pixelSlots[bits] : -1;
}

// Picks the smallest code that covers the count: 5 lights give code 7, which covers 6, and no
// lights give code 0.
uint32_t CDspGeneratedPixelShader::LightCode(int lightCount) {
  for (const auto& code : kLightCodes)
    if (int(code[1]) >= lightCount) return code[0];
  return 15;
}

uint32_t CDspGeneratedPixelShader::ContextFeatures(const CDspContext& context) {
  int n = context.GetLightCount() + (context.HasDirectionalLight() ? 1 : 0);
  // Eight slot lights and the directional one make nine, but no code covers more than eight;
  // BuildLightArrays leaves out the last.
  if (n > 8) n = 8;
  const uint32_t code = LightCode(n);
  uint32_t bits = code;
  // With three point lights and a directional light, n is 4 and the code 3; bit 0x10 joins it
  // below, giving 0x13.
  if (context.GetFlags() & 1) bits |= 0x20;
  // Every light a point light: the count of lights leaves out the directional one.
  if (context.GetPointLightCount() >= context.GetLightCount() && n != 0 && code != 0) bits |= 0x10;
  return bits;
}

// The light codes are runs of low bits, so a mask whose light part is such a run still leaves a
// code with a slot: code 7 under mask 3 becomes 3, which covers four lights.
bool CDspGeneratedPixelShader::Apply(uint32_t bits, const CDspContext* context) {
  // A class that takes fewer lights or none drops the context's bits it has no variants for.
  if (context) bits |= ContextFeatures(*context) & GetFeatureMask();
  const int slot = SlotOf(bits);
  if (slot < 0) {
    Refuse("pixel features " + std::to_string(bits));
    return Refused();
  }
  if (!BindSlot(slot, bits)) return false;
  // Runs after the bind, since the light and colour registers depend on the bound row.
  if (context) UploadLights(*context);
  return true;
}

// Both arrays need room for 2 * slots vectors. The directional light comes first, then the
// context's lights until the slots run out, then fillers.
void CDspGeneratedPixelShader::BuildLightArrays(const CDspContext& context, int slots, CMatVector4* lights,
                                                CMatVector4* spots) {
  int at = 0;
  if (context.HasDirectionalLight() && at < slots) {
    const CMatVector3& d = context.GetLightDirection();
    const CMatVector4& c = context.GetLightColor();
    // The directional light becomes a position far against its direction: (0, -1, 0) gives (0,
    // 1e9, 0). The 0 in w, where other lights hold 1 / range^2, means no falloff with distance.
    lights[0].Set(d.x * -1e9f, d.y * -1e9f, d.z * -1e9f, 0.0f);
    lights[1].Set(c.x, c.y, c.z, 0.0f);
    spots[0].Set(0, 0, 0, 0);
    spots[1].Set(-1, 0, 1, 0);
    ++at;
  }
  const CMatVector4* a = context.GetLightsA();
  const CMatVector4* b = context.GetLightsB();
  // The two indices differ by one when a directional light holds slot 0.
  for (int i = 0; i < context.GetLightCount() && at < slots; ++i, ++at) {
    lights[2 * at] = a[2 * i];
    lights[2 * at + 1] = a[2 * i + 1];
    spots[2 * at] = b[2 * i];
    spots[2 * at + 1] = b[2 * i + 1];
  }
  // Unused slots must be written, as the caller's scratch still holds an earlier draw's lights.
  // They get black and a 1 / range^2 of 1000, a range of about 0.03.
  for (; at < slots; ++at) {
    lights[2 * at].Set(0, 0, 0, 1000);
    lights[2 * at + 1].Set(0, 0, 0, 0);
    spots[2 * at].Set(0, 0, 0, 0);
    spots[2 * at + 1].Set(-1, 0, 1, 0);
  }
}

void CDspGeneratedPixelShader::UploadLights(const CDspContext& context) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  // Sent before the slot count is tested, so a class without lights still receives its colours.
  if (GetColorsRegister() != -1) {
    const CMatVector4 colors[2] = {context.GetColor(0), context.GetColor(1)};
    rs->SetPixelConstants(&colors[0].x, uint32_t(GetColorsRegister()), 2);
  }
  const int slots = GetLightSlotCount();
  // Eight slots of two vectors are exactly what the scratch arrays hold; more would run past them.
  if (slots <= 0 || slots > 8) return;
  // Every draw of a lit material comes here: scratch kept between calls spares zeroing 32 vectors a
  // draw (the render core draws from one thread), and only the slots' entries are filled and read.
  static CMatVector4 lights[16], spots[16];
  BuildLightArrays(context, slots, lights, spots);
  if (GetSpotLightsRegister() != -1)
    rs->SetPixelConstants(&spots[0].x, uint32_t(GetSpotLightsRegister()), 2 * slots);
  if (GetLightsRegister() != -1)
    rs->SetPixelConstants(&lights[0].x, uint32_t(GetLightsRegister()), 2 * slots);
  // Counts slots, fillers included, not the lights of the context.
  if (CDspStatistics* stats = CDspStatistics::Get()) stats->lightUploads += uint32_t(slots);
}

// Applies the shader for the lifetime of this object; a null shader makes every step do nothing.
CDspPixelShaderSelect::CDspPixelShaderSelect(CDspGeneratedPixelShader* shader, uint32_t bits,
                                             const CDspContext* context)
    : m_shader(shader) {
  if (m_shader) m_shader->Apply(bits, context);
}

CDspPixelShaderSelect::~CDspPixelShaderSelect() {
  // Setting m_keep leaves the shader bound after the scope ends.
  if (m_shader && !m_keep) m_shader->Unbind();
}

// Switches the variant without unbinding in between; the destructor still unbinds once.
void CDspPixelShaderSelect::Reapply(uint32_t bits, const CDspContext* context) {
  if (m_shader) m_shader->Apply(bits, context);
}
