// The sight cones of planning mode: where the shown soldiers look. The main thread posts requests with
// locked buffers, two "SightCones Worker" threads cast the rays (worker A the cone volumes, worker B the
// fans), and the main thread collects the finished meshes in batches that fade in over a second.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "code_shared/base/CMatFrustumPlane.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspMain.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CSightConesWorker.h"

class CDspContext;
class CDspMonoColorMaterial;
class CDspView;
class CScnShadowVolumeRenderer;

namespace Logic::BK {
class CCombat;
class CPlayer;
class CPlayerControl;
class CSystem;
}  // namespace Logic::BK

namespace Game::BK {

class CPlayerControlMouse;

class CSightCones : public Game::CWorldViewItem, private CDspDeviceReleaseListener {
 public:
  static constexpr int kColorCount = 4;
  static constexpr uint32_t kOverlayPass = 8;
  using ControlFinder = std::function<Logic::BK::CPlayerControl*(int32_t characterId)>;
  using CombatFinder = std::function<Logic::BK::CCombat*()>;

  CSightCones(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules);
  // Over a level and its controls directly (a level without the rules root around it).
  CSightCones(CPlayerControlMouse* mouse, CombatFinder combat, ControlFinder controls);
  ~CSightCones() override;
  CSightCones(const CSightCones&) = delete;
  CSightCones& operator=(const CSightCones&) = delete;

  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;
  // The world view's call after each pass's list: Render on its view at the context's time.
  void Render(const Game::CWorldViewPass& pass) override;
  // Stops the workers; the owner calls it before anything they read goes.
  void Stop();
  // Every cone and pending request goes (the pause was toggled or the level left). A request a worker is
  // processing still arrives and forms a batch.
  void Clear();
  // Before the level's physics scene or the display's buffers go: waits until no worker is casting, then
  // clears, so nothing is left to write into what goes.
  void DiscardForUnload();
  // A device reset is about to invalidate every locked buffer: the requests that hold one are discarded
  // (after the one being cast is done) together with whatever their soldiers already showed, and those
  // soldiers are asked for again by the next PostRequests. Finished cones keep showing.
  void DiscardLockedRequests();
  // Takes the finished cones of the workers.
  void Collect(float seconds);
  bool IsConeShown(int32_t characterId) const;
  bool IsConeShown(Logic::BK::CPlayer* soldier) const;
  // Soldiers by character id whose cones are to be shown, and the main camera's frustum.
  void PostRequests(const std::map<int32_t, Logic::BK::CPlayer*>& soldiers,
                    std::span<const CMatFrustumPlane> frustum);
  // index 0 own, 1 own highlighted, 2 hostile, 3 hostile highlighted.
  void SetColor(const CMatVector3& color, int index);
  // A packed A8R8G8B8 colour: red, green and blue each doubled, at most 255.
  void SetColor(uint32_t packed, int index);
  // Draws in the overlay pass only: the volumes as a tint, then the fans. time drives the own fans' pulse.
  void Render(CDspView& view, const CDspContext* context, float time);

  // Whether a queued command of that type keeps the soldier busy.
  static bool IsBusyCommandType(int32_t type);
  static bool HasBusyCommand(const Logic::BK::CPlayerControl& control);

  const std::vector<std::unique_ptr<CSightConeBatch>>& GetBatches() const { return m_batches; }
  size_t GetRequestedCount() const { return m_requested.size(); }
  const CMatVector3& GetColor(int index) const { return m_colors[index]; }
  CDspMonoColorMaterial* GetFanMaterial(int index) const { return m_fanMaterials[size_t(index)].get(); }
  CSightConesWorker& GetConeWorker() { return *m_workerA; }
  CSightConesWorker& GetFanWorker() { return *m_workerB; }

 private:
  void Init();
  void OnDeviceReleasing() override { DiscardLockedRequests(); }
  // Every worker's pending and finished requests discarded, then again once none is being cast.
  void DiscardAllRequests(std::vector<int32_t>* ids);
  Logic::BK::CCombat* Combat() const;
  void PostRequest(Logic::BK::CPlayer& soldier, CSightConesWorker& worker, bool cone, bool fan);
  void CollectWorker(CSightConesWorker& worker, CSightConeBatch& batch);
  void RefreshMaterials();

  CPlayerControlMouse* m_mouse;
  CombatFinder m_combat;
  ControlFinder m_controls;
  std::vector<std::unique_ptr<CSightConeBatch>> m_batches;
  std::set<int32_t> m_requested;  // character ids
  std::unique_ptr<CSightConesWorker> m_workerB;
  std::unique_ptr<CSightConesWorker> m_workerA;
  std::unique_ptr<CScnShadowVolumeRenderer> m_volumes;
  std::array<std::unique_ptr<CDspMonoColorMaterial>, 6> m_fanMaterials;  // relation x 2 + highlighted
  CMatVector3 m_colors[kColorCount] = {};
  CDspMain* m_display = nullptr;  // told of device resets
};

}  // namespace Game::BK
