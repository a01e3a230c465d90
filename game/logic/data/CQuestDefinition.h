// The static definition of one quest as a "Quest" block of the quests text gives it. The header fields are
// taken here; the body keeps its text until the quest rules read their conditions and rewards from it.
#pragma once

#include <cstdint>
#include <string>

namespace Logic::BK {

struct CQuestDefinition {
  int32_t id = 0;
  std::string name;         // the character who gives the quest
  int32_t headerValue = 0;  // third header argument, 0 when missing
  std::string body;         // the block body, comments removed
};

}  // namespace Logic::BK
