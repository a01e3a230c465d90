/*
 * Turns the line-based description into calls on a CFmtUIWriter. Plain records go to the writer at
 * once, while a style or a template stays open in a local variable to collect the lines that
 * belong to it, until the next top-level record or the end of the text hands it over. Windows of
 * the open template wait on a stack ordered by indentation. The first malformed line ends the
 * reading, and records handed over before it stay in the writer.
 */
#include "tools/uiwriter/CUIDescription.h"

#include <map>
#include <sstream>
#include <vector>

namespace {

// Splits a comma-separated value into integers; an empty list, an empty part between commas or a
// part with trailing characters fails. Base 0 lets each part choose its notation: "16", "0x10" and
// "020" all give 16.
bool ParseInts(const std::string& text, std::vector<long>& out) {
  out.clear();
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    char* end = nullptr;
    const long value = std::strtol(part.c_str(), &end, 0);
    if (part.empty() || *end != '\0') return false;
    out.push_back(value);
  }
  return !out.empty();
}

// Moves alpha from the end of RRGGBBAA to the top byte, the order CFmtUIWriter takes: "FF8000C0"
// becomes 0xC0FF8000. Exactly eight characters are needed, so alpha cannot be left out.
bool ParseColour(const std::string& text, uint32_t& argb) {
  if (text.size() != 8) return false;
  char* end = nullptr;
  const unsigned long rgba = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0') return false;
  argb = uint32_t((rgba & 0xFF) << 24 | (rgba >> 8));
  return true;
}

}  // namespace

