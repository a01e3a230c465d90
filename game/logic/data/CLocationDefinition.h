// The static definition of one location as a "Location" block of the locations text gives it: the header
// fields, and from the body the owner, the income and the kind of place the world map needs. The body
// keeps its text for the location rules that read the rest of it.
#pragma once

#include <cstdint>
#include <string>

namespace Logic::BK {

struct CLocationDefinition {
  std::string name;
  int32_t id = 0;
  int32_t sectorId = 0;
  std::string body;  // the block body, comments removed
  int32_t side = 2;  // the owner at the start
  bool city = false;
  bool playerBase = false;
  int32_t income = 0;  // a day, before loyalty and the difficulty's factor
};

// Reads side, city, player base and income from the body. Keywords whose values are not taken here keep
// them on their own line, which is passed over; a word the table does not know is ignored, and a body
// that no longer starts a word ends the reading.
void ReadLocationBody(CLocationDefinition& definition);

}  // namespace Logic::BK
