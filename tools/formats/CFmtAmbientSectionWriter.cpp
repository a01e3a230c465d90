/*
 * Converts ambient sound descriptions from keyed text lines to the binary section. Parse builds a
 * tree in which a channel line belongs to the last template and an entry line to the last channel,
 * so the order of lines matters; instances stand apart and name their template. Write flattens
 * that tree depth first, each list preceded by its count, with both top-level counts at the very
 * start. An instance's template name is not checked against the templates.
 */
#include "tools/formats/CFmtAmbientSectionWriter.h"

#include <algorithm>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "tools/formats/CFmtDescriptionLines.h"

namespace CFmtAmbientSectionWriter {

std::vector<uint8_t> Write(const CFmtAmbientSection& section, bool swap) {
  CBaseMemoryStreamOut out;
  // Set before the first value goes out, so the whole section has one byte order.
  out.SetSwap(swap);
  out << uint32_t(section.templates.size()) << uint32_t(section.instances.size());
  for (const CFmtAmbientTemplate& t : section.templates) {
    // The leading byte tells a reader whether an id follows the name.
    out << uint8_t(t.hasId ? 1 : 0) << t.radius << t.name;
    if (t.hasId) out << t.id;
    // The count is stored in one byte, so 300 channels would be cut to the first 255. The same
    // limited number drives the loop, which keeps count and data in step; entries are handled
    // alike.
    const size_t channels = std::min<size_t>(t.channels.size(), 255);
    out << uint8_t(channels);
    for (size_t c = 0; c < channels; ++c) {
      const CFmtAmbientChannel& ch = t.channels[c];
      const size_t entries = std::min<size_t>(ch.entries.size(), 255);
      out << uint8_t(0) << ch.flags << ch.volume << ch.minDistance << ch.maxDistance << ch.minDelay
          << ch.maxDelay << ch.selection << ch.spread << uint8_t(entries);
      for (size_t e = 0; e < entries; ++e) out << ch.entries[e].weight << ch.entries[e].sound;
    }
  }
  for (const CFmtAmbientInstance& i : section.instances)
    out << i.id << i.name << i.templateName << i.position[0] << i.position[1] << i.position[2] << i.scale;
  // Copies the bytes out, since the stream's buffer goes away with the stream.
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

bool Parse(const std::string& text, CFmtAmbientSection& section, std::string& error) {
  // Drops whatever the caller's section held, so a reused one does not mix two texts.
  section = CFmtAmbientSection();
  CFmtDescriptionLines lines(text, error);
  std::string key;
  std::istringstream words;
  while (lines.Next(key, words)) {
    if (key == "template") {
      CFmtAmbientTemplate t;
      if (!(words >> t.name >> t.radius)) return lines.Fail("template NAME RADIUS [ID]");
      // The id is optional: a line ending after the radius is valid and leaves hasId false.
      t.hasId = bool(words >> t.id);
      section.templates.push_back(t);
    } else if (key == "channel") {
      CFmtAmbientChannel c;
      // Read as unsigned and narrowed after the range test, because >> into a uint8_t takes one
      // character: "5" would become 53.
      unsigned selection = 0, spread = 0;
      // The empty test must stay first: it short-circuits the later back(), which is undefined on
      // an empty vector. Refusing the 256th channel here means Write has none to cut from a parsed
      // section.
      if (section.templates.empty() ||
          !(words >> c.flags >> c.volume >> c.minDistance >> c.maxDistance >> c.minDelay >> c.maxDelay >>
            selection >> spread) ||
          selection > 255 || spread > 255 || section.templates.back().channels.size() >= 255)
        return lines.Fail(
            "channel FLAGS VOLUME MIN_DISTANCE MAX_DISTANCE MIN_DELAY MAX_DELAY SELECTION SPREAD after a "
            "template");
      c.selection = uint8_t(selection);
      c.spread = uint8_t(spread);
      section.templates.back().channels.push_back(c);
    } else if (key == "entry") {
      CFmtAmbientEntry e;
      // Both empty tests precede the use of back(), template before channel. A new template starts
      // without channels, so an entry directly after it is refused rather than joined to the
      // previous template's channel.
      if (section.templates.empty() || section.templates.back().channels.empty() ||
          !(words >> e.weight >> e.sound) || section.templates.back().channels.back().entries.size() >= 255)
        return lines.Fail("entry WEIGHT SOUND after a channel");
      section.templates.back().channels.back().entries.push_back(e);
    } else if (key == "instance") {
      CFmtAmbientInstance i;
      if (!(words >> i.id >> i.name >> i.templateName >> i.position[0] >> i.position[1] >> i.position[2] >>
            i.scale))
        return lines.Fail("instance ID NAME TEMPLATE X Y Z SCALE");
      section.instances.push_back(i);
    } else {
      return lines.Fail("unknown line " + key);
    }
  }
  return true;
}

}  // namespace CFmtAmbientSectionWriter
