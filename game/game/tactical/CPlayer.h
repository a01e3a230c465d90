// The visual soldier: what the screen shows and plays of one rules soldier (body, weapon, shadow, lighting,
// feedback over the head, status effects, animations and sounds), fed only by that soldier's listener
// reports. It writes back into the rules only the soldier's perception rate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CPlayerFeedbackDisplay.h"
#include "game/game/tactical/CPlayerLighting.h"
#include "game/game/tactical/CSpeedAverage.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CPlayerListener.h"

class CDspMaterial;
class CDspViewFrustum;
class CPskMain;
class CPskRagdollBlend;
class CScnAnimatedMeshNode;

namespace Logic::BK {
class CPlayer;
class IPlayer;
}  // namespace Logic::BK
namespace Visual {
class CAnimation;
class CEffect;
class CGroup;
class CTemplateManager;
class CWaterScene;
}  // namespace Visual
namespace Game {
class CMoveEffectManager;
class CMoveEffectRules;
class CWaterManager;
}  // namespace Game

namespace Game::BK {

class CCharacterResources;
class CPlayerAnimation;
class CPlayerDisplay;
class CPlayerFootEffects;
class CWeaponLibrary;
class CWeapon;
class CWeaponAttachment;

// What a visual soldier is made from; everything but the soldier may be missing (tests, tools).
struct CPlayerCreation {
  Logic::BK::CPlayer* soldier = nullptr;
  Logic::BK::IPlayer* perception = nullptr;  // the soldier's own when null
  int32_t creationMode = 0;                  // 0 shown, 1 marked, else neither
  Visual::CAnimation* const* animationSets = nullptr;
  const CCharacterResources* resources = nullptr;
  const CWeaponLibrary* weapons = nullptr;
  Game::CWaterManager* water = nullptr;
  Game::CMoveEffectManager* move = nullptr;
  const Game::CMoveEffectRules* moveRules = nullptr;
  Visual::CWaterScene* waterScene = nullptr;
  Visual::CTemplateManager* templates = nullptr;
  const bool* hidingAllowed = nullptr;  // the status owner's switch: soldiers may be hidden
  // Without a soldier: who the visual stands for.
  int32_t side = 0;
  int32_t bodyType = 0;
  int32_t characterId = -1;
};

class CPlayer : public Game::CWorldViewItem, public Logic::BK::CPlayerListener {
 public:
  // No automatic pause matched a character event of this soldier.
  static constexpr int32_t kNoAutoPause = 22;
  enum : uint32_t {
    kFlagShown = 0x1,
    kFlagDead = 0x2,
    kFlagCallbacksRaised = 0x4,
    kFlagInFrustum = 0x10,
    kFlagSeeThrough = 0x20,
    kFlagNearWater = 0x40,
    kFlagNoFade = 0x80,
    kFlagMarked = 0x100,
  };
  static constexpr int32_t kStatusEffects = 3;
  static constexpr uint32_t kStatusEffectTemplates[kStatusEffects] = {4895, 6987, 2592};
  static constexpr int32_t kSampleBones = 6;
  static const char* const kSampleBoneNames[kSampleBones];
  static constexpr float kInFrustumRate = 1.35f;
  static constexpr float kOutOfViewRate = 1.0f;
  // Raised once when the dead body has settled: (soldier, settle without fade).
  using DeathCallback = std::function<void(CPlayer& player, bool skipFade)>;
  // Whether the soldier at the position stands inside a see-through building.
  using SeeThroughTest = std::function<bool(const CMatVector3& position)>;
  // The floor under a soldier at the position belongs to one of the groups.
  static bool StandsInside(CPskMain& physics, const CMatVector3& position,
                           const std::vector<Visual::CGroup*>& groups);
  static constexpr uint32_t kFloorGroups = 0x100;  // group 8: the level's buildings and ground

  explicit CPlayer(const CPlayerCreation& creation);
  // mode: 0 shown at once, 1 marked, any other value neither (what the player's side knows of it).
  CPlayer(Logic::BK::CPlayer* soldier, int32_t mode);
  ~CPlayer() override;
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // The display mode of a side: 0 own and allied, 1 neutral, 2 every other side.
  static int32_t DisplayModeOfSide(int32_t side);
  // The rules' eye height of the stance plus one, and more for men above lying.
  static float HeadHeight(int32_t stance, int32_t bodyType);

