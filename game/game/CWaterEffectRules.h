// The water effect rules of a configuration: named conditions on how a body moves through water, named
// actions (the effect to play) and, per water template, the triggers that pair them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CEffectDefinitions.h"

class CBaseStreamIn;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game {

class CWaterEffectCondition {
 public:
  // Every value in its range [minimum, maximum).
  bool Test(float speed, float angle, float radius, float below) const;

  std::string name;
  float minSpeed = -3.4028235e38f, maxSpeed = 3.4028235e38f;
  float minAngle = -3.4028235e38f, maxAngle = 3.4028235e38f;
  float minXZRadius = -3.4028235e38f, maxXZRadius = 3.4028235e38f;
  float minBelowSurface = -3.4028235e38f, maxBelowSurface = 3.4028235e38f;
  float cooldownSeconds = 0.2f;
  float cooldownDistance = 0.0f;
};

class CWaterEffectAction {
 public:
  CWaterEffectAction();
  ~CWaterEffectAction();
  CWaterEffectAction(const CWaterEffectAction&) = delete;
  CWaterEffectAction& operator=(const CWaterEffectAction&) = delete;

  // A new effect at the placement (node flag 0x100, part "default" active), or null without a template.
  std::unique_ptr<Visual::CEffect> Apply(const CMatMatrix43& placement) const;

  std::string name;
  Visual::CEffectTemplate* effectTemplate = nullptr;
  // Never played: holding it keeps the template's assets loaded.
  std::unique_ptr<Visual::CEffect> kept;
};

struct CWaterEffectTrigger {
  const CWaterEffectCondition* condition = nullptr;
  const CWaterEffectAction* action = nullptr;
  uint32_t id = 0;
};

class CWaterEffectRules {
 public:
  // Water template ids are 16 bits: no trigger list lies beyond.
  static constexpr uint32_t kMaxTemplateId = 65535;

  explicit CWaterEffectRules(Visual::CTemplateManager* templates);
  ~CWaterEffectRules();
  CWaterEffectRules(const CWaterEffectRules&) = delete;
  CWaterEffectRules& operator=(const CWaterEffectRules&) = delete;

  // Reads size bytes of the water effects text.
  void Load(CBaseStreamIn& in, uint32_t size);
  void LoadText(const std::string& text);
  const std::vector<std::unique_ptr<CWaterEffectTrigger>>& GetTriggers(uint16_t waterTemplate) const;

  const CWaterEffectCondition* FindCondition(const std::string& name) const {
    return m_conditions.Find(name);
  }
  const CWaterEffectAction* FindAction(const std::string& name) const { return m_actions.Find(name); }
  size_t GetTriggerListCount() const { return m_triggers.size(); }
  size_t GetConditionCount() const { return m_conditions.GetCount(); }
  size_t GetActionCount() const { return m_actions.GetCount(); }
  uint32_t GetTriggerCount() const { return m_triggerCounter; }

 private:
  Visual::CTemplateManager* m_templates;
  CEffectDefinitions<CWaterEffectCondition> m_conditions;
  CEffectDefinitions<CWaterEffectAction> m_actions;
  std::vector<std::vector<std::unique_ptr<CWaterEffectTrigger>>> m_triggers;
  std::vector<std::unique_ptr<CWaterEffectTrigger>> m_empty;
  uint32_t m_triggerCounter = 0;
};

// The whole of a stream of size bytes as text; what cannot be read is left out.
std::string ReadEffectText(CBaseStreamIn& in, uint32_t size);

}  // namespace Game
