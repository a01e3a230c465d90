// Text tables: any bytes load a table or fail cleanly.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseText.h"
#include "tools/formats/CFmtTextTableWriter.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtTextTableWriter w;
  w.AddText("eng", 1, u"Yes");
  w.AddText("eng", 5, u"No");
  w.AddText("ger", 1, u"Ja");
  w.AddText("ger", 5, u"Nein");
  seeds.push_back(w.Write());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  for (const char* language : {"ger", "pol"}) {
    CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, false);
    CBaseText text;
    text.Load(in, language);
    text.GetText(1);
    text.GetText(text.GetCount());
  }
  return 0;
}
