/*
 * Loads a binary library of interface definitions and turns it into live resources and windows.
 * The constructor reads the file into memory and Load parses its sections in a fixed order into
 * tables keyed mostly by id, emptying them all on failure. CreateResources then hands sounds,
 * fonts and textures to the desktop and builds styles and resolved images from them. Instantiate
 * comes last, because it gives the visitor the style names and resolved images along with the
 * window records.
 */
#include "engine/ui/CUITemplates.h"

#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/UIDataFile.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Smallest bytes on disk of each record, so that a count is checked against what is left before
// anything is made for it.
constexpr uint64_t kNamedIdBytes = 4, kSoundBytes = 8, kColourBytes = 13, kFileBytes = 12, kImageBytes = 16;
constexpr uint64_t kStyleBytes = 33, kStateColourBytes = 13, kSlotBytes = 8, kStyleSoundBytes = 6;
// An empty template still holds an id, a name length, a window count and a hotkey count, four
// bytes each, which gives 16.
constexpr uint64_t kTemplateBytes = 16, kHotkeyBytes = 20, kWindowBytes = 75, kPropertyBytes = 6;

// The input variant of the process: 0 here, so a hotkey's first key code applies.
constexpr int kInputVariant = 0;

// Typed reads over a stream. Each method returns false on failure, so callers chain them with ||
// in file order; an output may already have been changed by then.
class CReader {
 public:
  explicit CReader(CBaseStreamIn& in) : m_in(in) {}
  template <typename T>
  bool Value(T& value) {
    if (!m_in.Read(&value, sizeof(T))) return false;
    // Swapping applies to the whole value, so T must be a plain scalar; single bytes have no order
    // to change.
    if (sizeof(T) > 1 && m_in.GetSwap()) ByteSwap(&value, sizeof(T));
    return true;
  }
  bool Count(uint32_t& count, uint64_t recordBytes) {
    return Value(count) && m_in.CanHold(count, recordBytes);
  }
  bool Count16(uint16_t& count, uint64_t recordBytes) {
    return Value(count) && m_in.CanHold(count, recordBytes);
  }
  bool String(std::string& out) {
    uint32_t length = 0;
    // The length is checked before the resize, so a damaged one cannot cause a huge allocation.
    if (!Value(length) || length > m_in.Remaining()) return false;
    out.resize(length);
    return length == 0 || m_in.Read(out.data(), length);
  }
  bool Colour(uint32_t& argb) {
    uint8_t rgba[4];
    if (!m_in.Read(rgba, 4)) return false;
    // The file stores red, green, blue, alpha as single bytes, so stream swapping does not matter:
    // 10 20 30 FF in hex becomes 0xFF102030.
    argb = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    return true;
  }
  bool Rect(CUIRect& rect) {
    return Value(rect.left) && Value(rect.top) && Value(rect.right) && Value(rect.bottom);
  }

 private:
  CBaseStreamIn& m_in;
};

// Reads one window and, recursively, its children, depth first. Top-level windows come in at depth
// 1, and the limit bounds the recursion whatever the file says. On false the record is partly
// filled, and Load then discards everything.
bool ReadWindow(CReader& r, CUIWindowTemplate& w, int depth) {
  if (depth > CUITemplates::kMaxDepth) return false;
  uint16_t properties = 0;
  if (!r.Value(w.layer) || !r.Value(w.flags) || !r.Value(w.styleId) || !r.Value(w.imageId) ||
      !r.Value(w.kind) || !r.Value(w.textAlignment) || !r.Count16(properties, kPropertyBytes))
    return false;
  w.properties.resize(properties);
  for (auto& [key, value] : w.properties)
    if (!r.Value(key) || !r.Value(value)) return false;
  // Value takes the byte count from the variable's type, so the one-byte alignments are read into
  // locals and assigned to the layout afterwards.
  uint8_t horizontal = 0, vertical = 0;
  w.layout.width = w.layout.height = 1;
  // Two fields of the record are read into this and dropped; without those reads each later field
  // would come from the wrong offset.
  int32_t reserved = 0;
  if (!r.String(w.name) || !r.Value(horizontal) || !r.Value(vertical) || !r.Value(w.layout.offsetX) ||
      !r.Value(w.layout.offsetY) || !r.Value(w.layout.width) || !r.Value(w.layout.height) ||
      !r.Value(w.texts[0].id) || !r.Value(w.texts[0].context) || !r.Value(w.command) || !r.Value(reserved) ||
      !r.Value(w.parameter) || !r.Value(reserved) || !r.Value(w.texts[1].id) ||
      !r.Value(w.texts[1].context) || !r.Value(w.texts[2].id) || !r.Value(w.texts[2].context))
    return false;
  w.layout.horizontal = horizontal;
  w.layout.vertical = vertical;
  uint32_t children = 0;
  if (!r.Count(children, kWindowBytes)) return false;
  w.children.reserve(children);
  for (uint32_t i = 0; i < children; ++i) {
    auto child = std::make_unique<CUIWindowTemplate>();
    if (!ReadWindow(r, *child, depth + 1)) return false;
    w.children.push_back(std::move(child));
  }
  return true;
}

}  // namespace

