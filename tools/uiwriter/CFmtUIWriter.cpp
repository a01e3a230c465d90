/*
 * Gathers the tables of a user interface description and writes them as one binary string in a
 * fixed order. The Add methods here only append, so entries appear in the file in the order they
 * were added. Tables and strings carry their count in front and nothing marks the fields, so the
 * order and width of the Put calls are the format itself. Write does not check ids;
 * FirstDuplicateId is a separate test that a caller has to run.
 */
#include "tools/uiwriter/CFmtUIWriter.h"

#include <set>

namespace {

class CBytes {
 public:
  // Writes the low byte first, with the width taken from the argument's type: uint16_t 0x1234
  // becomes 34 12. Changing a field's type or dropping a cast therefore changes the file layout.
  template <typename T>
  void Put(T value) {
    for (size_t i = 0; i < sizeof(T); ++i) m_out.push_back(char((uint64_t(value) >> (8 * i)) & 0xFF));
  }
  void String(const std::string& text) {
    Put(uint32_t(text.size()));
    m_out += text;
  }
  // Bytes go out as red, green, blue, alpha, so 0x80FF2010 becomes FF 20 10 80.
  void Colour(uint32_t argb) {
    Put(uint8_t(argb >> 16));
    Put(uint8_t(argb >> 8));
    Put(uint8_t(argb));
    Put(uint8_t(argb >> 24));
  }
  std::string& Out() { return m_out; }

 private:
  std::string m_out;
};

// Writes a window before its children and each child with its whole subtree, so the child count is
// enough to rebuild the nesting.
void PutWindow(CBytes& b, const CFmtUIWriter::Window& w) {
  b.Put(w.layer);
  b.Put(w.flags);
  b.Put(w.styleId);
  b.Put(w.imageId);
  b.Put(w.kind);
  b.Put(w.textAlignment);
  b.Put(uint16_t(w.properties.size()));
  for (const auto& [key, value] : w.properties) {
    b.Put(key);
    b.Put(value);
  }
  b.String(w.name);
  b.Put(w.horizontal);
  b.Put(w.vertical);
  b.Put(w.offsetX);
  b.Put(w.offsetY);
  b.Put(w.width);
  b.Put(w.height);
  b.Put(w.texts[0].id);
  b.Put(w.texts[0].context);
  b.Put(w.command);
  // This zero and the one after the parameter hold fixed places in the record; without them the
  // later fields would shift.
  b.Put(int32_t(0));
  b.Put(w.parameter);
  b.Put(int32_t(0));
  // The first text stands before the command, and the other two follow here.
  for (int i = 1; i < 3; ++i) {
    b.Put(w.texts[i].id);
    b.Put(w.texts[i].context);
  }
  b.Put(uint32_t(w.children.size()));
  for (const CFmtUIWriter::Window& child : w.children) PutWindow(b, child);
}

}  // namespace

void CFmtUIWriter::AddNamedId(int32_t id, const std::string& name, const std::string& second) {
  m_named.push_back({id, name, second});
}

void CFmtUIWriter::AddColour(int32_t id, uint8_t effect, uint32_t text, uint32_t effectColour) {
  m_colours.push_back({id, effect, text, effectColour});
}

void CFmtUIWriter::AddImage(int32_t id, int32_t textureId, int16_t left, int16_t top, int16_t right,
                            int16_t bottom) {
  m_images.push_back({id, textureId, {left, top, right, bottom}});
}

std::string CFmtUIWriter::Write() const {
  CBytes b;
  b.Put(uint32_t(m_named.size()));
  for (const Named& n : m_named) {
    b.Put(n.id);
    // An entry with id -1 is the id alone without strings, yet it is still included in the count
    // above.
    if (n.id == -1) continue;
    b.String(n.name);
    b.String(n.second);
  }
  b.Put(uint32_t(m_sounds.size()));
  for (const Sound& s : m_sounds) {
    b.Put(s.id);
    b.String(s.name);
  }
  b.Put(uint32_t(m_colours.size()));
  for (const Colour& c : m_colours) {
    b.Put(c.id);
    b.Put(c.effect);
    b.Colour(c.text);
    b.Colour(c.effectColour);
  }
  // Fonts and textures share one record layout, and the fonts must come first.
  for (const std::vector<File>* table : {&m_fonts, &m_textures}) {
    b.Put(uint32_t(table->size()));
    for (const File& f : *table) {
      b.Put(f.id);
      b.String(f.name);
      b.String(f.file);
    }
  }
  b.Put(uint32_t(m_images.size()));
  for (const Image& i : m_images) {
    b.Put(i.id);
    b.Put(i.textureId);
    for (int16_t v : i.rect) b.Put(v);
  }
  b.Put(uint32_t(m_styles.size()));
  for (const Style& s : m_styles) {
    b.Put(s.id);
    b.String(s.name);
    b.Put(s.fontId);
    b.Put(s.fontSize);
    b.Put(s.lineHeight);
    b.Put(s.horizontal);
    b.Put(s.vertical);
    b.Put(s.effect);
    b.Put(s.effectX);
    b.Put(s.effectY);
    b.Put(s.borderWidth);
    b.Put(s.borderHeight);
    // The lists inside a style have 16-bit counts, unlike the 32-bit counts of the tables.
    b.Put(uint16_t(s.colours.size()));
    for (const StateColour& c : s.colours) {
      b.Put(c.state);
      b.Colour(c.text);
      b.Colour(c.effect);
      b.Put(c.effectType);
    }
    b.Put(uint16_t(s.imageSlots.size()));
    for (const auto& [slot, image] : s.imageSlots) {
      b.Put(slot);
      b.Put(image);
    }
    b.Put(uint16_t(s.sounds.size()));
    for (const auto& [event, sound] : s.sounds) {
      b.Put(event);
      b.Put(sound);
    }
  }
  b.Put(uint32_t(m_templates.size()));
  for (const Template& t : m_templates) {
    b.Put(t.id);
    b.String(t.name);
    b.Put(uint32_t(t.windows.size()));
    for (const Window& w : t.windows) PutWindow(b, w);
    b.Put(uint32_t(t.hotkeys.size()));
    for (const Hotkey& h : t.hotkeys) {
      b.Put(h.command);
      b.Put(h.parameter);
      // No count precedes the keys, so the layout depends on each hotkey having the same number of
      // them.
      for (int32_t k : h.keys) b.Put(k);
    }
  }
  // The buffer is local to this call, so it can be moved out without a copy and Write can be
  // called again.
  return std::move(b.Out());
}

// Returns the kind and id of the first repeat, such as "font 7", or an empty string if there is
// none. Ids need to be unique only within a table, so a font 7 and a texture 7 do not clash. The
// named ids are not compared.
std::string CFmtUIWriter::FirstDuplicateId() const {
  std::string found;
  auto check = [&found](const char* kind, const auto& entries) {
    // A fresh set for each table keeps their ids apart. Once found is filled, later entries are
    // skipped, so the first repeat is the one reported.
    std::set<int32_t> seen;
    for (const auto& entry : entries)
      if (found.empty() && !seen.insert(entry.id).second)
        found = std::string(kind) + " " + std::to_string(entry.id);
  };
  check("sound", m_sounds);
  check("colour", m_colours);
  check("font", m_fonts);
  check("texture", m_textures);
  check("image", m_images);
  check("style", m_styles);
  check("template", m_templates);
  return found;
}
