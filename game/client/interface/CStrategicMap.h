// The strategic map screen as the client system drives it: messages and centring on a map position. Its
// drawing comes with the strategic screens.
#pragma once

#include <string>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/client/interface/CCombatHUD.h"

namespace Client::Interface {

class CStrategicMap {
 public:
  void ShowMessage(int kind, const std::u16string& text) { m_messages.push_back({kind, text, 0}); }
  void CenterOn(const CMatVector2& position) {
    m_centre = position;
    ++m_centrings;
  }

  const std::vector<SScreenMessage>& GetMessages() const { return m_messages; }
  const CMatVector2& GetCentre() const { return m_centre; }
  int GetCentrings() const { return m_centrings; }

 private:
  std::vector<SScreenMessage> m_messages;
  CMatVector2 m_centre;
  int m_centrings = 0;
};

}  // namespace Client::Interface
