/*
 * Reads the move effect text into conditions, actions and move types, and supplies the tests and
 * the action that an evaluation runs. LoadText resolves names to pointers as it goes, so a
 * trigger's condition and action must stand earlier in the text than the move type using them.
 * Materials, effect templates and decal templates are looked up during loading too, and must be
 * available by then. GetMoveType afterwards gives the index that GetTriggers takes.
 */
#include "game/game/CMoveEffectRules.h"

#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CEffectTextReader.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/ground/CDecal.h"
#include "game/game/ground/CManager.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/visual/CEffect.h"
#include "game/visual/CTemplateManager.h"
#include "platform/win32/WinCrt.h"

namespace Game {

namespace {

// The code mate means MoveType here but Material in kConditionKeywords, so a code has meaning only
// with the table it was read through.
const CBaseKeyword kTopKeywords[] = {
    {"MoveType", MakeKeywordCode("mate")},
    {"Condition", MakeKeywordCode("cond")},
    {"Action", MakeKeywordCode("acti")},
    {"end", -1},
};
const CBaseKeyword kConditionKeywords[] = {
    {"Material", MakeKeywordCode("mate")},
    {"MinSpeed", MakeKeywordCode("misp")},
    {"MaxSpeed", MakeKeywordCode("masp")},
    {"MinDistanceToGround", MakeKeywordCode("midg")},
    {"MaxDistanceToGround", MakeKeywordCode("madg")},
    {"MinRatioBelowWater", MakeKeywordCode("miin")},
    {"MaxRatioBelowWater", MakeKeywordCode("main")},
    {"Cooldown", MakeKeywordCode("cool")},
    {"End", kEffectTextEnd},
    {"end", -1},
};
const CBaseKeyword kActionKeywords[] = {
    {"PlayEffect", MakeKeywordCode("plef")},
    {"AddDecal", MakeKeywordCode("deca")},
    {"End", kEffectTextEnd},
    {"end", -1},
};
const CBaseKeyword kMoveTypeKeywords[] = {
    {"Trigger", MakeKeywordCode("trig")},
    {"End", kEffectTextEnd},
    {"end", -1},
};

}  // namespace

// The upper limits are exclusive: with a speed range of 2 to 5, 2 passes and 5 does not, so a
// neighbouring range starting at 5 cannot match as well. A NaN input fails the test.
bool CMoveEffectCondition::Test(float speed, float distanceToGround, float belowWater) const {
  return speed >= minSpeed && speed < maxSpeed && distanceToGround >= minDistanceToGround &&
         distanceToGround < maxDistanceToGround && belowWater >= minRatioBelowWater &&
         belowWater < maxRatioBelowWater;
}

bool CMoveEffectCondition::TestOnGround(float speed, float distanceToGround, float belowWater,
                                        int32_t ground) const {
  return Test(speed, distanceToGround, belowWater) && (material == -1 || material == ground);
}

CMoveEffectAction::CMoveEffectAction() = default;
// Defined here because kept owns a CEffect, which the header only declares; destroying it needs
// the full type.
CMoveEffectAction::~CMoveEffectAction() = default;

// The effect and the decal are independent, so a null result can still mean that a decal was laid.
// The caller owns the returned effect and has to play it.
std::unique_ptr<Visual::CEffect> CMoveEffectAction::Apply(const CMatMatrix43& placement, float yaw,
                                                          Ground::CManager* ground) const {
  std::unique_ptr<Visual::CEffect> effect;
  if (effectTemplate != nullptr) {
    effect = std::make_unique<Visual::CEffect>(effectTemplate, uint32_t(Game::BK::PresentationRand()));
    effect->SetNodeFlags(0x100, true);
    effect->ActivatePart("default");
    effect->SetTransform(placement);
  }
  if (decalTemplate != nullptr && ground != nullptr) {
    // The offset is turned by yaw, so the decal keeps its place relative to the foot whichever way
    // the foot points.
    const CMatVector3 offset =
        CMatMatrix33::FromAxisRotation(1, yaw).Transform(CMatVector3(decalOffsetX, 0, decalOffsetZ));
    // The two heights handed over lie 5 below and 5 above the placement: y 12 gives 7 and 17.
    const CMatVector3& at = placement.translation;
    // The ground manager keeps the decal; the reference handed back goes at once.
    ground->AddDecal(*decalTemplate, at.x + offset.x, at.z + offset.z, yaw, at.y - 5.0f, at.y + 5.0f, 1.0f,
                     decalDelay, 0, false, 0.0f);
  }
  return effect;
}

CMoveEffectRules::CMoveEffectRules(Visual::CTemplateManager* templates, const CDynamicDecalTemplates* decals,
                                   CPskMain* physics)
    : m_templates(templates), m_decals(decals), m_physics(physics) {}

CMoveEffectRules::~CMoveEffectRules() = default;

void CMoveEffectRules::Load(CBaseStreamIn& in, uint32_t size) { LoadText(ReadEffectText(in, size)); }

void CMoveEffectRules::LoadText(const std::string& text) {
  CEffectTextReader r(text);
  for (;;) {
    const int32_t code = r.ReadCode(kTopKeywords);
    if (code == kEffectTextEnd) return;
    if (code == MakeKeywordCode("cond")) {
      // Starts with open ranges, any material and a 0.2 s cooldown, so a range keyword left out
      // sets no limit.
      auto c = std::make_unique<CMoveEffectCondition>();
      c->name = r.ReadWord();
      for (int32_t k = r.ReadCode(kConditionKeywords); k != kEffectTextEnd;
           k = r.ReadCode(kConditionKeywords)) {
        switch (k) {
          case MakeKeywordCode("mate"): {
            // A name that does not resolve leaves material at -1, and the condition then accepts
            // any ground.
            const std::string name = r.ReadWord();
            if (CPskMaterial* m =
                    m_physics != nullptr && !name.empty() ? m_physics->GetMaterial(name) : nullptr)
              c->material = int32_t(m->GetMaterialIndex());
            break;
          }
          case MakeKeywordCode("misp"):
            r.ReadFloat(c->minSpeed);
            break;
          case MakeKeywordCode("masp"):
            r.ReadFloat(c->maxSpeed);
            break;
          case MakeKeywordCode("midg"):
            r.ReadFloat(c->minDistanceToGround);
            break;
          case MakeKeywordCode("madg"):
            r.ReadFloat(c->maxDistanceToGround);
            break;
          case MakeKeywordCode("miin"):
            r.ReadFloat(c->minRatioBelowWater);
            break;
          case MakeKeywordCode("main"):
            r.ReadFloat(c->maxRatioBelowWater);
            break;
          // Takes three values in this order: 0.5 2 1 means half a second, 2 units and re-arm.
          case MakeKeywordCode("cool"):
            r.ReadFloat(c->cooldownSeconds);
            r.ReadFloat(c->cooldownDistance);
            c->rearm = r.ReadInt() != 0;
            break;
          default:
            break;
        }
      }
      m_conditions.Add(std::move(c));
    } else if (code == MakeKeywordCode("acti")) {
      auto a = std::make_unique<CMoveEffectAction>();
      a->name = r.ReadWord();
      // Gathered first and resolved after the block's End, so a repeated keyword replaces the
      // earlier one; an id of 0 means no effect.
      int64_t effectId = 0;
      std::string decal;
      for (int32_t k = r.ReadCode(kActionKeywords); k != kEffectTextEnd; k = r.ReadCode(kActionKeywords)) {
        if (k == MakeKeywordCode("plef")) {
          effectId = r.ReadInt();
        } else if (k == MakeKeywordCode("deca")) {
          decal = r.ReadWord();
          r.ReadFloat(a->decalDelay);
          r.ReadFloat(a->decalOffsetX);
          r.ReadFloat(a->decalOffsetZ);
        }
      }
      if (effectId != 0 && m_templates != nullptr) {
        a->effectTemplate = m_templates->GetEffectTemplate(uint32_t(effectId));
        if (a->effectTemplate != nullptr)
          a->kept =
              std::make_unique<Visual::CEffect>(a->effectTemplate, uint32_t(Game::BK::PresentationRand()));
      }
      if (!decal.empty() && m_decals != nullptr) a->decalTemplate = m_decals->FindTemplate(decal);
      m_actions.Add(std::move(a));
    } else if (code == MakeKeywordCode("mate")) {
      const std::string name = r.ReadWord();
      // The index is taken before the list is added, so the first type gets 0. A repeated name
      // moves on to the new list; the old one stays but is no longer found by name.
      m_moveTypes[name] = uint32_t(m_triggers.size());
      m_triggers.emplace_back();
      auto& list = m_triggers.back();
      for (int32_t k = r.ReadCode(kMoveTypeKeywords); k != kEffectTextEnd;
           k = r.ReadCode(kMoveTypeKeywords)) {
        if (k != MakeKeywordCode("trig")) continue;
        auto t = std::make_unique<CMoveEffectTrigger>();
        // Counts on across move types, starting at 1, so triggers of different types do not share
        // a cooldown entry in CMoveEffectManager.
        t->id = ++m_triggerCounter;
        t->contact = int32_t(r.ReadInt());
        const std::string condition = r.ReadWord();
        t->condition = m_conditions.Find(condition);
        t->action = m_actions.Find(r.ReadWord());
        list.push_back(std::move(t));
      }
    }
  }
}

uint32_t CMoveEffectRules::GetMoveType(const std::string& name) const {
  auto it = m_moveTypes.find(name);
  // With 3 lists an unknown name gets 3, for which GetTriggers answers the empty list. A later
  // LoadText could fill that index, so ask once loading is done.
  return it != m_moveTypes.end() ? it->second : uint32_t(m_triggers.size());
}

// The reference points into m_triggers, so it must not be held across a LoadText, which may move
// the lists.
const std::vector<std::unique_ptr<CMoveEffectTrigger>>& CMoveEffectRules::GetTriggers(
    uint32_t moveType) const {
  return moveType < m_triggers.size() ? m_triggers[moveType] : m_empty;
}

}  // namespace Game