  // Registers with the soldier (which reports its armament, stance and place at once), then puts the
  // soldier's weapon and attachment in its hands: the report of the registration carries no items.
  void Register();
  void Unregister();
  // The rules soldier no longer exists: nothing of it is touched from now on.
  void ForgetSoldier() {
    m_soldier = nullptr;
    m_perception = nullptr;
    m_registered = false;
  }

  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;
  void AddShadowCasters(CScnList& list, const Game::CWorldViewPass& pass) override;

  void OnIdle() override;
  void SetIdlePose(int32_t bodyState) override;
  void OnClimb(bool value) override;
  void OnAccessLadder(bool value) override;
  void OnChangeStance(int32_t stance, bool value) override;
  void OnHolsterWeapon() override;
  void OnChangeArmament(int32_t armament, int32_t weaponVisual, int32_t secondVisual, int32_t value) override;
  void OnChangeOutfit(const int32_t (&visuals)[kOutfitPlaces]) override;
  void OnWeaponJammed() override;
  void OnReload() override;
  void OnMeleeAttack(int32_t mode) override;
  void OnOutOfAmmunition() override;
  void OnAttack(int32_t value) override;
  void OnThrowGrenade(int32_t throwKind) override;
  void OnCallHelp() override;
  void OnDyingFallForward() override;
  void OnDyingFallLadder(int32_t phase) override;
  void OnDeathLoop() override;
  void OnDied(const CMatVector3& impulse, int32_t zone) override;
  void OnActionSpeed(float speed) override;
  void OnMove(const CMatVector3& groundPosition, const CMatVector3& velocity, float heading,
              float targetHeading, int32_t moveMode) override;
  void OnResetAnimation() override;
  void OnDisarm(float duration) override;
  void OnHeal(float duration, bool self) override;
  void OnRepair(float duration, bool self) override;
  void OnPlantExplosives(float duration, int32_t value) override;
  void OnHandleDoor(float duration, Logic::BK::CCombatItemDoor* door, int32_t operation, bool value) override;
  void ShowFeedbackMessage(int32_t amount, int32_t flags) override;
  void ShowFeedbackMessagePlain(int32_t amount, int32_t flags) override;
  void OnProgress(int32_t done, int32_t total) override;
  void OnGuard(int32_t value) override;
  void OnStagger() override;
  void OnBeg() override;
  void OnCharacterEvent(const Logic::BK::CCharacterEvent& event) override;

  void SetWeapon(int32_t itemId);
  void SetAttachment(int32_t itemId);
  // Replacement and extra-pass materials of the highlights; null for none.
  void SetHighlight(CDspMaterial* replacement, CDspMaterial* extraPass);
  // A frame of the soldier. Frustums may be null (that view is not drawn).
  void Update(float gameSeconds, float frameSeconds, const CDspViewFrustum* mainFrustum,
              const CDspViewFrustum* reflectionFrustum, const SeeThroughTest& seeThrough, uint32_t frame);
  // The seconds since the last automatic pause advance alone (the level start's settling frames).
  void Update(float seconds) { m_lastAutoPauseSeconds += seconds; }
  void AddDeathCallback(DeathCallback callback) { m_deathCallbacks.push_back(std::move(callback)); }
  // The soldier's camera distance test of the foot effects: the position the camera looks from.
  void SetCameraPosition(const CMatVector3& camera) { m_camera = camera; }
  // Whether the ragdoll of a dead body still falls (the level start lets them settle).
  bool IsFalling() const;
  void PlayStatusEffect(int32_t index);

