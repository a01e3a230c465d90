// Fuzz target of the library's compressed blocks: the bytes as a stored block (sizes, then the zlib
// stream) through both inflating constructors, then the inflated text (and the raw bytes) through the
// tokenizer to its end, every identifier looked up in a keyword table, and through the string extraction.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseKeyword.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseStringParser.h"

namespace {

using glowcraft::CBaseInflatedBuffer;
using glowcraft::CBaseKeyword;
using glowcraft::CBaseMemoryStreamIn;
using glowcraft::CBaseStringParser;

const CBaseKeyword kFuzzKeywords[] = {{"vs_3_0", 1},       {"ps_3_0", 2}, {"mov", 3},
                                      {"dcl_position", 4}, {"MAD", 5},    {"", -1}};

std::string StoredBlock(const std::string& text, int level) {
  uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), level);
  const uint32_t sizes[2] = {static_cast<uint32_t>(text.size()), static_cast<uint32_t>(packedSize)};
  std::string block(reinterpret_cast<const char*>(sizes), sizeof(sizes));
  block.append(reinterpret_cast<const char*>(packed.data()), packedSize);
  return block;
}

// Every step moves the parser on, so a text of n bytes takes at most n + 1 of them; more is a stall.
void Tokenize(const unsigned char* data, uint32_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CBaseStringParser parser(text, false);
  std::string identifier;
  volatile int32_t sum = 0;
  for (size_t steps = 0; !parser.IsAtEnd(); ++steps) {
    if (steps > text.size() + 1) std::abort();
    const size_t before = parser.GetPosition();
    if (!parser.ReadIdentifier(identifier)) break;
    sum = sum + glowcraft::FindKeyword(kFuzzKeywords, identifier.c_str());
    parser.SkipWhitespace(true);
    if (parser.GetPosition() == before) parser.Next();
  }
  CBaseMemoryStreamIn in(data, static_cast<int>(size), false, false);
  std::string value;
  for (int64_t left = in.Remaining(); left > 0; left = in.Remaining()) {
    in >> value;
    if (in.Remaining() == left) in.Skip(1);
  }
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(StoredBlock("vs_3_0\ndcl_position v0\nmov oPos, v0\n", 9));
  seeds.push_back(StoredBlock("ps_3_0\r\n  MAD r0, r1, c0, c1 // \xC3\xA9 \x01\x7F end", 1));
  seeds.push_back(StoredBlock(std::string("\x03\0\0\0abc\x10\0\0\0xyz", 14), 6));
  seeds.push_back(StoredBlock("", 9));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int length = static_cast<int>(size);
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(data, length, false, swap);
    const CBaseInflatedBuffer block(in);
    if (block.GetData()) Tokenize(block.GetData(), block.GetSize());
  }
  // The same bytes past the two sizes as a packed block of the first size.
  if (size >= 8) {
    uint32_t unpacked;
    std::memcpy(&unpacked, data, 4);
    const CBaseInflatedBuffer block(data + 8, static_cast<uint32_t>(size - 8), unpacked);
    if (block.GetData()) Tokenize(block.GetData(), block.GetSize());
  }
  // Mutated zlib streams rarely pass their checksum, so the tokenizer also meets the raw bytes.
  Tokenize(data, static_cast<uint32_t>(size));
  return 0;
}
