// The ordered controls a user has selected (not owned): a squad's members or the part of them orders go
// to. Filled through Add it holds at most six.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Logic::BK {

class CPlayer;
class CPlayerControl;

// The soldier is active and neither unconscious nor dead.
bool IsControlAble(const CPlayerControl& control);

class CPlayerSelection {
 public:
  static constexpr size_t kMaxSelected = 6;

  void Append(CPlayerControl* control) { m_controls.push_back(control); }
  size_t GetCount() const { return m_controls.size(); }
  bool IsEmpty() const { return m_controls.empty(); }
  CPlayerControl* GetFirst() const { return GetAt(0); }
  CPlayerControl* GetAt(size_t n) const { return n < m_controls.size() ? m_controls[n] : nullptr; }
  CPlayerControl* GetFirstAble() const;
  bool Contains(const CPlayer& soldier) const;
  bool ContainsId(int32_t characterId) const;
  bool ContainsControl(const CPlayerControl* control) const;
  CPlayerControl* FindByName(const std::string& name) const;
  // Refused when six are selected, the soldier is inactive or dead, or the control is already in.
  void Add(CPlayerControl* control, bool atFront);
  void Toggle(CPlayerControl* control);
  // Every able control of the list in its order; callers start from an empty selection.
  void SelectAll(const std::vector<CPlayerControl*>& controls);
  void RemoveDisabled();
  void Remove(const CPlayerControl* control);
  void Clear() { m_controls.clear(); }
  const std::vector<CPlayerControl*>& GetControls() const { return m_controls; }

 private:
  std::vector<CPlayerControl*> m_controls;
};

}  // namespace Logic::BK
