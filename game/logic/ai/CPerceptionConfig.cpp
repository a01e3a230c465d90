#include "game/logic/ai/CPerceptionConfig.h"

#include "code_shared/base/CUtlScriptParser.h"
#include "code_shared/fs/CFsFileSystem.h"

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

void CPerceptionConfig::Load() { Parse(ReadFileToString(dataRoot + "configs\\perception.txt")); }

void CPerceptionConfig::Parse(const std::string& text) {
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
    parser.ReadIdentifier(key);
    const int32_t code = FindKeyword(kPerceptionKeywords, key);
    if (code == -1) {
      parser.SkipLine(false);
      continue;
    }
    if (code == kNoise) {
      if (!parser.OpenBracket(true)) continue;  // no "(": nothing stored, no level used
      int32_t value = 0;
      parser.ReadInt(value);
      parser.CloseParen();
      if (nextNoise < kNoiseLevels) noise[nextNoise++] = static_cast<float>(value) / 100.0f;
      continue;
    }
    float value = 0.0f;
    parser.ReadFloat(value);  // an empty value text stores 0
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
