// The description of one content package, read from the deciphered text of its ".cpc" file: its name,
// content id, platform ids, pak archives and the groups of paks that are mounted together.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Network::Content {

struct SDescriptor {
  static constexpr size_t kMaxPaks = 256;
  static constexpr size_t kMaxGroups = 256;
  static constexpr size_t kMaxGroupPaks = 256;

  struct SGroup {
    std::string name;
    // Indexes into paks.
    std::vector<int32_t> paks;
    std::map<std::string, std::string> data;
  };
  struct SPak {
    // Relative to the data folder.
    std::string fileName;
    bool enciphered = false;
  };

  std::string name;
  std::map<std::string, std::string> data;
  std::vector<SGroup> groups;
  std::vector<SPak> paks;
  // Under lower-cased names ("steam").
  std::map<std::string, int32_t> platformIds;
  int32_t contentId = 0;
  int32_t gameVersion = 0;
  // Statements read under a known keyword: none means the text is no descriptor (one enciphered with
  // another key reads as noise).
  size_t statements = 0;
};

// Reads every statement up to the end of the text or the first place where a keyword is due and none
// stands; what was read until then stays. Never fails.
void ParseDescriptor(const std::string& text, SDescriptor& out);

}  // namespace Network::Content
