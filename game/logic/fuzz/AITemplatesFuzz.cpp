// Feeds any bytes to the AI templates reader.
#include "cmake/FuzzTarget.h"
#include "game/logic/ai/CAITemplates.h"

using namespace Logic::BK;

// The explicit size lets zero bytes through to the parser, and a new object for each input carries
// no state over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CAITemplates templates;
  templates.Parse(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back("DefenderSwapInterval (10)\nTemplate (\"a\") { Attack 75 Grenade 0 CoverOverTime 1.5 }\n");
  // This seed ends inside an open comment, the next one with a brace unclosed.
  seeds.push_back("Template ('b') { Path 1 2\n Berserk = 3 } /* open");
  seeds.push_back("Template (\"c\") { { Attack 1 } // nested\n");
}
