// Checksum lists: any bytes give a list or a clean failure, never a huge allocation.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsChecksumList.h"
#include "tools/formats/CFmtChecksumListWriter.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(CFmtChecksumListWriter::Write({{"configs\\items.txt", 0x12345678u}, {"\\a.txt", 7u}}));
  seeds.push_back(CFmtChecksumListWriter::Write({}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, false);
  CFsChecksumMap map;
  ReadChecksumList(in, map);
  return 0;
}
