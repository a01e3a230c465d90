/*
 * Tracks by button name how long hints have been hovered and takes the highlight off buttons whose
 * hint has been seen long enough. Register collects the buttons, OnToolTipShown moves their hover
 * times into the entries, and Save and Load carry the times between runs. Load replaces all
 * entries, registered buttons included, so it belongs before the first Register.
 */
#include "game/client/interface/CInterfaceStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ui/CUIWindowButtonElement.h"

namespace Client::Interface {

namespace {

// Least significant byte first: 0x0102 is written as 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void CInterfaceStore::Register(const std::string& name, CUIWindowButtonElement* button) {
  if (button == nullptr) return;
  // The highlight is set even if the entry's time is already used up; the next processed tooltip
  // report clears it again for a loaded entry.
  if (!button->m_toolTip2.empty()) button->m_elementFlags |= kUIElementSecondToolTip;
  SEntry& entry = m_entries[name];
  if (std::find(entry.windows.begin(), entry.windows.end(), button) == entry.windows.end())
    entry.windows.push_back(button);
}

void CInterfaceStore::Unregister(CUIWindowButtonElement* button) {
  // Only the pointer goes; the entry and its hint time stay and are still saved.
  for (auto& [name, entry] : m_entries)
    entry.windows.erase(std::remove(entry.windows.begin(), entry.windows.end(), button), entry.windows.end());
}

void CInterfaceStore::OnToolTipShown(const std::u16string& text) {
  if (text == m_lastToolTip) return;
  m_lastToolTip = text;
  for (auto& [name, entry] : m_entries) {
    // A finished entry is skipped, except once after loading: with a stored time of 9 seconds its
    // buttons still need their highlight removed.
    if (entry.hintTime >= kHintSeconds && !entry.loaded) continue;
    // The longest hover of a single button counts, not the sum: 3 and 5 seconds give 5.
    for (CUIWindowButtonElement* button : entry.windows)
      entry.hintTime = std::max(entry.hintTime, button->m_hoverTime);
    if (entry.hintTime > kHintSeconds)
      for (CUIWindowButtonElement* button : entry.windows)
        button->m_elementFlags &= uint8_t(~kUIElementSecondToolTip);
    entry.loaded = false;
  }
}

void CInterfaceStore::ResetHints() {
  for (auto& [name, entry] : m_entries) {
    entry.hintTime = 0.0f;
    for (CUIWindowButtonElement* button : entry.windows) {
      button->m_hoverTime = 0.0f;
      button->m_elementFlags |= kUIElementSecondToolTip;
    }
  }
}

void CInterfaceStore::Save(std::vector<uint8_t>& out) const {
  PutU32(out, uint32_t(m_entries.size()));
  for (const auto& [name, entry] : m_entries) {
    PutU32(out, uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    uint32_t bits;
    std::memcpy(&bits, &entry.hintTime, 4);
    PutU32(out, bits);
  }
}

bool CInterfaceStore::Load(const uint8_t* data, size_t size) {
  Clear();
  if (data == nullptr || size < 4) return false;
  const int32_t count = int32_t(GetU32(data));
  size_t at = 4;
  if (count <= 0) return true;
  // Every entry takes at least its length and its time: a count beyond that cannot be right.
  if (uint64_t(count) > (size - at) / 8) return false;
  // Filled apart from m_entries, so that data failing halfway leaves the store empty rather than
  // half loaded.
  std::map<std::string, SEntry> read;
  for (int32_t i = 0; i < count; ++i) {
    if (size - at < 4) return false;
    const uint32_t length = GetU32(data + at);
    at += 4;
    // The first test must come first: it keeps the unsigned subtraction in the second from
    // wrapping round.
    if (length > size - at || size - at - length < 4) return false;
    std::string name(reinterpret_cast<const char*>(data + at), length);
    at += length;
    float time;
    std::memcpy(&time, data + at, 4);
    at += 4;
    if (!std::isfinite(time)) return false;
    SEntry& entry = read[name];
    // If a name occurs twice, the later entry wins.
    entry = SEntry{};
    entry.hintTime = time;
    entry.loaded = true;
  }
  m_entries = std::move(read);
  return true;
}

}  // namespace Client::Interface
