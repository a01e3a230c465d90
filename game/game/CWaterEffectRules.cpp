/*
 * Turns the water effects text into conditions, actions and one trigger list per water template,
 * and hands those lists out by template id. Loading is a single pass: the stream becomes one
 * string, its blocks are read in text order, and each trigger looks up its two names at once and
 * keeps plain pointers to what it finds. Conditions and actions therefore have to stand above the
 * materials that use them, and the rules must outlive anything that still holds a trigger.
 */
#include "game/game/CWaterEffectRules.h"

#include <algorithm>

#include "code_shared/base/CBaseStream.h"
#include "game/game/CEffectTextReader.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CTemplateManager.h"
#include "platform/win32/WinCrt.h"

namespace Game {

namespace {

// The codes tie these tables to the comparisons in LoadText, so a word added here does nothing
// until a branch there handles its code. In the block tables below, "End" maps to kEffectTextEnd,
// the same code that stops the top-level loop.
const CBaseKeyword kWaterTopKeywords[] = {
    {"Condition", MakeKeywordCode("cond")},
    {"Action", MakeKeywordCode("acti")},
    {"Material", MakeKeywordCode("mate")},
    {"end", -1},
};
const CBaseKeyword kWaterConditionKeywords[] = {
    {"MinSpeed", MakeKeywordCode("misp")},
    {"MaxSpeed", MakeKeywordCode("masp")},
    {"MinAngle", MakeKeywordCode("mian")},
    {"MaxAngle", MakeKeywordCode("maan")},
    {"MinXZRadius", MakeKeywordCode("mixz")},
    {"MaxXZRadius", MakeKeywordCode("maxz")},
    {"MinBelowSurface", MakeKeywordCode("miin")},
    {"MaxBelowSurface", MakeKeywordCode("main")},
    {"Cooldown", MakeKeywordCode("cool")},
    {"End", kEffectTextEnd},
    {"end", -1},
};
const CBaseKeyword kWaterActionKeywords[] = {
    {"PlayEffect", MakeKeywordCode("plef")},
    {"End", kEffectTextEnd},
    {"end", -1},
};
const CBaseKeyword kMaterialKeywords[] = {
    {"Trigger", MakeKeywordCode("trig")},
    {"End", kEffectTextEnd},
    {"end", -1},
};

}  // namespace

// When the stream knows what is left, the smaller of that and size is read in one go, and a failed
// read gives an empty text rather than a partly filled one.
std::string ReadEffectText(CBaseStreamIn& in, uint32_t size) {
  const uint64_t left = in.Remaining();
  std::string text;
  if (left != UINT64_MAX) {
    text.resize(size_t(left < size ? left : size));
    if (!text.empty() && !in.Read(text.data(), uint32_t(text.size()))) text.clear();
    return text;
  }
  // A stream that cannot tell what is left grows the text as it reads, never by the size it was told.
  char chunk[4096];
  // A size of 10000 is asked for as 4096, 4096 and 1808 bytes, so a wrong size cannot cause one
  // huge allocation.
  while (text.size() < size) {
    const uint32_t want = uint32_t(std::min<uint64_t>(sizeof(chunk), size - text.size()));
    if (in.Read(chunk, want)) {
      text.append(chunk, want);
      continue;
    }
    // A chunk that fails as a whole is retried byte by byte up to the first failure, which keeps a
    // tail shorter than the chunk.
    for (uint32_t i = 0; i < want && in.Read(chunk, 1); ++i) text += chunk[0];
    break;
  }
  return text;
}

// With a speed range of 2 to 5, a speed of 2 passes and 5 does not, so adjoining ranges never both
// match. Equal bounds match nothing, and a NaN fails its comparison. Bounds the text leaves out
// keep their huge defaults and do not restrict ordinary values.
bool CWaterEffectCondition::Test(float speed, float angle, float radius, float below) const {
  return speed >= minSpeed && speed < maxSpeed && angle >= minAngle && angle < maxAngle &&
         radius >= minXZRadius && radius < maxXZRadius && below >= minBelowSurface && below < maxBelowSurface;
}

// Defined here, where CEffect is a complete type, because the header only declares it and
// destroying the kept effect needs the full class.
CWaterEffectAction::CWaterEffectAction() = default;
CWaterEffectAction::~CWaterEffectAction() = default;

// The effect is placed but not started: the caller owns it and has to call Play. Each call draws a
// new PresentationRand value for its effect.
std::unique_ptr<Visual::CEffect> CWaterEffectAction::Apply(const CMatMatrix43& placement) const {
  if (effectTemplate == nullptr) return nullptr;
  auto effect = std::make_unique<Visual::CEffect>(effectTemplate, uint32_t(Game::BK::PresentationRand()));
  effect->SetNodeFlags(0x100, true);
  effect->ActivatePart("default");
  effect->SetTransform(placement);
  return effect;
}

CWaterEffectRules::CWaterEffectRules(Visual::CTemplateManager* templates) : m_templates(templates) {}
CWaterEffectRules::~CWaterEffectRules() = default;

void CWaterEffectRules::Load(CBaseStreamIn& in, uint32_t size) { LoadText(ReadEffectText(in, size)); }

void CWaterEffectRules::LoadText(const std::string& text) {
  CEffectTextReader r(text);
  for (;;) {
    const int32_t code = r.ReadCode(kWaterTopKeywords);
    if (code == kEffectTextEnd) return;
    if (code == MakeKeywordCode("cond")) {
      auto c = std::make_unique<CWaterEffectCondition>();
      c->name = r.ReadWord();
      for (int32_t k = r.ReadCode(kWaterConditionKeywords); k != kEffectTextEnd;
           k = r.ReadCode(kWaterConditionKeywords)) {
        switch (k) {
          case MakeKeywordCode("misp"):
            r.ReadFloat(c->minSpeed);
            break;
          case MakeKeywordCode("masp"):
            r.ReadFloat(c->maxSpeed);
            break;
          case MakeKeywordCode("mian"):
            r.ReadFloat(c->minAngle);
            break;
          case MakeKeywordCode("maan"):
            r.ReadFloat(c->maxAngle);
            break;
          case MakeKeywordCode("mixz"):
            r.ReadFloat(c->minXZRadius);
            break;
          case MakeKeywordCode("maxz"):
            r.ReadFloat(c->maxXZRadius);
            break;
          case MakeKeywordCode("miin"):
            r.ReadFloat(c->minBelowSurface);
            break;
          case MakeKeywordCode("main"):
            r.ReadFloat(c->maxBelowSurface);
            break;
          case MakeKeywordCode("cool"):
            // Two numbers follow the one word: "Cooldown 0.5 3" sets half a second and a distance
            // of 3.
            r.ReadFloat(c->cooldownSeconds);
            r.ReadFloat(c->cooldownDistance);
            break;
          default:
            break;  // an unknown word is skipped alone
        }
      }
      m_conditions.Add(std::move(c));
    } else if (code == MakeKeywordCode("acti")) {
      auto a = std::make_unique<CWaterEffectAction>();
      a->name = r.ReadWord();
      // A repeated PlayEffect replaces the earlier id. Zero means no effect was named; the action
      // is still added, so triggers can find it, but its Apply returns null.
      int64_t effectId = 0;
      for (int32_t k = r.ReadCode(kWaterActionKeywords); k != kEffectTextEnd;
           k = r.ReadCode(kWaterActionKeywords))
        if (k == MakeKeywordCode("plef")) effectId = r.ReadInt();
      if (effectId != 0 && m_templates != nullptr) {
        a->effectTemplate = m_templates->GetEffectTemplate(uint32_t(effectId));
        if (a->effectTemplate != nullptr)
          a->kept =
              std::make_unique<Visual::CEffect>(a->effectTemplate, uint32_t(Game::BK::PresentationRand()));
      }
      m_actions.Add(std::move(a));
    } else if (code == MakeKeywordCode("mate")) {
      const int64_t id = r.ReadInt();
      // An id no water template can have: its block is read and its triggers dropped.
      const bool kept = id >= 0 && id <= int64_t(kMaxTemplateId);
      // Lists are indexed directly by id, so id 5 in an empty table makes six lists, the first
      // five empty. Growing can move the lists, which invalidates references GetTriggers gave out
      // before.
      if (kept && uint64_t(id) >= m_triggers.size()) m_triggers.resize(size_t(id) + 1);
      for (int32_t k = r.ReadCode(kMaterialKeywords); k != kEffectTextEnd;
           k = r.ReadCode(kMaterialKeywords)) {
        if (k != MakeKeywordCode("trig")) continue;
        auto t = std::make_unique<CWaterEffectTrigger>();
        // Ids start at 1 and run across all materials, since CWaterManager uses them to keep
        // cooldowns apart. Dropped triggers use up an id too.
        t->id = ++m_triggerCounter;
        const std::string condition = r.ReadWord();
        const std::string action = r.ReadWord();
        t->condition = m_conditions.Find(condition);
        t->action = m_actions.Find(action);
        if (kept) m_triggers[size_t(id)].push_back(std::move(t));
      }
    }
  }
}

const std::vector<std::unique_ptr<CWaterEffectTrigger>>& CWaterEffectRules::GetTriggers(
    uint16_t waterTemplate) const {
  // An id past the table gets the shared empty list, so callers can loop over the result without a
  // check.
  return waterTemplate < m_triggers.size() ? m_triggers[waterTemplate] : m_empty;
}

}  // namespace Game