bool ParseUIDescription(const std::string& text, CFmtUIWriter& writer, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  CFmtUIWriter::Style style;
  bool inStyle = false;
  CFmtUIWriter::Template current;
  bool inTemplate = false;
  // Open window records by indentation, innermost last.
  std::vector<std::pair<size_t, CFmtUIWriter::Window>> open;
  // Closes the windows indented at least as far as the new line, innermost first: children are
  // held by value, so a window may move into its parent only when its own children are in it. With
  // windows open at 2 and 4, a line at 4 closes the inner one into the one at 2, and a line at 2
  // closes both.
  auto closeTo = [&](size_t indent) {
    while (!open.empty() && open.back().first >= indent) {
      CFmtUIWriter::Window done = std::move(open.back().second);
      open.pop_back();
      if (open.empty())
        current.windows.push_back(std::move(done));
      else
        open.back().second.children.push_back(std::move(done));
    }
  };
  // Hands over the open style or template, if there is one. closeTo(0) must run before
  // AddTemplate, which stores a copy, or windows still on the stack would be missing from it.
  // Clearing the flags keeps a second call from adding the record twice.
  auto finish = [&] {
    if (inStyle) writer.AddStyle(style);
    if (inTemplate) {
      closeTo(0);
      writer.AddTemplate(current);
    }
    inStyle = inTemplate = false;
  };
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || line[indent] == '#') continue;
    std::istringstream words(line.substr(indent));
    std::string word;
    words >> word;
    std::vector<std::string> args;
    for (std::string a; words >> a;) args.push_back(a);
    std::vector<long> n;
    // Replaces n with count single integers from args, starting at from. Each call clears n, so
    // its values must be copied out before the next call.
    auto ints = [&](size_t from, size_t count) {
      n.clear();
      if (args.size() < from + count) return false;
      for (size_t i = from; i < from + count; ++i) {
        std::vector<long> one;
        if (!ParseInts(args[i], one) || one.size() != 1) return false;
        n.push_back(one[0]);
      }
      return true;
    };
    if (word == "state" || word == "slot" || word == "event") {
      if (!inStyle) return fail(word + " outside a style");
      if (word == "state") {
        CFmtUIWriter::StateColour c;
        if (!ints(0, 1) || args.size() < 3 || !ParseColour(args[1], c.text) ||
            !ParseColour(args[2], c.effect))
          return fail("state <id> <RRGGBBAA> <RRGGBBAA> [<effect>]");
        // Taken before the optional effect is read, since that call to ints overwrites n.
        c.state = int32_t(n[0]);
        if (args.size() > 3 && ints(3, 1)) c.effectType = uint8_t(n[0]);
        style.colours.push_back(c);
      } else if (!ints(0, 2)) {
        return fail(word + " <number> <id>");
      } else if (word == "slot") {
        style.imageSlots.push_back({int32_t(n[0]), int32_t(n[1])});
      } else {
        style.sounds.push_back({int16_t(n[0]), int32_t(n[1])});
      }
      continue;
    }
    if (word == "window" || word == "hotkey") {
      if (!inTemplate) return fail(word + " outside a template");
      // A hotkey closes windows too, though it is stored in the template itself and not in a
      // window.
      closeTo(indent);
      if (word == "hotkey") {
        CFmtUIWriter::Hotkey h;
        if (!ints(0, 3)) return fail("hotkey <command> <parameter> <key> [<key> <key>]");
        h.command = int32_t(n[0]);
        h.parameter = int32_t(n[1]);
        // The check above ensured the first key; keys not given stay -1. "hotkey 5 0 27 13" has
        // four arguments, so the loop ends at k = 2 and the keys are 27, 13, -1.
        for (size_t k = 0; k < 3 && k + 2 < args.size(); ++k) {
          if (!ints(k + 2, 1)) return fail("bad key code");
          h.keys[k] = int32_t(n[0]);
        }
        current.hotkeys.push_back(h);
        continue;
      }
      if (args.empty()) return fail("window <name> key=value ...");
      CFmtUIWriter::Window w;
      w.name = args[0];
      for (size_t i = 1; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        std::vector<long> v;
        // A value that parses holds at least one number, so v[0] is valid below. Keys that need an
        // exact count, such as prop and layout, test v.size() and otherwise end as an unknown
        // field.
        if (eq == std::string::npos || !ParseInts(args[i].substr(eq + 1), v))
          return fail("bad field " + args[i]);
        const std::string key = args[i].substr(0, eq);
        auto text = [&](CFmtUIWriter::Text& t) {
          t.id = int32_t(v[0]);
          t.context = v.size() > 1 ? int32_t(v[1]) : 0;
        };
        if (key == "kind")
          w.kind = uint8_t(v[0]);
        else if (key == "style")
          w.styleId = int32_t(v[0]);
        else if (key == "layer")
          w.layer = uint8_t(v[0]);
        else if (key == "flags")
          w.flags = uint32_t(v[0]);
        else if (key == "image")
          w.imageId = int32_t(v[0]);
        else if (key == "align")
          w.textAlignment = uint8_t(v[0]);
        else if (key == "command")
          w.command = int32_t(v[0]);
        else if (key == "parameter")
          w.parameter = int32_t(v[0]);
        else if (key == "text")
          text(w.texts[0]);
        else if (key == "tip")
          text(w.texts[1]);
        else if (key == "tip2")
          text(w.texts[2]);
        else if (key == "prop" && v.size() == 2)
          w.properties.push_back({int16_t(v[0]), int32_t(v[1])});
        else if (key == "layout" && v.size() == 6) {
          w.horizontal = uint8_t(v[0]);
          w.vertical = uint8_t(v[1]);
          w.offsetX = int16_t(v[2]);
          w.offsetY = int16_t(v[3]);
          w.width = int16_t(v[4]);
          w.height = int16_t(v[5]);
        } else
          return fail("unknown field " + args[i]);
      }
      // The window waits on the stack, as deeper lines may still add children to it.
      open.push_back({indent, std::move(w)});
      continue;
    }
    finish();
    if (word == "named") {
      if (!ints(0, 1) || args.size() < 2) return fail("named <id> <name> [<second>]");
      writer.AddNamedId(int32_t(n[0]), args[1], args.size() > 2 ? args[2] : std::string());
    } else if (word == "sound") {
      if (!ints(0, 1) || args.size() != 2) return fail("sound <id> <name>");
      writer.AddSound(int32_t(n[0]), args[1]);
    } else if (word == "colour") {
      uint32_t a = 0, b = 0;
      if (!ints(0, 2) || args.size() != 4 || !ParseColour(args[2], a) || !ParseColour(args[3], b))
        return fail("colour <id> <effect> <RRGGBBAA> <RRGGBBAA>");
      writer.AddColour(int32_t(n[0]), uint8_t(n[1]), a, b);
    } else if (word == "font" || word == "texture") {
      if (!ints(0, 1) || args.size() != 3) return fail(word + " <id> <name> <file>");
      if (word == "font")
        writer.AddFont(int32_t(n[0]), args[1], args[2]);
      else
        writer.AddTexture(int32_t(n[0]), args[1], args[2]);
    } else if (word == "image") {
      if (!ints(0, 6)) return fail("image <id> <texture id> <left> <top> <right> <bottom>");
      writer.AddImage(int32_t(n[0]), int32_t(n[1]), int16_t(n[2]), int16_t(n[3]), int16_t(n[4]),
                      int16_t(n[5]));
    } else if (word == "style") {
      if (!ints(0, 1) || args.size() < 2) return fail("style <id> <name> key=value ...");
      // Starts from the defaults so that no colours, slots or sounds of the previous style carry
      // over.
      style = CFmtUIWriter::Style();
      style.id = int32_t(n[0]);
      style.name = args[1];
      for (size_t i = 2; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        std::vector<long> v;
        if (eq == std::string::npos || !ParseInts(args[i].substr(eq + 1), v))
          return fail("bad field " + args[i]);
        const std::string key = args[i].substr(0, eq);
        if (key == "font")
          style.fontId = int32_t(v[0]);
        else if (key == "size")
          style.fontSize = int16_t(v[0]);
        else if (key == "line")
          style.lineHeight = int16_t(v[0]);
        else if (key == "h")
          style.horizontal = uint8_t(v[0]);
        else if (key == "v")
          style.vertical = uint8_t(v[0]);
        else if (key == "effect")
          style.effect = uint8_t(v[0]);
        else if (key == "offset" && v.size() == 2) {
          style.effectX = int16_t(v[0]);
          style.effectY = int16_t(v[1]);
        } else if (key == "border" && v.size() == 2) {
          style.borderWidth = int16_t(v[0]);
          style.borderHeight = int16_t(v[1]);
        } else
          return fail("unknown field " + args[i]);
      }
      inStyle = true;
    } else if (word == "template") {
      if (!ints(0, 1) || args.size() != 2) return fail("template <id> <name>");
      current = CFmtUIWriter::Template();
      current.id = int32_t(n[0]);
      current.name = args[1];
      inTemplate = true;
    } else {
      return fail("unknown record " + word);
    }
  }
  // The last style or template has no following record to close it.
  finish();
  return true;
}
