// What the planned orders will do, drawn in the level: the path to each move's destination, the flight
// curve of each throw or launched shot, an aiming line to each attack's target, the sight cone at the final
// stance or facing and an arrow for each turn. Built again every frame from the soldiers' orders; the
// preview objects are pooled and reused, never freed while the level lasts. The selected soldier's
// previews are highlighted.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/game/tactical/CPlayerSightPreview.h"
#include "game/logic/tactical/CPathPreviewPoints.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Game {
class CWorldViewItem;
}
namespace Game::BK {
class CPlayerAimingPreview;
class CPlayerArrowPreview;
class CPlayerCurvePreview;
class CPlayerPathPreview;
}  // namespace Game::BK
namespace Logic::BK {
class CCombat;
class CPlayerCommand;
class CPlayerControl;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

class CPlayerCommandPreviews {
 public:
  static constexpr int32_t kNormalColour = 17, kHighlightColour = 16, kFarColour = 30;
  static constexpr uint8_t kPathAlpha = 190, kPathAlphaOther = 100;
  static constexpr float kAimingParameter = 0.4f;
  static constexpr float kAimingAlpha = 190.0f / 255.0f;
  static constexpr float kArrowAlpha = 190.0f / 255.0f, kArrowAlphaOther = 120.0f / 255.0f;
  static constexpr float kCurveAlpha = 0.75f, kCurveAlphaOther = 0.6f, kCurveFactorOther = 0.75f;
  static constexpr float kBlockedAlpha = 80.0f / 255.0f;
  static constexpr float kSightAlphaGuard = 0.15f, kSightAlpha = 0.05f;

  explicit CPlayerCommandPreviews(CDesktop* desktop);
  ~CPlayerCommandPreviews();
  CPlayerCommandPreviews(const CPlayerCommandPreviews&) = delete;
  CPlayerCommandPreviews& operator=(const CPlayerCommandPreviews&) = delete;

  // Every entry free: the start of each frame's walk.
  void Reset();
  // The objects in use, pool by pool: paths, curves, aiming, sight, arrows.
  void Submit(std::vector<Game::CWorldViewItem*>& items) const;

  void AddPath(const std::vector<Navigation::CNavPathPoint>& path, bool highlighted, float time);
  void AddCurve(const CMatVector3& start, const CMatVector3& target, float angle, bool possible,
                bool highlighted);
  void AddAimingLine(const CMatVector3& a, const CMatVector3& b, float nearDistance, float farDistance,
                     float time);
  void AddPlainAimingLine(const CMatVector3& a, const CMatVector3& b, float time);
  void AddAimingSegment(const CMatVector3& a, const CMatVector3& b, const CMatVector3& colourA,
                        const CMatVector3& colourB, float time);
  void AddSight(const Game::BK::CSightPreviewRecord& record, float alpha, bool highlighted);
  void AddArrow(const CMatVector3& from, const CMatVector3& to, bool highlighted);

  const CMatVector3& GetNormalColour() const { return m_normal; }
  const CMatVector3& GetHighlightColour() const { return m_highlight; }
  // Text colour 30 with each byte doubled.
  const CMatVector3& GetFarColour() const { return m_far; }

  // The objects in use now, by kind (for the tests and the pictures).
  std::vector<const Game::BK::CPlayerPathPreview*> GetPaths() const;
  std::vector<const Logic::BK::CPathPreviewPoints*> GetPathRecords() const;
  std::vector<const Game::BK::CPlayerCurvePreview*> GetCurves() const;
  std::vector<const Game::BK::CPlayerAimingPreview*> GetAimingSegments() const;
  std::vector<Game::BK::CPlayerSightPreview*> GetSights() const;
  std::vector<const Game::BK::CPlayerArrowPreview*> GetArrows() const;
  // How many objects each pool has made, in use or not.
  size_t GetPoolSize() const;

 private:
  template <typename T, typename Record>
  struct CPool {
    struct CEntry {
      bool used = false;
      std::unique_ptr<T> preview;
      Record record{};
    };
    std::vector<CEntry> entries;
    template <typename Make>
    CEntry& Take(Make&& make) {
      for (CEntry& e : entries)
        if (!e.used) {
          e.used = true;
          return e;
        }
      entries.push_back(CEntry{true, make(), Record{}});
      return entries.back();
    }
    void Reset() {
      for (CEntry& e : entries) e.used = false;
    }
  };
  struct CNone {};
  struct CSightCache {
    bool valid = false;
    Game::BK::CSightPreviewRecord record;
  };

  CMatVector3 m_normal{0.25f, 0.5f, 1.0f};
  CMatVector3 m_highlight{0.25f, 0.75f, 0.25f};
  CMatVector3 m_far{1.0f, 0.5f, 0.25f};
  CPool<Game::BK::CPlayerPathPreview, Logic::BK::CPathPreviewPoints> m_paths;
  CPool<Game::BK::CPlayerCurvePreview, std::vector<CMatVector3>> m_curves;
  CPool<Game::BK::CPlayerAimingPreview, CNone> m_aiming;
  CPool<Game::BK::CPlayerSightPreview, CSightCache> m_sights;
  CPool<Game::BK::CPlayerArrowPreview, CNone> m_arrows;
};

// One soldier's walk through his orders, kept on the caller's stack: it predicts his pose after each order
// and adds the previews each order gets.
class CPlayerCommandPreviewCursor {
 public:
  CPlayerCommandPreviewCursor(const Logic::BK::CPlayerControl& control, CPlayerCommandPreviews& previews,
                              bool highlighted, float time);

  // Advances the pose by the order and adds its previews; later: the orders still to come after it.
  // Answers whether the order moved the soldier (the stacks anchor by the same answer).
  bool AddCommand(const Logic::BK::CPlayerCommand& order, const Logic::BK::CPlayerCommand* later,
                  size_t laterCount, const Logic::BK::CCombat& level);
  bool TurnedSinceMove() const;

  const Logic::BK::CPlayerPose& GetPose() const { return m_pose; }
  Logic::BK::CPlayerPose& GetPose() { return m_pose; }

 private:
  void AddAiming(const CMatVector3& target, const Logic::BK::CCombat& level);

  const Logic::BK::CPlayerControl& m_control;
  CPlayerCommandPreviews& m_previews;
  bool m_highlighted;
  float m_time;
  std::vector<int32_t> m_types;
  Logic::BK::CPlayerPose m_pose;
};

}  // namespace Client::Interface
