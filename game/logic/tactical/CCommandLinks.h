// The lines of linked commands of several soldiers that must start in the same step. A linked command
// waits at the front of its queue until every command of its line is at the front and every soldier is
// ready; then the line lets them all go at once. A soldier is in at most one line with one command.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Logic::BK {

class CCombat;
class CPlayerControl;

class CCommandLinks {
 public:
  using CLine = std::map<int32_t, int32_t>;  // soldier id -> its linked command id

  void SetControl(int32_t soldierId, CPlayerControl* control);
  void ClearControls();

  int32_t GetLineOfPlayer(int32_t soldierId) const;
  int32_t GetLinkedCommand(int32_t soldierId) const;
  void Link(int32_t line, int32_t soldierId, int32_t commandId);
  void Unlink(int32_t soldierId);
  void LinkPair(int32_t soldierA, int32_t commandA, int32_t soldierB, int32_t commandB);
  void Update(CCombat* level);
  void Clear();

  const std::vector<CLine>& GetLines() const { return m_lines; }

 private:
  CPlayerControl* FindControl(int32_t soldierId) const;
  void SetLinkedFlag(int32_t soldierId, int32_t commandId, bool on);

  std::map<int32_t, CPlayerControl*> m_controls;
  std::map<int32_t, int32_t> m_lineOf;
  std::vector<CLine> m_lines;
};

}  // namespace Logic::BK
