/*
 * Serialises a logic section into a stream in a fixed field order. Write sets up a memory stream
 * and its byte order, then WriteSection emits the section and passes its entries to WriteObject
 * and WritePath. The section's version decides which blocks and path fields appear, while an
 * object's fields depend on that object's own version. Data the version has no place for is left
 * out without an error.
 */
#include "tools/levelwriter/CLevelSectionWriter.h"

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseStream.h"

void CLevelSectionWriter::WriteObject(CBaseStreamOut& out, const CLevelObjectRecord& object) {
  out << object.version;
  if (object.version < 7) return;
  out << object.id << object.tag << object.shape;
  out << object.position.x << object.position.y << object.position.z;
  for (float f : object.rotation) out << f;
  out << object.halfExtent.x << object.halfExtent.y << object.halfExtent.z;
  out << object.name << object.type << object.subtype << object.value;
  for (const std::vector<uint32_t>& list : object.idLists) {
    // All six lists are written, an empty one as a zero count. The count has 16 bits, so a list
    // may hold at most 65535 ids.
    out << static_cast<uint16_t>(list.size());
    for (uint32_t id : list) out << id;
  }
}

void CLevelSectionWriter::WritePath(CBaseStreamOut& out, const CLevelPathRecord& path,
                                    uint32_t sectionVersion) {
  out << path.first << path.second << path.key;
  // A path record has no version of its own, which is why the section's is passed in.
  if (sectionVersion >= 5) out << path.type << path.subtype << path.category;
  if (sectionVersion >= 4) out << path.kindName;
  // Both counts come before either list, so the points cannot be written straight after their own
  // count.
  out << static_cast<uint32_t>(path.points.size()) << static_cast<uint32_t>(path.values.size());
  for (const CMatVector3& p : path.points) out << p.x << p.y << p.z;
  for (const auto& [name, number] : path.values) out << name << number;
}

void CLevelSectionWriter::WriteSection(CBaseStreamOut& out, const CLevelSectionRecord& section) {
  out << section.version;
  if (section.version >= 5) {
    out << static_cast<uint32_t>(section.nameTable.size());
    for (const auto& [name, number] : section.nameTable) out << name << number;
  }
  out << static_cast<uint8_t>(section.navigation.empty() ? 0 : 1);
  // Just the presence byte precedes the block and no length is written, so a reader has to find
  // the block's end from its contents.
  if (!section.navigation.empty())
    out.Write(section.navigation.data(), static_cast<uint32_t>(section.navigation.size()));
  if (section.version >= 2) {
    out << static_cast<uint32_t>(section.objects.size());
    for (const CLevelObjectRecord& object : section.objects) WriteObject(out, object);
  }
  if (section.version >= 3) {
    out << static_cast<uint32_t>(section.paths.size());
    for (const CLevelPathRecord& path : section.paths) WritePath(out, path, section.version);
  }
}

std::vector<uint8_t> CLevelSectionWriter::Write(const CLevelSectionRecord& section, bool bigEndian) {
  CBaseMemoryStreamOut out;
  // This must come before WriteSection, whose first output is already a multi-byte number.
  out.SetSwap(bigEndian);
  WriteSection(out, section);
  // The bytes are copied out because the stream is local to this call.
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}
