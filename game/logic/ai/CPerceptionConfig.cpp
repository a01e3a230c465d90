#include "game/logic/ai/CPerceptionConfig.h"

#include <cmath>

#include "code_shared/base/CUtlScriptParser.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "platform/win32/WinMessageBox.h"

namespace Logic::BK {

namespace {

constexpr int32_t kNoise = MakeKeywordCode("nois");

const CBaseKeyword kPerceptionKeywords[] = {
    {"Noise", kNoise},
    {"MinHearDistance", MakeKeywordCode("mihd")},
    {"MaxHearDistance", MakeKeywordCode("mxhd")},
    {"MinViewDistance", MakeKeywordCode("mivd")},
    {"MaxViewDistance", MakeKeywordCode("mxvd")},
    {"MinHalfViewAngle", MakeKeywordCode("miva")},
    {"MaxHalfViewAngle", MakeKeywordCode("mxva")},
    {"SilencerFactor", MakeKeywordCode("sile")},
    {"UnalertedViewDistanceFactor", MakeKeywordCode("uvdf")},
    {"UnalertedViewAngleFactor", MakeKeywordCode("uvaf")},
    {"DefaultMercHalfViewAngle", MakeKeywordCode("dmva")},
    {"DefaultMercViewDistanceFactor", MakeKeywordCode("dmdf")},
    {"GuardingMercViewAngleFactor", MakeKeywordCode("gmva")},
    {"OccludedHearability", MakeKeywordCode("oche")},
    {"end", -1},
};

// Which setting each numeric keyword sets.
struct SKeySetting {
  int32_t code;
  EPerceptionSetting setting;
};
const SKeySetting kSettings[] = {
    {MakeKeywordCode("mihd"), PERC_MIN_HEAR_DISTANCE},
    {MakeKeywordCode("mxhd"), PERC_MAX_HEAR_DISTANCE},
    {MakeKeywordCode("mivd"), PERC_MIN_VIEW_DISTANCE},
    {MakeKeywordCode("mxvd"), PERC_MAX_VIEW_DISTANCE},
    {MakeKeywordCode("miva"), PERC_MIN_HALF_VIEW_ANGLE},
    {MakeKeywordCode("mxva"), PERC_MAX_HALF_VIEW_ANGLE},
    {MakeKeywordCode("sile"), PERC_SILENCER_FACTOR},
    {MakeKeywordCode("uvdf"), PERC_UNALERTED_VIEW_DISTANCE_FACTOR},
    {MakeKeywordCode("uvaf"), PERC_UNALERTED_VIEW_ANGLE_FACTOR},
    {MakeKeywordCode("dmva"), PERC_DEFAULT_MERC_HALF_VIEW_ANGLE},
    {MakeKeywordCode("dmdf"), PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR},
    {MakeKeywordCode("gmva"), PERC_GUARDING_MERC_VIEW_ANGLE_FACTOR},
    {MakeKeywordCode("oche"), PERC_OCCLUDED_HEARABILITY},
};

}  // namespace

void CPerceptionConfig::Load() { Parse(ReadFileToString(dataRoot + kFileName), kFileName); }

void CPerceptionConfig::Parse(const std::string& text, const std::string& source) {
  CUtlScriptParser parser(text);
  int32_t nextNoise = 0;
  for (;;) {
    // Blanks and comments before each key.
    while (parser.SkipWhitespace(false) && parser.IsAt('/')) {
      const size_t before = parser.GetPosition();
      parser.SkipComments(false);
      if (parser.GetPosition() == before) break;  // a lone '/'
    }
    if (parser.IsAtEnd() || !parser.IsLetter()) return;  // the end, or a key that is no identifier
    std::string key;
    const uint32_t line = parser.GetLine();
    parser.ReadIdentifier(key);
    const int32_t code = FindKeyword(kPerceptionKeywords, key);
    if (code == -1) {
      parser.SkipLine(false);
      continue;
    }
    if (code == kNoise) {
      if (!parser.OpenBracket(true)) continue;  // no "(": nothing stored, no level used
      int32_t value = 0;
      parser.ReadInt(value, true);  // no digits: 0, and the parser stays after the "("
      // The value ends at its ")" or at the end of its line: a missing ")" never takes the next line's.
      if (parser.SkipWhitespace(true) && !parser.IsAt('\n') && !parser.IsAt('\r')) {
        if (parser.IsAt(')'))
          parser.Next();
        else
          parser.SkipLine(true);
      }
      if (nextNoise < kNoiseLevels) noise[nextNoise++] = static_cast<float>(value) / 100.0f;
      continue;
    }
    float value = 0.0f;
    parser.ReadFloat(value);  // an empty value text stores 0
    if (!std::isfinite(value)) {
      // Out of float range: a distance of infinity turns the sight ranges into NaN.
      const std::string message = source + "(" + std::to_string(line) + "): " + key +
                                  " is not a finite number; the line is ignored\n";
      Win32::OutputDebugStringA(message.c_str());
      continue;
    }
    for (const SKeySetting& row : kSettings) {
      if (row.code == code) values[row.setting] = value;
    }
  }
}

float GetPerceptionSetting(const CPerceptionConfig* settings, int32_t index) {
  if (!settings || index < 0 || index >= PERC_COUNT) return 0.0f;
  return settings->values[index];
}

}  // namespace Logic::BK
