// Writers of the entity description file (".dsc") and of the game part of a level file (entity records,
// then the entity-state chunks), each with a reader of its readable list for the sample content.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CFmtEntityDescription {
  uint32_t id = 0;
  uint8_t kind = 0;
  std::string name;
  uint32_t value = 0;
  // Resource, animation, effect, physic, shadow resource; 0xFFFFFFFF for none.
  std::array<uint32_t, 5> templates{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

struct CFmtEntityRecord {
  uint32_t description = 0;
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t id = 0;
  uint32_t second = 0;
  uint32_t variants = 3;
  uint8_t flags = 0;
};

struct CFmtLevelEntities {
  uint8_t version = 2;
  std::vector<CFmtEntityRecord> records;
  std::vector<std::vector<uint8_t>> states;  // one chunk each, written with its 16-bit size
};

namespace CFmtEntityFileWriter {

std::vector<uint8_t> WriteDescriptions(const std::vector<CFmtEntityDescription>& descriptions);
std::vector<uint8_t> WriteLevelEntities(const CFmtLevelEntities& level);
// Lines "description <id> <name> <resource> <animation> <effect> <physic> <shadow>" (-1 for none); '#'
// starts a comment.
bool ParseDescriptions(const std::string& text, std::vector<CFmtEntityDescription>& out, std::string& error);
// Lines "entity <description> <id> <x> <y> <z> <turn about y, degrees> <render flags>".
bool ParseLevelEntities(const std::string& text, CFmtLevelEntities& out, std::string& error);

}  // namespace CFmtEntityFileWriter