  Logic::BK::CPlayer* GetLogicPlayer() const { return m_soldier; }
  uint32_t GetFlags() const { return m_flags; }
  bool IsShown() const { return (m_flags & kFlagShown) != 0; }
  void SetShown(bool shown) { m_flags = shown ? (m_flags | kFlagShown) : (m_flags & ~kFlagShown); }
  const CMatVector3& GetPosition() const { return m_transform.translation; }
  const CMatMatrix43& GetTransform() const { return m_transform; }
  float GetHeading() const { return m_heading; }
  int32_t GetLocomotion() const { return m_locomotion; }
  // The rules' soldier holds stance and armament; without one, the rules' defaults (upright, nothing in
  // hand).
  int32_t GetStance() const;
  int32_t GetArmament() const;
  int32_t GetIdlePose() const { return m_idlePose; }
  int32_t GetDisplayMode() const { return m_displayMode; }
  int32_t GetBodyType() const { return m_bodyType; }
  int32_t GetCharacterId() const { return m_characterId; }
  int32_t GetSide() const { return m_side; }
  float GetSpeedAverage() const { return m_speed.Get(); }
  // Read and emptied by the game system after each logic step.
  std::vector<Logic::BK::CCharacterEvent>& GetCharacterEvents() { return m_characterEvents; }
  std::vector<int32_t>& GetSoundEvents() { return m_soundEvents; }
  int32_t GetLastAutoPauseIndex() const { return m_lastAutoPause; }
  float GetLastAutoPauseSeconds() const { return m_lastAutoPauseSeconds; }
  void SetLastAutoPause(int32_t index, float seconds) {
    m_lastAutoPause = index;
    m_lastAutoPauseSeconds = seconds;
  }
  CPlayerFeedbackDisplay& GetFeedback() { return m_feedback; }
  CPlayerLighting& GetLighting() { return m_lighting; }
  CPlayerAnimation* GetAnimation() const { return m_animation.get(); }
  CPlayerDisplay* GetDisplay() const { return m_display.get(); }
  CPskRagdollBlend* GetAliveRagdoll() const { return m_aliveRagdoll.get(); }
  CWeapon* GetWeapon() const { return m_weapon; }
  CWeaponAttachment* GetAttachment() const { return m_attachment; }
  Visual::CEffect* GetStatusEffect(int32_t i) const {
    return i >= 0 && i < kStatusEffects ? m_statusEffects[i] : nullptr;
  }
  CDspMaterial* GetReplacementMaterial() const { return m_replacement; }
  CDspMaterial* GetExtraPassMaterial() const { return m_extraPass; }
  // The body's world box (the display's, or a standing soldier's box at the position without one).
  CMatBox GetWorldBox() const;
  const std::vector<int32_t>& GetSampleBones() const { return m_sampleBones; }

 private:
  void CreateAliveRagdoll();
  void Start(int kind, int mode = 0, float blend = -1.0f);
  // Starts the kind unless it is current and the controller's restart flag is clear.
  void StartUnlessCurrent(int kind, int mode = 0, float blend = -1.0f);
  int CurrentKind() const;
  void Sound(int32_t event) { m_soundEvents.push_back(event); }
  void Progress(int32_t kind, float seconds) { m_feedback.PushEvent(kind, seconds); }
  void SetTransform();
  void UpdateAnimation(float seconds, uint32_t frame);
  void UpdateWeapon(float seconds);
  void SetSeeThrough(bool inside);
  void DeleteWeaponNodes();

  std::vector<DeathCallback> m_deathCallbacks;
  const bool* m_hidingAllowed = nullptr;
  Logic::BK::CPlayer* m_soldier;
  Logic::BK::IPlayer* m_perception = nullptr;
  const CCharacterResources* m_resources = nullptr;
  const CWeaponLibrary* m_weapons = nullptr;
  Visual::CWaterScene* m_waterScene = nullptr;
  int32_t m_characterId = -1;
  int32_t m_side = 0;
  int32_t m_bodyType = 0;
  int32_t m_displayMode = 0;
  std::unique_ptr<CPlayerDisplay> m_display;
  CPlayerFeedbackDisplay m_feedback;
  std::unique_ptr<CPskRagdollBlend> m_aliveRagdoll;
  std::unique_ptr<CPlayerAnimation> m_animation;
  std::unique_ptr<CScnAnimatedMeshNode> m_shadow;
  std::unique_ptr<CPlayerFootEffects> m_footEffects;
  uint32_t m_flags = 0;
  float m_heading = 0.0f;
  CMatMatrix43 m_transform;
  CMatVector3 m_velocity;
  int32_t m_locomotion = 0;
  int32_t m_idlePose = 0;
  CSpeedAverage m_speed;
  CWeapon* m_weapon = nullptr;
  CWeaponAttachment* m_attachment = nullptr;
  std::vector<Logic::BK::CCharacterEvent> m_characterEvents;
  std::vector<int32_t> m_soundEvents;
  int32_t m_lastAutoPause = kNoAutoPause;
  float m_lastAutoPauseSeconds = 0.0f;
  CPlayerLighting m_lighting;
  std::vector<int32_t> m_sampleBones;
  std::vector<CMatVector3> m_samplePositions;
  Visual::CEffect* m_statusEffects[kStatusEffects] = {};
  CMatVector3 m_statusEffectPosition;
  float m_statusEffectTime = 0.0f;
  CDspMaterial* m_replacement = nullptr;
  CDspMaterial* m_extraPass = nullptr;
  CMatVector3 m_camera;
  bool m_registered = false;
};

}  // namespace Game::BK
