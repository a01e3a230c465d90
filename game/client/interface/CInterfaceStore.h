// The hint state of buttons across runs: buttons with a second tooltip text start highlighted and show
// that text; once the player has hovered the buttons of one name for more than 7 seconds they stop being
// highlighted for good. Kept in "interface.dat" by the desktop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CUIWindowButtonElement;

namespace Client::Interface {

class CDesktop;

class CInterfaceStore {
 public:
  struct SEntry {
    std::vector<CUIWindowButtonElement*> windows;  // not owned
    float hintTime = 0.0f;
    bool loaded = false;  // read from the file and not yet processed by a tooltip report
  };

  static constexpr float kHintSeconds = 7.0f;

  explicit CInterfaceStore(CDesktop* desktop) : m_desktop(desktop) {}

  void Register(const std::string& name, CUIWindowButtonElement* button);
  // A button leaving the interface is forgotten by every entry.
  void Unregister(CUIWindowButtonElement* button);
  void OnToolTipShown(const std::u16string& text);
  void ResetHints();
  // Count, then per entry in name order: length, name bytes, float hint time.
  void Save(std::vector<uint8_t>& out) const;
  // The store's part of the file. A count or length past the bytes there are, or a hint time that is not
  // finite, leaves the store empty and answers false; a negative count loads nothing.
  bool Load(const uint8_t* data, size_t size);
  void Clear() { m_entries.clear(); }

  const std::map<std::string, SEntry>& GetEntries() const { return m_entries; }

 private:
  CDesktop* m_desktop;
  std::map<std::string, SEntry> m_entries;
  std::u16string m_lastToolTip;
};

}  // namespace Client::Interface
