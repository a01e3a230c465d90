/*
 * Parses a level description line by line into section records. The line reader supplies each
 * line's keyword and a stream over its fields; the keyword picks the branch that reads them, and
 * entries are appended in the order they appear. The first line that does not read ends the parse
 * through fail, leaving in out whatever earlier lines added. The navigation file is merely named
 * here: its bytes have to be loaded into the section by the caller before writing.
 */
#include "tools/levelwriter/CLevelDescription.h"

#include <cmath>
#include <sstream>

#include "tools/formats/CFmtDescriptionLines.h"

bool ReadLevelDescription(const std::string& text, CLevelDescription& out, std::string& error) {
  CFmtDescriptionLines lines(text, error);
  const auto fail = [&](const std::string& what) { return lines.Fail(what); };
  std::istringstream in;
  std::string word;
  while (lines.Next(word, in)) {
    if (word == "navigation") {
      // A later navigation line replaces an earlier one. Extraction stops at white space, so the
      // file name cannot contain any.
      if (!(in >> out.navigationFile)) return fail("navigation needs a file name");
    } else if (word == "name") {
      std::string name;
      uint32_t id = 0;
      if (!(in >> name >> id)) return fail("name needs a text and an id");
      out.section.nameTable.emplace_back(name, id);
    } else if (word == "marker") {
      // The marker is built locally and appended after its last option, so a refused line adds no
      // half-filled record.
      CLevelObjectRecord o;
      if (!(in >> o.id >> o.type >> o.subtype >> o.name >> o.position.x >> o.position.y >> o.position.z >>
            o.halfExtent.x >> o.halfExtent.y >> o.halfExtent.z))
        return fail("marker needs id, type, subtype, name, position and half extent");
      std::string option;
      // Options may come in any order. A repeated yaw or value overrides the earlier one, while
      // each link adds another id.
      while (in >> option) {
        if (option == "yaw") {
          float degrees = 0;
          if (!(in >> degrees)) return fail("yaw needs degrees");
          // Degrees to radians, then a rotation about the y axis: yaw 90 gives about 0 0 1, 0 1 0,
          // -1 0 0.
          const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
          const float rows[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
          for (int i = 0; i < 9; ++i) o.rotation[i] = rows[i];
        } else if (option == "value") {
          int value = 0;
          if (!(in >> value)) return fail("value needs a number");
          // Negative numbers keep their 16-bit two's complement pattern, so -1 is stored as 65535.
          o.value = static_cast<uint16_t>(static_cast<int16_t>(value));
        } else if (option == "link") {
          uint32_t id = 0;
          if (!(in >> id)) return fail("link needs a level object id");
          o.idLists[1].push_back(id);
        } else if (option == "sphere") {
          o.shape = 1;
        } else {
          return fail("unknown marker option " + option);
        }
      }
      out.section.objects.push_back(o);
    } else if (word == "route") {
      CLevelPathRecord p;
      int category = 0;
      if (!(in >> p.key >> category >> p.kindName)) return fail("route needs key, category and kind name");
      p.category = static_cast<uint16_t>(static_cast<int16_t>(category));
      CMatVector3 point;
      while (in >> point.x) {
        if (!(in >> point.y >> point.z)) return fail("route points need three coordinates");
        p.points.push_back(point);
      }
      // The loop ends both at the end of the line and at a word that is no number; only the former
      // sets eof, so a stray word is refused.
      if (!in.eof()) return fail("route points need numbers");
      out.section.paths.push_back(p);
    } else {
      return fail("unknown line " + word);
    }
  }
  return true;
}
