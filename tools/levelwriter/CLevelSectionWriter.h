// Writes the logic section of a level file (markers, routes, name table, embedded navigation block) from
// plain records, so tests and fuzz seeds build their fixtures from values.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/CMatVector3.h"

class CBaseStreamOut;

struct CLevelObjectRecord {
  uint8_t version = 7;  // below 7 only this byte is written
  uint32_t id = 0;
  std::string tag;
  uint8_t shape = 0;
  CMatVector3 position{0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  CMatVector3 halfExtent{0, 0, 0};
  std::string name;
  uint16_t type = 0;
  uint16_t subtype = 0;
  uint16_t value = 0;
  std::vector<uint32_t> idLists[6];
};

struct CLevelPathRecord {
  uint32_t first = 0;
  uint32_t second = 0;
  std::string key;
  uint16_t type = 2;  // the three 16-bit values are written from version 5 on
  uint16_t subtype = 0;
  uint16_t category = 0;
  std::string kindName;  // written from version 4 on
  std::vector<CMatVector3> points;
  std::vector<std::pair<std::string, uint32_t>> values;
};

struct CLevelSectionRecord {
  uint32_t version = 5;
  std::vector<std::pair<std::string, uint32_t>> nameTable;  // written from version 5 on
  std::vector<uint8_t> navigation;          // a navigation block; empty writes the has-navigation byte as 0
  std::vector<CLevelObjectRecord> objects;  // written from version 2 on
  std::vector<CLevelPathRecord> paths;      // written from version 3 on
};

class CLevelSectionWriter {
 public:
  static void WriteObject(CBaseStreamOut& out, const CLevelObjectRecord& object);
  static void WritePath(CBaseStreamOut& out, const CLevelPathRecord& path, uint32_t sectionVersion);
  static void WriteSection(CBaseStreamOut& out, const CLevelSectionRecord& section);
  static std::vector<uint8_t> Write(const CLevelSectionRecord& section, bool bigEndian = false);
};