CUITemplates::CUITemplates(const std::string& path) {
  // Read whole, then parsed from memory: there is no partial library. A missing file is reported by
  // the file system itself.
  std::vector<uint8_t> bytes;
  // Three outcomes: a file that did not open returns quietly, a failed read reports the error
  // without a log line because m_loadError is still empty, and a failed parse does both.
  bool swap = false, opened = false;
  bool read = UIReadDataFile(path, bytes, swap, &opened);
  if (!opened) return;
  if (read) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    read = Load(in);
  }
  // The fatal path follows; the log says first which part of the library is bad.
  if (!read && !m_loadError.empty())
    Win32::OutputDebugStringA(
        ("Template library \"" + path + "\" is damaged: " + m_loadError + "\n").c_str());
  if (!read) CFsFileSystem::Instance().ReportError(2, 0, path);
}

CUITemplates::~CUITemplates() = default;

// Leaves m_loadError alone; Load resets it separately, and its failure path fills it after
// clearing.
void CUITemplates::Clear() {
  m_namedIds.clear();
  m_sounds.clear();
  m_colours.clear();
  m_fonts.clear();
  m_textures.clear();
  m_images.clear();
  m_styles.clear();
  m_styleNames.clear();
  m_resolved.clear();
  m_templates.clear();
}

