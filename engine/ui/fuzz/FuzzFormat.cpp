// Fuzz target of the checked formatter: the bytes are a limit, a list of arguments (texts and integers) and
// a data text used as their format. The result must stay below the limit, hold every character of the text
// that is no conversion, and never show more of the arguments than were handed in.
#include <cstdlib>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "engine/ui/UIFormat.h"

namespace {

// Input: limit (2 bytes), argument count (1 byte, at most 8), per argument a kind byte (odd: text) with a
// length byte and that many UTF-16 units, or 4 bytes of an integer; the rest is the format in UTF-16.
struct SReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Byte(uint8_t& out) {
    if (at >= size) return false;
    out = data[at++];
    return true;
  }
  char16_t Unit() {
    uint8_t lo = 0, hi = 0;
    Byte(lo);
    Byte(hi);
    return char16_t(lo | (hi << 8));
  }
};

std::string Seed(uint16_t limit, const std::vector<std::u16string>& texts,
                 const std::vector<int32_t>& numbers, const std::u16string& format) {
  std::string out;
  out.push_back(char(limit & 0xFF));
  out.push_back(char(limit >> 8));
  out.push_back(char(texts.size() + numbers.size()));
  for (const std::u16string& text : texts) {
    out.push_back(1);
    out.push_back(char(text.size()));
    for (char16_t c : text) out.append({char(c & 0xFF), char(c >> 8)});
  }
  for (int32_t n : numbers) {
    out.push_back(0);
    for (int k = 0; k < 4; ++k) out.push_back(char((uint32_t(n) >> (8 * k)) & 0xFF));
  }
  for (char16_t c : format) out.append({char(c & 0xFF), char(c >> 8)});
  return out;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(Seed(512, {u"Ansel Brook"}, {12}, u"%s will join your team in %d hours."));
  seeds.push_back(Seed(1024, {u"%d%n"}, {-7, 3}, u"%ls %n %+05d %-4u %.3s %% %x %99999d"));
  seeds.push_back(Seed(201, {}, {}, u"%s%d%"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  SReader in{data, size};
  const size_t limit = size_t(in.Unit());
  uint8_t count = 0;
  in.Byte(count);
  count = uint8_t(count % 9);
  std::vector<std::u16string> texts;
  texts.reserve(count);
  std::vector<SUIFormatArgument> arguments;
  size_t argumentUnits = 0;
  for (uint8_t k = 0; k < count; ++k) {
    uint8_t kind = 0;
    in.Byte(kind);
    if (kind & 1) {
      uint8_t length = 0;
      in.Byte(length);
      std::u16string text;
      for (uint8_t u = 0; u < length && in.at < size; ++u) text.push_back(in.Unit());
      argumentUnits += text.size();
      texts.push_back(std::move(text));
      arguments.push_back(SUIFormatArgument::Text(texts.back()));
    } else {
      uint32_t value = 0;
      for (int b = 0; b < 4; ++b) {
        uint8_t byte = 0;
        in.Byte(byte);
        value |= uint32_t(byte) << (8 * b);
      }
      arguments.push_back(SUIFormatArgument::Integer(int32_t(value)));
    }
  }
  std::u16string format;
  while (in.at < size) format.push_back(in.Unit());

  const std::u16string out = FormatWideChecked(format, arguments.data(), arguments.size(), limit);
  if (limit == 0 ? !out.empty() : out.size() >= limit) std::abort();
  // Each conversion gives at most an argument (or its padding): the result cannot outgrow the text, the
  // arguments and the bounded numbers and paddings of the conversions.
  const size_t bound = format.size() + argumentUnits + (format.size() / 2 + 1) * (2 * kUIFormatMaxWidth + 16);
  if (out.size() > bound) std::abort();
  // A text without conversions comes out as it is, cut at the limit.
  if (format.find(u'%') == std::u16string::npos && limit > 0 && out != format.substr(0, limit - 1))
    std::abort();
  return 0;
}
