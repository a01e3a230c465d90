// The materials soldiers are drawn with over their normal look: ghostly while paused, depth-only inside
// see-through buildings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace Logic::BK {
class CPlayer;
class CSystem;
}  // namespace Logic::BK

namespace Game::BK {

class CPlayer;

class CSquadHighlights {
 public:
  explicit CSquadHighlights(Logic::BK::CSystem* rules);
  ~CSquadHighlights();
  CSquadHighlights(const CSquadHighlights&) = delete;
  CSquadHighlights& operator=(const CSquadHighlights&) = delete;

  // visuals: the combat presentation's soldiers; active: the rules' active soldiers by character id;
  // currentId: the mouse control's current soldier (-1 none).
  void Update(const std::map<int32_t, std::unique_ptr<CPlayer>>& visuals,
              const std::map<int32_t, Logic::BK::CPlayer*>& active, int32_t currentId, bool paused);

 private:
  Logic::BK::CSystem* m_rules;
};

}  // namespace Game::BK
