// The combat presentation's switches the player sets in the gameplay options: eleven automatic pauses and
// the kill camera. Each is kept as a 32-bit value under the game's "AutoPauses" key and stored there as
// soon as it changes.
#pragma once

#include <cstdint>

namespace Game::BK {

class CNetwork;

class CTacticalOptions {
 public:
  static constexpr int kPauses = 11;
  // The registry value names of the pauses, in index order.
  static const char* const kPauseNames[kPauses];
  static constexpr const char* kKillCamName = "KillCam";
  static constexpr const char* kSubKey = "AutoPauses";

  // Without a network client nothing is read or stored.
  explicit CTacticalOptions(CNetwork* network = nullptr) : m_network(network) {}
  void SetNetwork(CNetwork* network) { m_network = network; }
  // Every switch from the registry; a missing value keeps the default (on).
  void Load();

  // An index outside 0..10 reads off and changes nothing.
  bool GetPause(int32_t index) const { return index >= 0 && index < kPauses && m_pauses[index]; }
  void SetPause(int32_t index, bool on);
  bool GetKillCam() const { return m_killCam; }
  void SetKillCam(bool on);

 private:
  void Store(const char* name, bool on);

  CNetwork* m_network;
  bool m_pauses[kPauses] = {true, true, true, true, true, true, true, true, true, true, true};
  bool m_killCam = true;
};

}  // namespace Game::BK
