// Listeners for the tactical tests: a soldier listener and a level listener that log every call with its
// arguments into one shared trace, and a soldier listener that does nothing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatListener.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace LogicTest {

using Logic::BK::CCharacterEvent;
using Logic::BK::CCombatItem;
using Logic::BK::CCombatItemDoor;
using Logic::BK::CPlayer;

inline std::string TraceNumber(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// For tests that need a soldier listener but do not look at its calls. Every method is marked
// override, so a changed signature in the interface stops the build here instead of leaving a
// method that is no longer called.
class CSilentPlayerListener : public Logic::BK::CPlayerListener {
 public:
  void OnIdle() override {}
  void SetIdlePose(int32_t) override {}
  void OnClimb(bool) override {}
  void OnAccessLadder(bool) override {}
  void OnChangeStance(int32_t, bool) override {}
  void OnHolsterWeapon() override {}
  void OnChangeArmament(int32_t, int32_t, int32_t, int32_t) override {}
  // The parameter is a reference to an array of exactly kOutfitPlaces numbers, so the length is
  // part of the type and a plain pointer is not accepted.
  void OnChangeOutfit(const int32_t (&)[kOutfitPlaces]) override {}
  void OnWeaponJammed() override {}
  void OnReload() override {}
  void OnMeleeAttack(int32_t) override {}
  void OnOutOfAmmunition() override {}
  void OnAttack(int32_t) override {}
  void OnThrowGrenade(int32_t) override {}
  void OnCallHelp() override {}
  void OnDyingFallForward() override {}
  void OnDyingFallLadder(int32_t) override {}
  void OnDeathLoop() override {}
  void OnDied(const CMatVector3&, int32_t) override {}
  void OnActionSpeed(float) override {}
  void OnMove(const CMatVector3&, const CMatVector3&, float, float, int32_t) override {}
  void OnResetAnimation() override {}
  void OnDisarm(float) override {}
  void OnHeal(float, bool) override {}
  void OnRepair(float, bool) override {}
  void OnPlantExplosives(float, int32_t) override {}
  void OnHandleDoor(float, CCombatItemDoor*, int32_t, bool) override {}
  void ShowFeedbackMessage(int32_t, int32_t) override {}
  void ShowFeedbackMessagePlain(int32_t, int32_t) override {}
  void OnProgress(int32_t, int32_t) override {}
  void OnGuard(int32_t) override {}
  void OnStagger() override {}
  void OnBeg() override {}
  void OnCharacterEvent(const CCharacterEvent&) override {}
};

// Logs "<tag>:<operation>(<arguments>)". OnActionSpeed is logged only when asked, as it comes every tick.
class CRecordingPlayerListener : public Logic::BK::CPlayerListener {
 public:
  // Several listeners can be given the same trace; their entries then stand in the order of the
  // calls, and the tag tells whose call each one was. A test can so check the order of events
  // between soldiers.
  CRecordingPlayerListener(std::vector<std::string>& trace, std::string tag, bool logSpeed = false)
      : m_trace(trace), m_tag(std::move(tag)), m_logSpeed(logSpeed) {}

  void OnIdle() override { Log("OnIdle()"); }
  void SetIdlePose(int32_t s) override { Log("SetIdlePose(" + std::to_string(s) + ")"); }
  // A bool is promoted to int by std::to_string, so flags appear as 1 or 0, for example
  // "OnClimb(1)".
  void OnClimb(bool b) override { Log("OnClimb(" + std::to_string(b) + ")"); }
  void OnAccessLadder(bool b) override { Log("OnAccessLadder(" + std::to_string(b) + ")"); }
  void OnChangeStance(int32_t s, bool b) override {
    // Arguments are joined by a comma without a space, as in "OnChangeStance(2,1)". Tests that
    // compare whole strings depend on this exact form.
    Log("OnChangeStance(" + std::to_string(s) + "," + std::to_string(b) + ")");
  }
  void OnHolsterWeapon() override { Log("OnHolsterWeapon()"); }
  void OnChangeArmament(int32_t a, int32_t w, int32_t s, int32_t v) override {
    Log("OnChangeArmament(" + std::to_string(a) + "," + std::to_string(w) + "," + std::to_string(s) + "," +
        std::to_string(v) + ")");
  }
  void OnChangeOutfit(const int32_t (&visuals)[kOutfitPlaces]) override {
    std::string line = "OnChangeOutfit(";
    // The comma goes before every number but the first, so values beginning 3, 0, 7 give
    // "OnChangeOutfit(3,0,7" and the bracket is closed after the loop.
    for (int i = 0; i < kOutfitPlaces; ++i) line += (i ? "," : "") + std::to_string(visuals[i]);
    Log(line + ")");
  }
  void OnWeaponJammed() override { Log("OnWeaponJammed()"); }
  void OnReload() override { Log("OnReload()"); }
  void OnMeleeAttack(int32_t m) override { Log("OnMeleeAttack(" + std::to_string(m) + ")"); }
  void OnOutOfAmmunition() override { Log("OnOutOfAmmunition()"); }
  void OnAttack(int32_t v) override { Log("OnAttack(" + std::to_string(v) + ")"); }
  void OnThrowGrenade(int32_t k) override { Log("OnThrowGrenade(" + std::to_string(k) + ")"); }
  void OnCallHelp() override { Log("OnCallHelp()"); }
  void OnDyingFallForward() override { Log("OnDyingFallForward()"); }
  void OnDyingFallLadder(int32_t p) override { Log("OnDyingFallLadder(" + std::to_string(p) + ")"); }
  void OnDeathLoop() override { Log("OnDeathLoop()"); }
  // The vector is left out of the entry, so a trace tells that the soldier died and with which
  // number, but not the vector passed along.
  void OnDied(const CMatVector3&, int32_t z) override { Log("OnDied(" + std::to_string(z) + ")"); }
  void OnActionSpeed(float s) override {
    if (m_logSpeed) Log("OnActionSpeed(" + TraceNumber(s) + ")");
  }
  void OnMove(const CMatVector3& p, const CMatVector3& v, float h, float t, int32_t m) override {
    // Height is left out and the second vector is reduced to its length behind a "v", so its
    // direction cannot be checked from the trace. A position of (10, 0, 50), a vector of (3, 0, 4)
    // and then 0, 0.5 and 1 give "OnMove(10,50,v5,0,0.5,1)".
    Log("OnMove(" + TraceNumber(p.x) + "," + TraceNumber(p.z) + ",v" + TraceNumber(v.Length()) + "," +
        TraceNumber(h) + "," + TraceNumber(t) + "," + std::to_string(m) + ")");
  }
  void OnResetAnimation() override { Log("OnResetAnimation()"); }
  void OnDisarm(float d) override { Log("OnDisarm(" + TraceNumber(d) + ")"); }
  void OnHeal(float d, bool s) override { Log("OnHeal(" + TraceNumber(d) + "," + std::to_string(s) + ")"); }
  void OnRepair(float d, bool s) override {
    Log("OnRepair(" + TraceNumber(d) + "," + std::to_string(s) + ")");
  }
  void OnPlantExplosives(float d, int32_t v) override {
    Log("OnPlantExplosives(" + TraceNumber(d) + "," + std::to_string(v) + ")");
  }
  void OnHandleDoor(float d, CCombatItemDoor*, int32_t o, bool b) override {
    // The door is not logged, since a pointer's value can differ from run to run; an expected line
    // holds the remaining three arguments.
    Log("OnHandleDoor(" + TraceNumber(d) + "," + std::to_string(o) + "," + std::to_string(b) + ")");
  }
  void ShowFeedbackMessage(int32_t a, int32_t f) override {
    Log("ShowFeedbackMessage(" + std::to_string(a) + "," + std::to_string(f) + ")");
  }
  void ShowFeedbackMessagePlain(int32_t a, int32_t f) override {
    Log("ShowFeedbackMessagePlain(" + std::to_string(a) + "," + std::to_string(f) + ")");
  }
  void OnProgress(int32_t d, int32_t t) override {
    Log("OnProgress(" + std::to_string(d) + "," + std::to_string(t) + ")");
  }
  void OnGuard(int32_t v) override { Log("OnGuard(" + std::to_string(v) + ")"); }
  void OnStagger() override { Log("OnStagger()"); }
  void OnBeg() override { Log("OnBeg()"); }
  void OnCharacterEvent(const CCharacterEvent& e) override {
    // Just the type is logged. A test that cares about an event's value, ids or delay has to read
    // them from the event itself.
    Log("OnCharacterEvent(" + std::to_string(e.type) + ")");
  }

 private:
  // With the tag "a" an idle call becomes "a:OnIdle()". Nothing is ever removed here, so a test
  // that wants to look at one phase alone clears the vector itself.
  void Log(const std::string& s) { m_trace.push_back(m_tag + ":" + s); }
  // A reference and not a copy: the vector belongs to the caller and must outlive the listener.
  std::vector<std::string>& m_trace;
  std::string m_tag;
  bool m_logSpeed;
};

// The counterpart for the level. Given the same vector as the soldier listeners, it puts level
// events and soldier calls into one sequence.
class CRecordingCombatListener : public Logic::BK::CCombatListener {
 public:
  // The default tag lets a test pass the trace alone, and explicit keeps a bare vector from
  // turning into a listener by accident.
  explicit CRecordingCombatListener(std::vector<std::string>& trace, std::string tag = "level")
      : m_trace(trace), m_tag(std::move(tag)) {}

  void OnCombatItemAdded(CCombatItem* i) override { Log("OnCombatItemAdded", i); }
  void OnCombatItemRemoved(CCombatItem* i) override { Log("OnCombatItemRemoved", i); }
  void OnCombatItemEvent(CCombatItem* i) override { Log("OnCombatItemEvent", i); }
  void OnCombatItemChanged(CCombatItem* i, int32_t a, int32_t b) override {
    // The extra arguments start with a comma because Log writes the item's id first: item 12 with
    // 0 and 4 gives "level:OnCombatItemChanged(12,0,4)".
    Log("OnCombatItemChanged", i, "," + std::to_string(a) + "," + std::to_string(b));
  }
  void OnCombatItemStateEvent(CCombatItem* i, int32_t a, int32_t b) override {
    Log("OnCombatItemStateEvent", i, "," + std::to_string(a) + "," + std::to_string(b));
  }
  void OnCombatItemCreated(CCombatItem* i) override { Log("OnCombatItemCreated", i); }
  void OnKill(CPlayer* a, CPlayer* v, int32_t value) override {
    // Either soldier may be null and is then logged as -1, so a kill of soldier 5 without a killer
    // and with value 0 reads "level:OnKill(-1,5,0)".
    m_trace.push_back(m_tag + ":OnKill(" + std::to_string(a ? a->GetId() : -1) + "," +
                      std::to_string(v ? v->GetId() : -1) + "," + std::to_string(value) + ")");
  }
  void OnPlayerRemoved(int32_t id) override {
    // The call brings an id and no pointer, so the entry does not depend on the player object
    // still existing.
    m_trace.push_back(m_tag + ":OnPlayerRemoved(" + std::to_string(id) + ")");
  }
  void OnCombatStarted() override { m_trace.push_back(m_tag + ":OnCombatStarted()"); }
  void OnCombatEnded() override { m_trace.push_back(m_tag + ":OnCombatEnded()"); }

 private:
  // The id is turned into text during the call, so the trace stays readable after the item has
  // been removed or deleted. A null item is logged as -1.
  void Log(const char* op, CCombatItem* i, const std::string& rest = "") {
    m_trace.push_back(m_tag + ":" + op + "(" + std::to_string(i ? i->GetId() : -1) + rest + ")");
  }
  std::vector<std::string>& m_trace;
  std::string m_tag;
};

}  // namespace LogicTest
