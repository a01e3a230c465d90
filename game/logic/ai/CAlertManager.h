// How alarmed one AI soldier is (alert levels 0..11): worked out every brain update from its knowledge,
// raised at once, let fall only after the current level's time has run out. The kind, chosen by the brain
// type, gives the fall-back times and, for children, how a known player is judged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CBrainInfo;
struct CKnowledgeItem;
struct CKnowledgePlayer;

struct CAlertFallback {
  int32_t level = 0;
  float seconds = 0.0f;
};

class CAlertManager {
 public:
  virtual ~CAlertManager() = default;

  // Evaluates, raises or counts down and falls back; true when the level rose.
  virtual bool Update(CBrainInfo& info, float seconds);
  virtual int32_t EvaluatePlayer(CBrainInfo& info, const CKnowledgePlayer& record);
  virtual CAlertFallback GetFallback(int32_t level) const = 0;

  // The highest level the soldier's knowledge gives, at least 1. With cause: what gave it, in words.
  int32_t Evaluate(CBrainInfo& info, std::string* cause = nullptr);

  int32_t GetLevel() const { return m_level; }
  float GetTimer() const { return m_timer; }

 protected:
  friend bool SetAlertLevel(int32_t level, CAlertManager& manager, CBrainInfo& info,
                            const std::string& cause);
  friend void RestoreAlertLevel(int32_t level, CAlertManager& manager, CBrainInfo& info);
  int32_t m_level = 1;
  float m_timer = 0.0f;
};

class CAlertManagerBuildingAttacker : public CAlertManager {
 public:
  CAlertFallback GetFallback(int32_t level) const override;
};

class CAlertManagerBuildingDefender : public CAlertManager {
 public:
  CAlertFallback GetFallback(int32_t level) const override;
};

class CAlertManagerWanderer : public CAlertManager {
 public:
  CAlertFallback GetFallback(int32_t level) const override;
};

class CAlertManagerCivilian : public CAlertManager {
 public:
  CAlertFallback GetFallback(int32_t level) const override;
};

class CAlertManagerChild : public CAlertManager {
 public:
  int32_t EvaluatePlayer(CBrainInfo& info, const CKnowledgePlayer& record) override;
  CAlertFallback GetFallback(int32_t level) const override;
};

// Null for a brain type above 7.
std::unique_ptr<CAlertManager> CreateAlertManager(int32_t brainType);
// Sets the manager's and the player's level, restarts the timer and shouts a change; true when it rose. A
// change reaches the controller's decision listener with the cause.
bool SetAlertLevel(int32_t level, CAlertManager& manager, CBrainInfo& info, const std::string& cause = {});
// A saved level taken back: the manager's and the player's level, the timer restarted, and no shout or
// decision report, since nothing changed for the soldier.
void RestoreAlertLevel(int32_t level, CAlertManager& manager, CBrainInfo& info);
int32_t EvaluateItem(CBrainInfo& info, const CKnowledgeItem& record);
bool IsInWeaponRange(const CMatVector3& position, const CBrainInfo& info);

// The alert level a recent perception event of each kind implies; also which item kinds signal combat.
int32_t GetEventAlertLevel(int32_t eventKind);
// The character event a change to the level shouts; -1 for none.
int32_t GetAlertShout(int32_t level);

}  // namespace Logic::BK
