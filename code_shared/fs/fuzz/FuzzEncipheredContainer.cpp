// Enciphered containers: any bytes decipher cleanly or fail; the plain text is then opened as an archive.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsPak.h"
#include "tools/formats/CFmtContainerWriter.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {
// Sixteen characters, the length of the real archive key; DecryptStream refuses a key of the wrong
// length before any input is explored.
const std::string kKey = "fuzz-key-0123456";
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtPakWriter w;
  w.AddFile("configs\\items.txt", "Item (1) { }");
  seeds.push_back(CFmtContainerWriter::Write(kKey, w.Write(false)));
  // An empty plain text gives a container with a header and no blocks, and 20 bytes give two
  // blocks with the second only partly used.
  seeds.push_back(CFmtContainerWriter::Write(kKey, ""));
  seeds.push_back(CFmtContainerWriter::Write(kKey, std::string(20, 'x')));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, false);
  CBaseMemoryStreamOut out;
  // Input that fails to decipher ends here, so the archive code sees only complete plain texts.
  if (DecryptStream(kKey, in, out)) {
    CFsPak pak(out.GetBuffer(), out.GetPosition(), true);
    std::vector<std::string> folders;
    pak.ListDirectories(folders);
  }
  return 0;
}
