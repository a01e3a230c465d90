#include "game/logic/ai/CBrainInfo.h"

#include <deque>

#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CAlertManager.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

// A tagged command: tag, version, body.
constexpr uint64_t kBrainInfoCommandBytes = 4 + 2 + CPlayerCommand::kBodyBytes;
constexpr uint16_t kBrainInfoLastVersion = 3;

}  // namespace

bool CBrainInfo::Load(CBaseStreamIn& in, uint16_t version) {
  if (version == 0 || version > kBrainInfoLastVersion) return false;
  uint32_t waypoint = 0, alert = 0, level = 0, behaviour = 0, priority = 0, count = 0;
  in >> waypoint;
  if (version > 2) in >> alert;
  if (version > 1) in >> level;
  in >> behaviour >> priority >> count;
  if (in.HasFailed() || uint64_t(count) * kBrainInfoCommandBytes > in.Remaining()) return false;
  std::deque<CPlayerCommand> commands;
  for (uint32_t i = 0; i < count; ++i) {
    CPlayerCommand command;
    if (!ReadObject(in, command) || in.HasFailed()) return false;
    commands.push_back(command);
  }
  waypointIndex = int32_t(waypoint);
  plan.level = int32_t(level);
  // The behaviour names a row of the behaviour table; anything beyond it is no behaviour.
  plan.behaviour = behaviour > uint32_t(BEHAVIOUR_NONE) ? int32_t(BEHAVIOUR_NONE) : int32_t(behaviour);
  plan.priority = int32_t(priority);
  plan.commands = std::move(commands);
  // The brain goes on at the level it was saved at: a loaded game is the one that was saved. An older
  // record without the level, or a level outside the table (a damaged file), is taken as the calm one.
  if (owner.brain) {
    const bool known = alert > uint32_t(ALERT_INVALID) && alert < uint32_t(CPlayer::kAlertLevelCount);
    RestoreAlertLevel(known ? int32_t(alert) : int32_t(ALERT_UNALERTED), owner.brain->GetAlert(), *this);
  }
  return true;
}

bool CBrainInfo::Save(CBaseStreamOut& out) {
  const uint32_t alert = owner.brain ? uint32_t(owner.brain->GetAlert().GetLevel()) : 0u;
  out << uint32_t(waypointIndex) << alert << uint32_t(plan.level) << uint32_t(plan.behaviour)
      << uint32_t(plan.priority) << uint32_t(plan.commands.size());
  bool ok = true;
  for (CPlayerCommand command : plan.commands) ok = WriteObject(out, command) && ok;
  return ok;
}

}  // namespace Logic::BK