bool CUITemplates::Load(CBaseStreamIn& in) {
  Clear();
  m_loadError.clear();
  CReader r(in);
  // Taken before the first read, so that total minus the remaining bytes gives the position
  // reached: 60 left of 100 is reported as byte 40.
  const uint64_t total = in.Remaining();
  std::string part = "the named ids";
  // Captures part by reference, so the message names whatever section was being read at the time
  // of the call. Clearing here is what keeps a half-read library from staying visible.
  auto fail = [&] {
    Clear();
    m_loadError = part + " end early, or a count or length there passes the bytes left (at byte " +
                  std::to_string(total - in.Remaining()) + " of " + std::to_string(total) + ")";
    return false;
  };
  uint32_t count = 0;
  if (!r.Count(count, kNamedIdBytes)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    NamedId named{-1, {}, {}};
    if (!r.Value(named.id)) return fail();
    // A record with id -1 ends after its id, with no strings to skip, which is why the smallest
    // named id is 4 bytes.
    if (named.id == -1) continue;
    if (!r.String(named.name) || !r.String(named.second)) return fail();
    bool replaced = false;
    // A repeated id overwrites the earlier entry in place, so the vector holds each id once and
    // keeps first-seen order, which FindIdByName searches in.
    for (NamedId& existing : m_namedIds)
      if (existing.id == named.id) {
        existing = named;
        replaced = true;
      }
    if (!replaced) m_namedIds.push_back(std::move(named));
  }
  part = "the sounds";
  if (!r.Count(count, kSoundBytes)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    std::string name;
    if (!r.Value(id) || !r.String(name)) return fail();
    // For a repeated id the last record wins, as in the colour, font, texture, image and style
    // tables below.
    m_sounds[id] = name;
  }
  part = "the colours";
  if (!r.Count(count, kColourBytes)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    uint8_t effect = 0;
    CUITextColor colour;
    if (!r.Value(id) || !r.Value(effect) || !r.Colour(colour.first) || !r.Colour(colour.second))
      return fail();
    // The effect byte precedes the two colours here, but follows them in a style's state colours,
    // so the two loops cannot share one read order.
    colour.type = effect;
    m_colours[id] = colour;
  }
  // Fonts and textures have the same record layout and follow each other in the file, fonts first.
  for (std::map<int32_t, NamedFile>* table : {&m_fonts, &m_textures}) {
    part = table == &m_fonts ? "the fonts" : "the textures";
    if (!r.Count(count, kFileBytes)) return fail();
    for (uint32_t i = 0; i < count; ++i) {
      int32_t id = 0;
      NamedFile entry;
      if (!r.Value(id) || !r.String(entry.name) || !r.String(entry.file)) return fail();
      // These names are the keys CreateResources registers and looks up with, so they are lowered
      // once here, as style names are.
      entry.name = UILowerName(entry.name);
      (*table)[id] = entry;
    }
  }
  part = "the images";
  if (!r.Count(count, kImageBytes)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    Image image;
    if (!r.Value(id) || !r.Value(image.textureId) || !r.Rect(image.source)) return fail();
    m_images[id] = image;
  }
  part = "the styles";
  if (!r.Count(count, kStyleBytes)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    Style style;
    uint16_t n = 0;
    if (!r.Value(id) || !r.String(style.name) || !r.Value(style.fontId) || !r.Value(style.fontSize) ||
        !r.Value(style.lineHeight) || !r.Value(style.horizontal) || !r.Value(style.vertical) ||
        !r.Value(style.effect) || !r.Value(style.effectOffset.x) || !r.Value(style.effectOffset.y) ||
        !r.Value(style.frameBorder.x) || !r.Value(style.frameBorder.y) || !r.Count16(n, kStateColourBytes))
      return fail();
    style.name = UILowerName(style.name);
    style.colours.resize(n);
    for (StateColour& c : style.colours) {
      uint8_t effect = 0;
      if (!r.Value(c.state) || !r.Colour(c.colour.first) || !r.Colour(c.colour.second) || !r.Value(effect))
        return fail();
      c.colour.type = effect;
    }
    if (!r.Count16(n, kSlotBytes)) return fail();
    style.imageSlots.resize(n);
    for (auto& [slot, image] : style.imageSlots)
      if (!r.Value(slot) || !r.Value(image)) return fail();
    if (!r.Count16(n, kStyleSoundBytes)) return fail();
    style.sounds.resize(n);
    for (auto& [event, sound] : style.sounds)
      if (!r.Value(event) || !r.Value(sound)) return fail();
    // The name must be copied before the next line moves the style away.
    m_styleNames[id] = style.name;
    m_styles[id] = std::move(style);
  }
  part = "the templates";
  if (!r.Count(count, kTemplateBytes)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    std::string name;
    uint32_t windows = 0;
    // Until the id and name are read, only the ordinal can identify the record in an error; the
    // next assignment to part replaces it with both.
    part = "template " + std::to_string(i + 1) + " of " + std::to_string(count);
    if (!r.Value(id) || !r.String(name) || !r.Count(windows, kWindowBytes)) return fail();
    part = "template " + std::to_string(id) + " \"" + name + "\"";
    // A repeated id adds its windows and hotkeys to the first record's.
    Template& entry = m_templates[id];
    for (uint32_t w = 0; w < windows; ++w) {
      auto window = std::make_unique<CUIWindowTemplate>();
      if (!ReadWindow(r, *window, 1)) return fail();
      entry.windows.push_back(std::move(window));
    }
    uint32_t hotkeys = 0;
    if (!r.Count(hotkeys, kHotkeyBytes)) return fail();
    for (uint32_t h = 0; h < hotkeys; ++h) {
      Hotkey hotkey;
      int32_t keys[3];
      if (!r.Value(hotkey.command) || !r.Value(hotkey.parameter) || !r.Value(keys[0]) || !r.Value(keys[1]) ||
          !r.Value(keys[2]))
        return fail();
      hotkey.keyCode = keys[0];
      // With kInputVariant at 0 neither pass matches, so keys 13, 27, -1 give key code 13.
      for (int variant = 1; variant < 3; ++variant)
        if (keys[variant] != -1 && variant == kInputVariant) hotkey.keyCode = keys[variant];
      // A hotkey left without a key code is dropped, though its 20 bytes have been consumed.
      if (hotkey.keyCode != -1) entry.hotkeys.push_back(hotkey);
    }
  }
  return true;
}

// Exact, case-sensitive match; if several ids share a name, the first in the list wins. -1 is
// unambiguous as "not found", since Load stores no such id.
int32_t CUITemplates::FindIdByName(const std::string& name) const {
  for (const NamedId& named : m_namedIds)
    if (named.name == name) return named.id;
  return -1;
}

