/*
 * Holds back queued commands of several soldiers through their linked flag and drops the flags of
 * a whole line in one step. m_lines holds the members and m_lineOf leads back from a soldier to
 * the line's number, so both must change together. Emptied lines keep their slot, which keeps the
 * numbers in m_lineOf valid until Clear. LinkPair builds and merges lines; Update drops members
 * who can no longer take part and releases the lines that are ready.
 */
#include "game/logic/tactical/CCommandLinks.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSelection.h"

namespace Logic::BK {

void CCommandLinks::SetControl(int32_t soldierId, CPlayerControl* control) {
  // Out of its line first, while the old control can still drop its linked flag: a member whose control
  // is gone would hold the rest of the line for ever.
  Unlink(soldierId);
  m_controls[soldierId] = control;
  m_lineOf[soldierId] = -1;
}

// The lines stay. Clear needs the controls to drop the linked flags, so it has to run first when
// both are wanted.
void CCommandLinks::ClearControls() {
  m_controls.clear();
  m_lineOf.clear();
}

CPlayerControl* CCommandLinks::FindControl(int32_t soldierId) const {
  const auto it = m_controls.find(soldierId);
  return it == m_controls.end() ? nullptr : it->second;
}

void CCommandLinks::SetLinkedFlag(int32_t soldierId, int32_t commandId, bool on) {
  if (CPlayerControl* c = FindControl(soldierId))
    if (CPlayerCommand* command = c->FindQueuedCommand(commandId)) command->linked = on ? 1 : 0;
}

int32_t CCommandLinks::GetLineOfPlayer(int32_t soldierId) const {
  const auto it = m_lineOf.find(soldierId);
  return it == m_lineOf.end() ? -1 : it->second;
}

int32_t CCommandLinks::GetLinkedCommand(int32_t soldierId) const {
  const int32_t line = GetLineOfPlayer(soldierId);
  if (line < 0 || line >= static_cast<int32_t>(m_lines.size())) return -1;
  const auto it = m_lines[static_cast<size_t>(line)].find(soldierId);
  return it == m_lines[static_cast<size_t>(line)].end() ? -1 : it->second;
}

// Does not take the soldier out of an earlier line; the caller must have done that, or two lines
// would name the same soldier.
void CCommandLinks::Link(int32_t line, int32_t soldierId, int32_t commandId) {
  if (line < 0 || line >= static_cast<int32_t>(m_lines.size())) return;
  SetLinkedFlag(soldierId, commandId, true);
  m_lines[static_cast<size_t>(line)][soldierId] = commandId;
  m_lineOf[soldierId] = line;
}

void CCommandLinks::Unlink(int32_t soldierId) {
  const int32_t line = GetLineOfPlayer(soldierId);
  if (line < 0 || line >= static_cast<int32_t>(m_lines.size())) return;
  CLine& members = m_lines[static_cast<size_t>(line)];
  const auto it = members.find(soldierId);
  if (it != members.end()) {
    SetLinkedFlag(soldierId, it->second, false);
    members.erase(it);
  }
  m_lineOf[soldierId] = -1;
  // A line of one has nobody to wait for, so it dissolves: from soldiers 3 and 5, unlinking 3 also
  // frees 5, and the empty line ends the recursion.
  if (members.size() == 1) Unlink(members.begin()->first);
}

void CCommandLinks::LinkPair(int32_t soldierA, int32_t commandA, int32_t soldierB, int32_t commandB) {
  if (soldierA == soldierB) return;
  const int32_t lineA = GetLineOfPlayer(soldierA);
  if (lineA >= 0) {
    if (GetLinkedCommand(soldierA) == commandA) {
      const int32_t lineB = GetLineOfPlayer(soldierB);
      if (lineB == lineA) {
        // Already in A's line: only its command changes, the line stays whole.
        SetLinkedFlag(soldierB, GetLinkedCommand(soldierB), false);
        Link(lineA, soldierB, commandB);
        return;
      }
      if (lineB >= 0 && GetLinkedCommand(soldierB) == commandB) {
        // A copy, because the loop erases from the original.
        const CLine others = m_lines[static_cast<size_t>(lineB)];
        for (const auto& [soldier, command] : others) {
          if (soldier == soldierB) continue;
          // Taken out of B's line directly, so that B's line is not dissolved under the move.
          m_lines[static_cast<size_t>(lineB)].erase(soldier);
          Link(lineA, soldier, command);
        }
      }
      Unlink(soldierB);
      Link(lineA, soldierB, commandB);
      return;
    }
    Unlink(soldierA);
  }
  // Read only now: unlinking A may just have dissolved the line B was in.
  const int32_t lineB = GetLineOfPlayer(soldierB);
  if (lineB >= 0) {
    if (GetLinkedCommand(soldierB) == commandB) {
      Link(lineB, soldierA, commandA);
      return;
    }
    Unlink(soldierB);
  }
  // The first empty slot is used again before the list grows.
  size_t free = 0;
  while (free < m_lines.size() && !m_lines[free].empty()) ++free;
  if (free == m_lines.size()) m_lines.emplace_back();
  Link(static_cast<int32_t>(free), soldierA, commandA);
  Link(static_cast<int32_t>(free), soldierB, commandB);
}

void CCommandLinks::Update(CCombat*) {
  // Collected first, since Unlink erases from the maps this loop walks and may take out a partner
  // too.
  std::vector<int32_t> gone;
  for (const CLine& line : m_lines)
    for (const auto& [soldier, command] : line) {
      CPlayerControl* c = FindControl(soldier);
      if (!c || !c->FindQueuedCommand(command) || !IsControlAble(*c)) gone.push_back(soldier);
    }
  for (int32_t soldier : gone) Unlink(soldier);
  for (CLine& line : m_lines) {
    if (line.size() == 1) {
      Unlink(line.begin()->first);
      continue;
    }
    if (line.size() < 2) continue;
    // One member that cannot start yet holds the whole line.
    bool ready = true;
    for (const auto& [soldier, command] : line) {
      CPlayerControl* c = FindControl(soldier);
      if (!c || !c->CanExecuteQueuedCommand(command)) ready = false;
    }
    if (!ready) continue;
    for (const auto& [soldier, command] : line) {
      SetLinkedFlag(soldier, command, false);
      m_lineOf[soldier] = -1;
    }
    line.clear();
  }
}

void CCommandLinks::Clear() {
  // The flags go first, while the lines still tell which commands carry them.
  for (CLine& line : m_lines)
    for (const auto& [soldier, command] : line) SetLinkedFlag(soldier, command, false);
  m_lines.clear();
  for (auto& [soldier, line] : m_lineOf) line = -1;
}

}  // namespace Logic::BK
