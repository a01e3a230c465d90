#include "game/network/content/CDescriptor.h"

#include <strings.h>

#include <limits>

#include "code_shared/base/CBaseString.h"
#include "code_shared/base/CUtlScriptParser.h"

namespace Network::Content {
namespace {

enum EDescriptorKeyword : int32_t {
  kDescName,
  kDescContentId,
  kDescPlatformId,
  kDescGameVersion,
  kDescData,
  kDescPak,
  kDescEncryptedPak,
  kDescGroup,
  kDescEnd,
};

const CBaseKeyword kDescriptorKeywords[] = {
    {"Name", kDescName},
    {"ContentId", kDescContentId},
    {"PlatformId", kDescPlatformId},
    {"GameVersion", kDescGameVersion},
    {"Data", kDescData},
    {"Pak", kDescPak},
    {"EncryptedPak", kDescEncryptedPak},
    {"Group", kDescGroup},
    {"End", kDescEnd},
    {"end", -1},
};

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Blanks and comments; false at the end of the text.
bool SkipBlanks(CBaseStringParser& p) {
  for (;;) {
    if (!p.SkipWhitespace(false)) return false;
    if (!p.IsAt('/')) return true;
    const size_t before = p.GetPosition();
    if (!p.SkipComments(false)) return false;
    if (p.GetPosition() == before) return true;
  }
}

// The next keyword's code, or false where the descriptor ends: the end of the text, or a byte that
// cannot start an identifier. Unknown identifiers give -1.
bool NextKeyword(CBaseStringParser& p, int32_t& code) {
  if (!SkipBlanks(p) || !IsWordByte(p.Current())) return false;
  std::string word;
  p.ReadIdentifier(word);
  code = FindKeyword(kDescriptorKeywords, word);
  return true;
}

bool ReadText(CBaseStringParser& p, std::string& out) { return SkipBlanks(p) && p.ReadQuotedString(out); }

// A decimal integer with an optional sign, 0 when no digit follows, held at the 32-bit limits.
int32_t ReadNumber(CBaseStringParser& p) {
  if (!SkipBlanks(p)) return 0;
  bool negative = false;
  if (p.IsAt('+') || p.IsAt('-')) {
    negative = p.IsAt('-');
    p.Next();
  }
  int64_t value = 0;
  while (p.IsDigit()) {
    if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (p.Current() - '0');
    p.Next();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t FindPak(const SDescriptor& d, const std::string& name) {
  for (size_t i = 0; i < d.paks.size(); ++i) {
    if (strcasecmp(d.paks[i].fileName.c_str(), name.c_str()) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// The statements of a group up to "End"; false where the descriptor ends inside it.
bool ParseGroup(CBaseStringParser& p, SDescriptor& d, SDescriptor::SGroup& group) {
  int32_t code = -1;
  while (NextKeyword(p, code)) {
    std::string key, value;
    switch (code) {
      case kDescEnd:
        return true;
      case kDescPak:
        if (ReadText(p, value)) {
          const int32_t index = FindPak(d, value);
          if (index >= 0 && group.paks.size() < SDescriptor::kMaxGroupPaks) group.paks.push_back(index);
        }
        break;
      case kDescData:
        if (ReadText(p, key) && ReadText(p, value)) group.data[key] = value;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

void ParseDescriptor(const std::string& text, SDescriptor& d) {
  CBaseStringParser p(text, true);
  int32_t code = -1;
  while (NextKeyword(p, code)) {
    if (code >= 0 && code != kDescEnd) ++d.statements;
    std::string key, value;
    switch (code) {
      case kDescName:
        if (ReadText(p, value)) d.name = value;
        break;
      case kDescContentId:
        d.contentId = ReadNumber(p);
        break;
      case kDescPlatformId: {
        // A platform name with nothing after it records nothing.
        if (!SkipBlanks(p) || !IsWordByte(p.Current())) break;
        p.ReadIdentifier(key);
        if (!SkipBlanks(p)) break;
        ToLower(key);
        d.platformIds[key] = ReadNumber(p);
        break;
      }
      case kDescGameVersion:
        d.gameVersion = ReadNumber(p);
        break;
      case kDescData:
        if (ReadText(p, key) && ReadText(p, value)) d.data[key] = value;
        break;
      case kDescPak:
      case kDescEncryptedPak:
        if (ReadText(p, value) && d.paks.size() < SDescriptor::kMaxPaks)
          d.paks.push_back({value, code == kDescEncryptedPak});
        break;
      case kDescGroup: {
        SDescriptor::SGroup group;
        if (SkipBlanks(p) && IsWordByte(p.Current())) p.ReadIdentifier(group.name);
        const bool closed = ParseGroup(p, d, group);
        // A text that ends inside a group keeps it.
        if (d.groups.size() < SDescriptor::kMaxGroups) d.groups.push_back(std::move(group));
        if (!closed) return;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace Network::Content