// Sounds, fonts and textures go first because styles look up fonts and textures by name. A failed
// font or texture makes the result false but does not stop the rest; sounds do not affect the
// result.
bool CUITemplates::CreateResources(CBaseProgress* progress, CUIDesktop& desktop,
                                   const std::string& dataFolder) {
  m_resolved.clear();
  const size_t steps = m_sounds.size() + m_textures.size() + m_fonts.size();
  // Each sound, font and texture is one equal step: 4 sounds, 5 textures and 1 font advance by 0.1
  // each. Styles and images are not counted.
  const float step = steps != 0 ? 1.0f / float(steps) : 0.0f;
  auto advance = [&] {
    if (progress) progress->Advance(step, true);
  };
  bool result = true;
  for (const auto& [id, name] : m_sounds) {
    desktop.LoadSound(id, name);
    advance();
  }
  for (const auto& [id, font] : m_fonts) {
    if (!desktop.LoadFont(font.name, dataFolder + font.file)) result = false;
    advance();
  }
  for (const auto& [id, texture] : m_textures) {
    if (!desktop.RegisterTexture(texture.name, texture.file)) result = false;
    advance();
  }
  // Goes from texture id to stored name to the desktop's texture; null if either lookup finds
  // nothing.
  auto loadedTexture = [&](int32_t textureId) -> CDspTexture* {
    const auto texture = m_textures.find(textureId);
    return texture != m_textures.end() ? desktop.FindTexture(texture->second.name) : nullptr;
  };
  for (const auto& [id, record] : m_styles) {
    const auto font = m_fonts.find(record.fontId);
    // A style whose font is unknown or did not load is not created, and this alone does not change
    // the result.
    if (font == m_fonts.end() || desktop.FindFont(font->second.name) == nullptr) continue;
    CUIStyle* style = desktop.CreateStyle(record.name, font->second.name);
    style->m_fontSize = record.fontSize;
    style->m_lineHeight = record.lineHeight;
    style->m_horizontal = record.horizontal;
    style->m_vertical = record.vertical;
    for (const StateColour& c : record.colours) style->SetTextColor(c.state, c.colour);
    for (const auto& [slot, imageId] : record.imageSlots) {
      const auto image = m_images.find(imageId);
      if (image == m_images.end()) continue;
      if (CDspTexture* texture = loadedTexture(image->second.textureId))
        style->SetImage(slot, texture, image->second.source);
    }
    CUIFontOutput& output = style->GetOutput();
    // Must come after the state colours are set, because the effect colour is read back from the
    // style; a style without one gets the shared default record.
    if (record.effect != 0) {
      output.m_effectMode = record.effect;
      output.m_effectOffsetX = record.effectOffset.x;
      output.m_effectOffsetY = record.effectOffset.y;
      output.m_effectColour = style->GetTextColor(kUIStateEffect);
    }
    style->m_frameBorder = record.frameBorder;
    // The event comes from the file and indexes a fixed array, so it is range-checked; a sound of
    // -1 leaves the slot as it was.
    for (const auto& [event, sound] : record.sounds)
      if (event >= 0 && event < CUIStyle::kEventSounds && sound != -1) style->m_sounds[event] = sound;
  }
  // Images whose texture is missing get no entry, so FindResolvedImage returns null for them.
  for (const auto& [id, image] : m_images)
    if (CDspTexture* texture = loadedTexture(image.textureId)) m_resolved[id] = {texture, image.source};
  return result;
}

// Builds the template's top-level windows under parent and binds its hotkeys to parent itself, not
// to the new windows. Every call adds the hotkeys again. An unknown id or a null parent returns
// false before anything is created.
bool CUITemplates::Instantiate(int32_t templateId, CUITemplatesVisitor& visitor, CUIWindow* parent,
                               int layerOffset) const {
  const auto it = m_templates.find(templateId);
  if (it == m_templates.end() || !parent) return false;
  for (const auto& window : it->second.windows)
    visitor.CreateFromTemplate(*window, m_styleNames, m_resolved, parent, layerOffset);
  for (const Hotkey& hotkey : it->second.hotkeys) {
    CUIHotkey binding;
    binding.keyCode = hotkey.keyCode;
    binding.usePad = false;
    binding.command = hotkey.command;
    binding.parameter = hotkey.parameter;
    binding.sound = -1;
    binding.fireOnPress = false;
    parent->AddHotkey(binding);
  }
  return true;
}

// Counts top-level windows only, not their children; an unknown id gives 0.
uint32_t CUITemplates::GetWindowCount(int32_t templateId) const {
  const auto it = m_templates.find(templateId);
  return it != m_templates.end() ? uint32_t(it->second.windows.size()) : 0u;
}

// Looks only at the top-level windows of template 54: layers 3, 7 and 5 give 7, and a missing or
// empty template gives 0.
uint8_t CUITemplates::GetHighestLayer() const {
  const auto it = m_templates.find(54);
  uint8_t highest = 0;
  if (it != m_templates.end())
    for (const auto& window : it->second.windows)
      if (window->layer > highest) highest = window->layer;
  return highest;
}

// The pointer refers into the table, so it must not be kept across another Load.
const CUITextColor* CUITemplates::FindTextColor(int32_t id) const {
  const auto it = m_colours.find(id);
  return it != m_colours.end() ? &it->second : nullptr;
}

// Returns null until CreateResources has run. A further run rebuilds the table, so earlier
// pointers become invalid.
const CUIStyleImage* CUITemplates::FindResolvedImage(int32_t id) const {
  const auto it = m_resolved.find(id);
  return it != m_resolved.end() ? &it->second : nullptr;
}
