/*
 * Parse reads the line-based source into a CFmtRagdollBinding, and Write streams that structure
 * out in one pass, bones and bodies first, then the binds. The order of the stream operators in
 * Write is the file layout, with a stored count ahead of each list. In Parse a record starts from
 * its struct's defaults, and optional fields may then change them in any order. Item and pair
 * lines carry no owner, so Parse remembers which kind of record came last and attaches them to it.
 */
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"

#include <sstream>

#include "code_shared/base/CBaseMemoryStreamOut.h"

std::vector<uint8_t> CFmtRagdollBindingWriter::Write(const CFmtRagdollBinding& b, bool swap) {
  CBaseMemoryStreamOut out;
  // Set before the first value, because the counts and versions have to be swapped along with the
  // rest.
  out.SetSwap(swap);
  out << b.mapVersion << uint32_t(b.bones.size()) << uint32_t(b.bodies.size());
  for (const CFmtBomBone& bone : b.bones) {
    out << bone.version << uint32_t(bone.items.size());
    for (const CFmtBomBoneItem& i : bone.items) out << i.version << i.body << i.weight << i.spare;
    out << bone.flag << bone.values[0] << bone.values[1] << bone.values[2];
  }
  for (const CFmtBomBody& body : b.bodies) {
    out << body.version << body.flag;
    // The versions build on each other: version 1 goes from the flag straight to the item count,
    // version 2 puts value between them, and version 3 adds the two floats after it.
    if (body.version >= 2) out << body.value;
    if (body.version >= 3) out << body.values[0] << body.values[1];
    out << uint32_t(body.items.size());
    for (const CFmtBomBodyItem& i : body.items) {
      out << i.version << i.bone << i.spare[0] << i.spare[1];
      if (i.version >= 2) out << i.weight;
    }
  }
  // Only a negative bindCount is replaced by the real number; 0 is stored as 0 even though all
  // binds still follow.
  out << b.bindVersion << uint32_t(b.bindCount < 0 ? int64_t(b.binds.size()) : b.bindCount);
  for (const CFmtBomBind& e : b.binds) {
    out << e.key << e.version << e.position[0] << e.position[1] << e.position[2];
    for (float r : e.rotation) out << r;
    out << uint32_t(e.pairs.size());
    for (const CFmtBomPair& p : e.pairs) out << p.version << p.first << p.second;
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

namespace {

// The optional "key value..." fields after a record's fixed ones.
template <typename Handler>
bool FmtBomOptions(std::istringstream& line, Handler&& handle) {
  // The handler takes its values from the same stream, so the loop goes on at the next key.
  // Running out of keys is the normal end; an unknown key or a missing value gives false.
  std::string key;
  while (line >> key)
    if (!handle(key) || line.fail()) return false;
  return true;
}

}  // namespace

bool CFmtRagdollBindingWriter::Parse(const std::string& source, CFmtRagdollBinding& out, std::string& error) {
  out = CFmtRagdollBinding();
  std::istringstream text(source);
  std::string raw;
  int lineNumber = 0;
  // Decides who owns an item or pair line. A bone, body or bind line changes it, while map and
  // binds leave it alone, so an item after a bind is an error.
  enum { kNone, kBone, kBody, kBind } last = kNone;
  while (std::getline(text, raw)) {
    ++lineNumber;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream line(raw);
    std::string word;
    if (!(line >> word)) continue;
    bool ok = true;
    if (word == "map") {
      ok = bool(line >> out.mapVersion);
    } else if (word == "bone") {
      CFmtBomBone bone;
      ok = bool(line >> bone.name >> bone.parent) && FmtBomOptions(line, [&](const std::string& k) {
             unsigned flag = 0;
             if (k == "version") return bool(line >> bone.version);
             // Read through an unsigned, because >> into a uint8_t would take one character and
             // turn "1" into 49. The comma makes the result true even when the flag is 0.
             if (k == "flag") return bool(line >> flag) && (bone.flag = uint8_t(flag), true);
             if (k == "values") return bool(line >> bone.values[0] >> bone.values[1] >> bone.values[2]);
             return false;
           });
      out.bones.push_back(bone);
      last = kBone;
    } else if (word == "body") {
      CFmtBomBody body;
      ok = FmtBomOptions(line, [&](const std::string& k) {
        unsigned flag = 0;
        if (k == "version") return bool(line >> body.version);
        if (k == "flag") return bool(line >> flag) && (body.flag = uint8_t(flag), true);
        if (k == "value") return bool(line >> body.value);
        if (k == "values") return bool(line >> body.values[0] >> body.values[1]);
        return false;
      });
      out.bodies.push_back(body);
      last = kBody;
    } else if (word == "item" && last == kBone) {
      CFmtBomBoneItem item;
      ok = FmtBomOptions(line, [&](const std::string& k) {
        if (k == "body") return bool(line >> item.body);
        if (k == "weight") return bool(line >> item.weight);
        if (k == "version") return bool(line >> item.version);
        if (k == "spare") return bool(line >> item.spare);
        return false;
      });
      // back() is valid here because last is kBone only after a bone has been added; the body and
      // bind branches rely on the same rule.
      out.bones.back().items.push_back(item);
    } else if (word == "item" && last == kBody) {
      CFmtBomBodyItem item;
      ok = FmtBomOptions(line, [&](const std::string& k) {
        if (k == "bone") return bool(line >> item.bone);
        if (k == "weight") return bool(line >> item.weight);
        if (k == "version") return bool(line >> item.version);
        if (k == "spare") return bool(line >> item.spare[0] >> item.spare[1]);
        return false;
      });
      out.bodies.back().items.push_back(item);
    } else if (word == "binds") {
      ok = bool(line >> out.bindVersion) && FmtBomOptions(line, [&](const std::string& k) {
             return k == "count" && bool(line >> out.bindCount);
           });
    } else if (word == "bind") {
      CFmtBomBind bind;
      ok = bool(line >> bind.key) && FmtBomOptions(line, [&](const std::string& k) {
             if (k == "version") return bool(line >> bind.version);
             if (k == "position")
               return bool(line >> bind.position[0] >> bind.position[1] >> bind.position[2]);
             if (k == "rotation") {
               // All nine numbers are required once the key is present; without the key the
               // identity from the struct stays.
               for (float& r : bind.rotation)
                 if (!(line >> r)) return false;
               return true;
             }
             return false;
           });
      out.binds.push_back(bind);
      last = kBind;
    } else if (word == "pair" && last == kBind) {
      CFmtBomPair pair;
      ok = bool(line >> pair.first >> pair.second) && FmtBomOptions(line, [&](const std::string& k) {
             return k == "version" && bool(line >> pair.version);
           });
      out.binds.back().pairs.push_back(pair);
    } else {
      // Reached by unknown words and also by an item or pair that does not follow a record able to
      // own it.
      ok = false;
    }
    if (!ok) {
      // raw has already lost its comment, so the message quotes only the part that was parsed.
      error = "line " + std::to_string(lineNumber) + ": cannot read \"" + raw + "\"";
      return false;
    }
  }
  return true;
}
