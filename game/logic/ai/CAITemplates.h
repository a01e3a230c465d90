// How often the area defenders swap their posts, and the named AI templates with their four percentages and
// cover time, read once from "configs\templatesAIdescription.txt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Logic::BK {

enum EAITemplateValue : int32_t {
  AITEMPLATE_ATTACK = 0,
  AITEMPLATE_BERSERK,
  AITEMPLATE_GRENADE,
  AITEMPLATE_CALL_HELP,
  AITEMPLATE_VALUE_COUNT,
};

struct CAITemplate {
  std::string name;
  // Attack, berserk, grenade and call help, in percent; indexed by EAITemplateValue.
  int32_t values[AITEMPLATE_VALUE_COUNT] = {50, 10, 10, 10};
  float coverOverTime = 1.0f;

  int32_t GetAttack() const { return values[AITEMPLATE_ATTACK]; }
  int32_t GetBerserk() const { return values[AITEMPLATE_BERSERK]; }
  int32_t GetGrenade() const { return values[AITEMPLATE_GRENADE]; }
  int32_t GetCallHelp() const { return values[AITEMPLATE_CALL_HELP]; }

  // A template with the defaults, then the keys of one body (the text between its braces).
  static CAITemplate Parse(const std::string& name, const std::string& body);
};

class CAITemplates {
 public:
  // Swaps per second; 0 when no "DefenderSwapInterval" line was read.
  float swapRate = 0.0f;
  // In file order; a repeated name is kept as a further template.
  std::vector<CAITemplate> templates;

  // Reads "configs\templatesAIdescription.txt" below the data root; a missing file is a fatal read error.
  void Load(const std::string& dataRoot);
  // Adds what one templates text holds.
  void Parse(const std::string& text);
};

}  // namespace Logic::BK
