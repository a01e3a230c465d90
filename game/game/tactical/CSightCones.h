// The sight cones of planning mode: where the shown soldiers look, computed by workers and collected
// by the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "code_shared/base/CMatFrustumPlane.h"
#include "code_shared/base/CMatVector3.h"
#include "game/game/CWorldViewItem.h"

namespace Logic::BK {
class CPlayer;
class CSystem;
}  // namespace Logic::BK

namespace Game::BK {

class CPlayerControlMouse;

class CSightCones : public Game::CWorldViewItem {
 public:
  static constexpr int kColorCount = 4;

  CSightCones(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules);
  ~CSightCones() override;
  CSightCones(const CSightCones&) = delete;
  CSightCones& operator=(const CSightCones&) = delete;

  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;
  // Stops the workers; the owner calls it before anything they read goes.
  void Stop();
  // Every cone and pending request goes (the pause was toggled or the level left).
  void Clear();
  // Takes the finished cones of the workers.
  void Collect(float seconds);
  bool IsConeShown(Logic::BK::CPlayer* soldier) const;
  // Soldiers by character id whose cones are to be shown, and the main camera's frustum.
  void PostRequests(const std::map<int32_t, Logic::BK::CPlayer*>& soldiers,
                    std::span<const CMatFrustumPlane> frustum);
  // index 0 own, 1 own highlighted, 2 hostile, 3 hostile highlighted.
  void SetColor(const CMatVector3& color, int index);

 private:
  CPlayerControlMouse* m_mouse;
  Logic::BK::CSystem* m_rules;
  CMatVector3 m_colors[kColorCount] = {};
};

}  // namespace Game::BK
