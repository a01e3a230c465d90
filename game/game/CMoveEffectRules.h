// The move effect rules of a configuration: named conditions on a foot's contact with the ground, named
// actions (an effect to play, a dynamic decal to lay) and move types whose triggers pair them per contact.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CEffectDefinitions.h"

class CBaseStreamIn;
class CPskMain;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game {

class CDynamicDecalTemplate;
class CDynamicDecalTemplates;
namespace Ground {
class CManager;
}

class CMoveEffectCondition {
 public:
  // Every value in its range [minimum, maximum).
  bool Test(float speed, float distanceToGround, float belowWater) const;
  // Test, and the material is any (-1) or the given one.
  bool TestOnGround(float speed, float distanceToGround, float belowWater, int32_t material) const;

  std::string name;
  float minSpeed = -3.4028235e38f, maxSpeed = 3.4028235e38f;
  float minDistanceToGround = -3.4028235e38f, maxDistanceToGround = 3.4028235e38f;
  float minRatioBelowWater = -3.4028235e38f, maxRatioBelowWater = 3.4028235e38f;
  float cooldownSeconds = 0.2f;
  float cooldownDistance = 0.0f;
  bool rearm = false;
  int32_t material = -1;
};

class CMoveEffectAction {
 public:
  CMoveEffectAction();
  ~CMoveEffectAction();
  CMoveEffectAction(const CMoveEffectAction&) = delete;
  CMoveEffectAction& operator=(const CMoveEffectAction&) = delete;

  // The effect at the placement (or null), and the decal laid through the ground manager (may be null).
  std::unique_ptr<Visual::CEffect> Apply(const CMatMatrix43& placement, float yaw,
                                         Ground::CManager* ground) const;

  std::string name;
  Visual::CEffectTemplate* effectTemplate = nullptr;
  std::unique_ptr<Visual::CEffect> kept;  // never played: keeps the template's assets loaded
  const CDynamicDecalTemplate* decalTemplate = nullptr;
  float decalOffsetX = 0.0f, decalOffsetZ = 0.0f;
  float decalDelay = 0.0f;
};

struct CMoveEffectTrigger {
  const CMoveEffectCondition* condition = nullptr;
  const CMoveEffectAction* action = nullptr;
  uint32_t id = 0;
  int32_t contact = 0;
};

class CMoveEffectRules {
 public:
  // physics resolves the conditions' material names (null: none resolve).
  CMoveEffectRules(Visual::CTemplateManager* templates, const CDynamicDecalTemplates* decals,
                   CPskMain* physics);
  ~CMoveEffectRules();
  CMoveEffectRules(const CMoveEffectRules&) = delete;
  CMoveEffectRules& operator=(const CMoveEffectRules&) = delete;

  void Load(CBaseStreamIn& in, uint32_t size);
  void LoadText(const std::string& text);
  // An unknown name answers an index past the trigger lists.
  uint32_t GetMoveType(const std::string& name) const;
  const std::vector<std::unique_ptr<CMoveEffectTrigger>>& GetTriggers(uint32_t moveType) const;

  const CMoveEffectCondition* FindCondition(const std::string& name) const { return m_conditions.Find(name); }
  const CMoveEffectAction* FindAction(const std::string& name) const { return m_actions.Find(name); }
  size_t GetMoveTypeCount() const { return m_triggers.size(); }
  size_t GetConditionCount() const { return m_conditions.GetCount(); }
  size_t GetActionCount() const { return m_actions.GetCount(); }
  uint32_t GetTriggerCount() const { return m_triggerCounter; }

 private:
  Visual::CTemplateManager* m_templates;
  const CDynamicDecalTemplates* m_decals;
  CPskMain* m_physics;
  CEffectDefinitions<CMoveEffectCondition> m_conditions;
  CEffectDefinitions<CMoveEffectAction> m_actions;
  std::map<std::string, uint32_t> m_moveTypes;
  std::vector<std::vector<std::unique_ptr<CMoveEffectTrigger>>> m_triggers;
  std::vector<std::unique_ptr<CMoveEffectTrigger>> m_empty;
  uint32_t m_triggerCounter = 0;
};

}  // namespace Game
