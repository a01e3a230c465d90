/*
 * Shows one soldier of the rules on screen and in sound. The rules' soldier calls the On...
 * listeners, which start numbered animations and sounds and change the weapon nodes and the
 * feedback display; Update then carries the result forward once per frame, and AddToRenderList
 * hands it to the scene. Most methods share m_transform, m_flags and m_locomotion. Register must
 * be called before the soldier's events arrive, and Update must run before the render lists are
 * filled, because it sets the in-frustum and near-water flags they test.
 */
#include "game/game/tactical/CPlayer.h"

// The rules call the listeners from inside their step: each call draws from the presentation's own
// sequence, so what a soldier shows never moves the fight.
#include "game/game/tactical/CPresentationRandom.h"

#include <cmath>

#include "code_shared/base/CMatMath.h"
#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatSphere.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/display/DspValueFunctions.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnAnimatedMeshNode.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "game/game/CEquipmentBase.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CPlayerAnimation.h"
#include "game/game/tactical/CPlayerDisplay.h"
#include "game/game/tactical/CPlayerFootEffects.h"
#include "game/game/tactical/CPlayerTargetContext.h"
#include "game/game/tactical/CWeapon.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CResource.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CWaterScene.h"
#include "platform/win32/WinCrt.h"

namespace Game::BK {

// The constructor looks these names up by checksum and skips those the skeleton lacks, so there
// may be fewer sample bones than names.
const char* const CPlayer::kSampleBoneNames[kSampleBones] = {"Bone01_Spine",      "Bone01_Spine1",
                                                             "Bone01_L_UpperArm", "Bone01_R_UpperArm",
                                                             "Bone01_L_Calf",     "Bone01_R_Calf"};

namespace {

constexpr float kBarTime = CPlayerFeedbackDisplay::kBarTime;
constexpr int kModeOnce = 0;
constexpr int kModeLoop = 1;

// The animations that hold the weapon with both hands.
bool IsTwoHanded(int kind) { return (kind >= 0 && kind <= 5) || (kind >= 7 && kind <= 12) || kind == 41; }

// The seven outfit slots are consecutive definition values from CHARVAL_CAP on: slot 3 reads
// CHARVAL_CAP + 3. DefaultItem relies on the same layout. Without a soldier the look keeps its
// default values.
CPlayerLook LookOf(const Logic::BK::CPlayer* soldier) {
  CPlayerLook look;
  if (!soldier) return look;
  const Logic::BK::CCharacterDefinition& d = soldier->GetCharacter().GetDefinition();
  look.bodyType = d.gender;
  look.skinColour = d.skinColor;
  for (int slot = 0; slot < 7; ++slot) look.items[slot] = d.values[Logic::BK::CHARVAL_CAP + slot];
  look.attachments = d.attachments;
  return look;
}

// OnChangeOutfit falls back on this item for an emptied slot. It gives -1 without a soldier or for
// a slot outside 0..6, so the definition's values are not read out of range.
int32_t DefaultItem(const Logic::BK::CPlayer* soldier, int slot) {
  if (!soldier || slot < 0 || slot >= 7) return -1;
  return soldier->GetCharacter().GetDefinition().values[Logic::BK::CHARVAL_CAP + slot];
}

}  // namespace

// Sides 0 and 1 share mode 0, side 5 has mode 1 and every other side mode 2. The mode later picks
// the message kinds and decides whether progress restarts the bar time.
int32_t CPlayer::DisplayModeOfSide(int32_t side) {
  if (side == 0 || side == 1) return 0;
  return side == 5 ? 1 : 2;
}

// Height above the ground position at which the feedback is placed. Body type 0 gains one unit in
// any stance above 0 and another in stance 1: stance 1 gives 12 + 1 + 1 + 1 = 15, against 13 for
// other body types. A stance outside 0..3 takes the height of stance 2, so it cannot index past
// the table.
float CPlayer::HeadHeight(int32_t stance, int32_t bodyType) {
  static constexpr float kEyeHeights[4] = {2.0f, 12.0f, 17.0f, 17.0f};
  float h = kEyeHeights[stance >= 0 && stance < 4 ? stance : 2] + 1.0f;
  if (bodyType == 0 && stance > 0) h += 1.0f;
  if (bodyType == 0 && stance == 1) h += 1.0f;
  return h;
}

// Only the soldier and the mode are filled in; the other creation values keep their defaults.
CPlayer::CPlayer(Logic::BK::CPlayer* soldier, int32_t mode)
    : CPlayer([&] {
        CPlayerCreation c;
        c.soldier = soldier;
        c.creationMode = mode;
        return c;
      }()) {}

// The parts are built in the order they need each other: the ragdoll reads the display's pose, the
// animation takes the ragdoll, and the foot effects take the display's skeleton and the animation.
// Listening to the soldier is left to Register.
CPlayer::CPlayer(const CPlayerCreation& creation)
    : m_hidingAllowed(creation.hidingAllowed),
      m_soldier(creation.soldier),
      m_perception(creation.perception ? creation.perception : creation.soldier),
      m_resources(creation.resources),
      m_weapons(creation.weapons),
      m_waterScene(creation.waterScene),
      m_characterId(creation.characterId),
      m_side(creation.side),
      m_bodyType(creation.bodyType),
      m_feedback(false, 0) {
  // A soldier's own id, side and body type replace those of the creation data, which count only
  // when there is no soldier. This has to come before the display mode is derived from the side.
  if (m_soldier) {
    m_characterId = m_soldier->GetId();
    m_side = m_soldier->GetSide();
    m_bodyType = m_soldier->GetCharacter().GetDefinition().gender;
    m_transform.translation = m_soldier->GetGroundPosition();
  }
  m_displayMode = DisplayModeOfSide(m_side);
  // Replaces the placeholder from the initialiser list, now that the side is final.
  m_feedback = CPlayerFeedbackDisplay(m_side == 0, m_displayMode);
  // Mode 0 starts shown, mode 1 starts hidden but marked, and any other mode starts with neither
  // flag.
  if (creation.creationMode == 0)
    m_flags |= kFlagShown;
  else if (creation.creationMode == 1)
    m_flags |= kFlagMarked;
  // Remembered here and handed to the death callbacks as skipFade when the body comes to rest.
  if (m_soldier && (!(m_soldier->GetFlags() & Logic::BK::CPlayer::kFlagActive) ||
                    (m_soldier->GetCharacter().flags & 0x4u)))
    m_flags |= kFlagNoFade;

  m_display = std::make_unique<CPlayerDisplay>(m_resources, LookOf(m_soldier));
  m_display->SetTransform(m_transform, true);
  CreateAliveRagdoll();
  if (creation.animationSets)
    m_animation = std::make_unique<CPlayerAnimation>(creation.animationSets, m_resources,
                                                     m_aliveRagdoll.get(), m_bodyType);
  m_footEffects =
      std::make_unique<CPlayerFootEffects>(&m_display->GetSkeletonPose()->GetSkeleton(), m_animation.get(),
                                           creation.water, creation.move, creation.moveRules);
  // A template that cannot be found creates no effect, so each later use of a status effect checks
  // for null first.
  if (creation.templates)
    for (int i = 0; i < kStatusEffects; ++i)
      if (Visual::CEffectTemplate* t = creation.templates->GetEffectTemplate(kStatusEffectTemplates[i]))
        m_statusEffects[i] = new Visual::CEffect(t, uint32_t(Game::BK::PresentationRand() % 10000));
  const CAniSkeleton& skeleton = m_display->GetSkeletonPose()->GetSkeleton();
  for (const char* name : kSampleBoneNames) {
    const int32_t bone = skeleton.FindBone(CAniSkeleton::NameChecksum(name));
    if (bone >= 0) m_sampleBones.push_back(bone);
  }
  // Kept the same length as m_sampleBones, since AddToRenderList writes both with one index.
  m_samplePositions.resize(m_sampleBones.size());
  if (m_resources)
    if (CScnResource* mesh = m_resources->GetShadowMesh(m_bodyType)) {
      m_shadow = std::make_unique<CScnAnimatedMeshNode>(mesh, m_transform);
      // The node is taken out of normal drawing and left as a shadow caster, so the simpler mesh
      // adds a shadow but no second body.
      m_shadow->SetFlags((m_shadow->GetFlags() | kScnNodeNotShadowed | kScnNodeShadowCaster) &
                         ~kScnNodeDrawable);
      // Fixed bounds of 50 units a side around the node, which do not depend on the current pose.
      m_shadow->SetBounds(CMatBox(CMatVector3(-25, -25, -25), CMatVector3(25, 25, 25)));
    }
}

// Unregister comes first, so that the soldier can neither call this listener nor keep a pointer to
// the ragdoll freed below. The weapon nodes go while the display still exists, because its
// pointers to them are cleared too. The ragdoll and the display go last, after the parts that were
// given pointers into them.
CPlayer::~CPlayer() {
  Unregister();
  m_animation.reset();
  m_shadow.reset();
  DeleteWeaponNodes();
  for (Visual::CEffect*& e : m_statusEffects) {
    delete e;
    e = nullptr;
  }
  m_footEffects.reset();
  m_aliveRagdoll.reset();
  m_display.reset();
}

// Builds the bodies that follow the living soldier and can be hit. If a resource is missing or
// Init fails, m_aliveRagdoll stays null and the soldier's body points are never bound; the other
// methods test for that.
void CPlayer::CreateAliveRagdoll() {
  if (!m_resources || !m_soldier) return;
  const CRagdollResource* r = m_resources->GetAliveRagdoll(m_bodyType);
  if (!r || !r->layout || !r->binding || !r->boneMap) return;
  auto ragdoll = std::make_unique<CPskRagdollBlend>();
  if (!ragdoll->Init(m_display->GetSkeletonPose(), *r->layout, *r->binding, *r->boneMap, m_transform, 0.0f,
                     false) ||
      !ragdoll->m_ragdoll)
    return;
  const std::vector<CPskActor*>& bodies = ragdoll->m_ragdoll->GetBodies();
  // The body's index is its joint number, so null entries are skipped without renumbering. Joint 3
  // of character 5 gets the user id 0x03000005; character ids above 24 bits would be cut off.
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i]) continue;
    bodies[i]->SetSleepEnergyThreshold(0.0f);
    // The joint in the top byte, the character below: hits name both.
    bodies[i]->m_userId = int32_t((uint32_t(i) << 24) | (uint32_t(m_characterId) & 0xFFFFFFu));
    // Group 3 is for the living; OnDied moves the bodies to group 2.
    bodies[i]->SetGroup(3);
  }
  // The soldier gets only a raw pointer, and ownership stays here, which is why Unregister must
  // unbind it before the ragdoll is destroyed.
  m_aliveRagdoll = std::move(ragdoll);
  // From now on sight and aim use where the bodies are.
  m_soldier->GetBodyPoints().Bind(m_aliveRagdoll->m_ragdoll.get());
}

// A second call does nothing, so the listener is not added twice. An unarmed soldier is registered
// but gets no weapon nodes.
void CPlayer::Register() {
  if (!m_soldier || m_registered) return;
  m_registered = true;
  m_soldier->AddListener(this);
  if (GetArmament() == Logic::BK::CPlayer::kArmamentNone) return;
  const Logic::BK::CWorldCharacterInventory& inventory = m_soldier->GetCharacter().inventory;
  const Logic::BK::CItemDescription* weapon = inventory.GetItemInSlot(Logic::BK::SLOT_WEAPON, 0);
  const Logic::BK::CItemDescription* attachment = inventory.GetItemInSlot(Logic::BK::SLOT_ATTACHMENT, 0);
  if (weapon) SetWeapon(weapon->GetId());
  if (attachment) SetAttachment(attachment->GetId());
}

// Unbinds the ragdoll even if Register was never called, because the constructor already bound it.
// Calling this again is harmless: the listener is removed only while registered.
void CPlayer::Unregister() {
  if (!m_soldier) return;
  // The rules soldier keeps its body points but no longer its bodies.
  if (m_aliveRagdoll) m_soldier->GetBodyPoints().Bind(nullptr);
  if (m_registered) m_soldier->RemoveListener(this);
  m_registered = false;
}

// -1 stands for no animation.
int CPlayer::CurrentKind() const { return m_animation ? m_animation->GetCurrentKind() : -1; }

void CPlayer::Start(int kind, int mode, float blend) {
  if (m_animation) m_animation->StartAction(kind, mode, blend);
}

// Keeps a repeated event from rewinding an action that is already running. A pending restart, as
// set by a stance change, lets the same kind start again.
void CPlayer::StartUnlessCurrent(int kind, int mode, float blend) {
  if (!m_animation) return;
  if (m_animation->GetCurrentKind() == kind && !m_animation->GetRestart()) return;
  m_animation->StartAction(kind, mode, blend);
}

// ---------------------------------------------------------------------------------------------------

void CPlayer::OnIdle() {
  const CPresentationRandom presentation;
  // While the soldier moves, the locomotion animation has priority and the idle request is
  // dropped.
  if (m_locomotion == 0 && m_animation) m_animation->StartIdle(m_idlePose);
}

// Only stored: the new pose shows the next time an idle is started. OnHandleDoor and
// OnDyingFallLadder also choose their animations by it.
void CPlayer::SetIdlePose(int32_t bodyState) {
  const CPresentationRandom presentation;
  m_idlePose = bodyState;
}

void CPlayer::OnClimb(bool up) {
  const CPresentationRandom presentation;
  Sound(37);
  Start(up ? 47 : 48, kModeLoop);
}

void CPlayer::OnAccessLadder(bool enter) {
  const CPresentationRandom presentation;
  Sound(37);
  Start(enter ? 50 : 49);
}

// A change from stance 0 to 2 plays 17, from 2 to 0 plays 18. To or from stance 3 there is no
// transition, only the idle. An immediate change just marks the restart, so the next animation
// begins in the new stance.
void CPlayer::OnChangeStance(int32_t stance, bool immediate) {
  const CPresentationRandom presentation;
  if (m_animation) {
    // The stance the body shows until now: the rules' soldier already stands in the new one.
    const int32_t old = m_animation->GetStance();
    m_animation->SetStance(stance);
    m_animation->SetRestart();
    if (!immediate) {
      if (old == 3 || stance == 3)
        m_animation->StartIdle(m_idlePose);
      else
        m_animation->StartAction(old < stance ? 17 : 18);
    }
  }
  // Needed even though the body has not moved: the feedback's height depends on the stance.
  SetTransform();
}

void CPlayer::OnHolsterWeapon() {
  const CPresentationRandom presentation;
  Start(28);
  Sound(27);
}

// The display holds raw pointers to the same nodes, so they are cleared together with the members;
// otherwise it would go on using deleted nodes.
void CPlayer::DeleteWeaponNodes() {
  delete m_weapon;
  delete m_attachment;
  m_weapon = nullptr;
  m_attachment = nullptr;
  if (m_display) {
    m_display->weapon = nullptr;
    m_display->attachment = nullptr;
  }
}

// An item id of -1 means that there is none. The old nodes are deleted in every case, so changing
// to no armament leaves the hands empty.
void CPlayer::OnChangeArmament(int32_t armament, int32_t weapon, int32_t attachment, int32_t immediate) {
  const CPresentationRandom presentation;
  if (m_animation) {
    m_animation->SetArmament(armament);
    if (!immediate) m_animation->StartAction(27);
  }
  DeleteWeaponNodes();
  if (armament != Logic::BK::CPlayer::kArmamentNone) {
    if (weapon != -1) SetWeapon(weapon);
    if (attachment != -1) SetAttachment(attachment);
  }
}

// Owns the created node until the next change. A null result, from a missing factory or an item it
// makes no weapon for, is passed on to the display as well, which replaces its pointer to the
// deleted node.
void CPlayer::SetWeapon(int32_t itemId) {
  delete m_weapon;
  m_weapon = m_weapons ? m_weapons->CreateWeapon(itemId) : nullptr;
  if (m_display) m_display->weapon = m_weapon;
  if (m_weapon) {
    // A fresh node has no parts yet: without them it draws nothing and its shots neither flash nor sound.
    m_weapon->PrepareResources();
    // SetAttachment makes the same call, so the variant is right whichever of the two is set
    // first.
    m_weapon->SelectVariant(m_attachment != nullptr);
    // SetSeeThrough acts only when its state changes, so a weapon created while the soldier is
    // already see-through must get the modifier here.
    if ((m_flags & kFlagSeeThrough) && m_resources && m_weapon->GetMainMesh()) {
      m_weapon->GetMainMesh()->SetMaterialModifier(&m_resources->GetOcclusionParams());
      m_weapon->GetMainMesh()->UseMaterialModifier(true);
    }
  }
  Sound(28);
}

void CPlayer::SetAttachment(int32_t itemId) {
  delete m_attachment;
  m_attachment = m_weapons ? m_weapons->CreateAttachment(itemId) : nullptr;
  if (m_attachment) m_attachment->PrepareResources();
  if (m_display) m_display->attachment = m_attachment;
  // As for the weapon: a new node does not inherit a see-through state that is already on.
  if (m_attachment && (m_flags & kFlagSeeThrough) && m_resources && m_attachment->GetMesh()) {
    m_attachment->GetMesh()->SetMaterialModifier(&m_resources->GetOcclusionParams());
    m_attachment->GetMesh()->UseMaterialModifier(true);
  }
  if (m_weapon) m_weapon->SelectVariant(m_attachment != nullptr);
}

// An id of -1 means nothing is worn in that place, and the item from the character's definition is
// shown instead. The slot numbers are the display's part numbers.
void CPlayer::OnChangeOutfit(const int32_t (&items)[kOutfitPlaces]) {
  const CPresentationRandom presentation;
  if (!m_display) return;
  for (int slot = 0; slot < kOutfitPlaces; ++slot) {
    int32_t id = items[slot];
    // The body attachments stay as the character came when nothing replaces them.
    if (slot == 7 && id == -1) continue;
    if (id == -1) id = DefaultItem(m_soldier, slot);
    m_display->SetPart(slot, id);
  }
}

void CPlayer::OnWeaponJammed() {
  const CPresentationRandom presentation;
  Start(15);
  Sound(29);
}

void CPlayer::OnReload() {
  const CPresentationRandom presentation;
  Start(16);
  Sound(36);
}

void CPlayer::OnMeleeAttack(int32_t mode) {
  const CPresentationRandom presentation;
  Start(mode > 1 ? 45 : 46);
}

void CPlayer::OnOutOfAmmunition() {
  const CPresentationRandom presentation;
  Sound(43);
}

// The attachment fires only when there is one and the armament is 2; otherwise the weapon does.
// Without a weapon node the attack is animated but no shot is shown.
void CPlayer::OnAttack(int32_t fireMode) {
  const CPresentationRandom presentation;
  if (m_animation) m_animation->StartAttack(fireMode);
  if (!m_weapon) return;
  if (m_attachment && GetArmament() == 2)
    m_attachment->Fire(fireMode);
  else
    m_weapon->Fire(fireMode);
}

void CPlayer::OnThrowGrenade(int32_t far) {
  const CPresentationRandom presentation;
  Start(far ? 20 : 19);
  Sound(34);
}

void CPlayer::OnCallHelp() {
  const CPresentationRandom presentation;
  StartUnlessCurrent(30);
}

void CPlayer::OnDyingFallForward() {
  const CPresentationRandom presentation;
  // The fall is started before the stance changes to 0, so it begins from the stance the body
  // still had. The restart mark then lets what follows start afresh.
  StartUnlessCurrent(21);
  if (m_animation) {
    m_animation->SetStance(0);
    m_animation->SetRestart();
  }
  Sound(39);
}

// Phases 0 and 1 cut in without blending. Phase 2 may be reported repeatedly without rewinding,
// and its animation depends on the idle pose.
void CPlayer::OnDyingFallLadder(int32_t phase) {
  const CPresentationRandom presentation;
  Sound(38);
  if (phase == 0)
    Start(22, kModeOnce, 0.0f);
  else if (phase == 1)
    Start(23, kModeOnce, 0.0f);
  else if (phase == 2)
    StartUnlessCurrent(m_idlePose == 4 ? 24 : 25);
}

void CPlayer::OnDeathLoop() {
  const CPresentationRandom presentation;
  StartUnlessCurrent(26, kModeLoop);
}

// Hands the body over from animation to physics. UpdateAnimation follows the death ragdoll from
// here on and raises the death callbacks once it is gone.
void CPlayer::OnDied(const CMatVector3& impulse, int32_t zone) {
  const CPresentationRandom presentation;
  m_flags |= kFlagDead;
  // The bodies of the living soldier stay allocated and bound, but leave group 3 and stop
  // colliding, so they do not get in the way of the death ragdoll.
  if (m_aliveRagdoll && m_aliveRagdoll->m_ragdoll)
    for (CPskActor* body : m_aliveRagdoll->m_ragdoll->GetBodies()) {
      if (!body) continue;
      body->SetGroup(2);
      body->SetCollision(false);
    }
  if (m_animation && m_display)
    m_animation->StartDeathRagdoll(impulse, zone, m_display->GetSkeletonPose(), m_transform);
  // A progress bar left over from an interrupted action is emptied.
  if (std::fabs(m_feedback.GetBarValue()) >= 0.001f) m_feedback.SetBarValue(0.0f);
}

void CPlayer::OnActionSpeed(float speed) {
  const CPresentationRandom presentation;
  if (m_animation) m_animation->GetPlayback().speed = speed;
}

// Places the body, then chooses a locomotion from the move mode, the averaged speed and the turn.
// The animation is restarted only when that choice changes.
void CPlayer::OnMove(const CMatVector3& position, const CMatVector3& velocity, float heading, float desired,
                     int32_t moveMode) {
  const CPresentationRandom presentation;
  m_transform.translation = position;
  // The model is turned a quarter circle from the rules' heading: heading 0 becomes 1.5708 rad,
  // and the sum is wrapped back into the angle range.
  m_heading = WrapAngle(1.5707964f + heading);
  m_transform.rotation = CMatMatrix33::FromAxisRotation(1, m_heading);
  SetTransform();
  // Mode 6 only places the body; velocity, speed average and locomotion keep their last values.
  if (moveMode == 6) return;

  m_velocity = CMatVector3(velocity.x, 0.0f, velocity.z);
  const float speed =
      float(std::sqrt(double(m_velocity.x) * m_velocity.x + double(m_velocity.z) * m_velocity.z));
  // Read before the new sample goes in, so that the two averages show the trend: a rise from 3.0
  // to 4.2 within one call counts as accelerating, from 3.0 to 3.5 does not.
  const float oldAverage = m_speed.Get();
  m_speed.Add(speed);
  const float average = m_speed.Get();
  // With heading 0, a desired heading of 0.6 rad (about 34 degrees) counts as turning, 0.5 rad
  // (about 29 degrees) does not.
  const bool turning = std::fabs(AngleDifference(desired, heading)) > DegToRad(30.0f);
  const bool fast = average > 5.0f;
  const bool accelerating = average - oldAverage > 1.0f;

  int32_t w;
  switch (moveMode) {
    case 0:
      w = 3;
      break;
    case 1:
      w = 1;
      break;
    case 2:
      w = 4;
      break;
    case 3:
      w = 2;
      break;
    default:
      // Without a definite mode, a turn uses locomotion 1 and standing uses 0. An average above 5
      // overrides both and keeps the running locomotion: at 6 a current 2 stays 2, and 0 becomes
      // 1. This stops a soldier at speed from dropping into idle.
      w = turning ? 1 : 0;
      if (fast) w = m_locomotion != 0 ? m_locomotion : 1;
      break;
  }
  if (w != m_locomotion) {
    // Stored before OnIdle is called below, since OnIdle does nothing while the locomotion is not
    // 0.
    m_locomotion = w;
    if (w != 0) {
      if (m_animation) m_animation->StartLocomotion(w);
    } else if (CurrentKind() <= 11) {
      // Reached only for kinds up to 11, so an action with a higher number, such as the reload 16,
      // plays on when the soldier stops.
      OnIdle();
    }
  }
  if (m_locomotion != 0 && m_animation) {
    // While the speed or direction is changing the animation runs at its normal rate; in steady
    // movement its rate follows the actual speed.
    if (accelerating || turning)
      m_animation->GetPlayback().speed = 1.0f;
    else
      m_animation->SetLocomotionRate(m_locomotion, speed);
  }
}

void CPlayer::OnResetAnimation() {
  const CPresentationRandom presentation;
  if (m_animation) m_animation->Reset();
}

void CPlayer::OnDisarm(float seconds) {
  const CPresentationRandom presentation;
  Start(29);
  // The number names the progress that a later character event ends: 2 here is closed by event 26
  // through EndEvent(2). Healing (0), repairing (1) and planting (4) are paired in the same way
  // with events 29, 32 and 38.
  Progress(2, seconds);
  Sound(18);
}

void CPlayer::OnHeal(float seconds, bool self) {
  const CPresentationRandom presentation;
  // 31 is for treating oneself, 32 for working on something else; repairing and planting use 32
  // too.
  Start(self ? 31 : 32);
  Progress(0, seconds);
  Sound(24);
}

void CPlayer::OnRepair(float seconds, bool self) {
  const CPresentationRandom presentation;
  Start(self ? 31 : 32);
  Progress(1, seconds);
  Sound(21);
}

void CPlayer::OnPlantExplosives(float seconds, int32_t) {
  const CPresentationRandom presentation;
  Start(32);
  Progress(4, seconds);
  Sound(32);
}

// Opening and closing depend on the door type, and without a door or with an unknown type they
// show nothing. The key, crowbar and lock picking look the same on every door and run a progress
// display.
void CPlayer::OnHandleDoor(float seconds, Logic::BK::CCombatItemDoor* door, int32_t action, bool farSide) {
  const CPresentationRandom presentation;
  const int32_t kind = door ? door->GetDoorType() : -1;
  switch (action) {
    case 0:  // open
      if (kind == 0) {
        // A kick needs both the near side and idle pose 0; otherwise the door is opened by hand,
        // with its own sound.
        const bool kick = !farSide && m_idlePose == 0;
        Start(farSide ? 35 : kick ? 33 : 34);
        Sound(kick ? 4 : 3);
      } else if (kind == 1) {
        Start(40);
        Sound(5);
      } else if (kind == 2) {
        Start(farSide ? 39 : 38);
        Sound(0);
      }
      break;
    case 1:  // close
      if (kind == 0) {
        Start(farSide ? 36 : 37);
        Sound(7);
      } else if (kind == 1) {
        Start(41);
        Sound(8);
      } else if (kind == 2) {
        // Types 2 swap the opening animations: the near side opens with 38 and closes with 39, the
        // far side the other way round.
        Start(farSide ? 38 : 39);
        Sound(1);
      }
      break;
    case 2:  // key
      Start(42);
      Progress(7, seconds);
      Sound(16);
      break;
    case 3:  // crowbar
      Start(43);
      Progress(6, seconds);
      Sound(10);
      break;
    case 4:  // lock picking
      Start(44);
      Progress(3, seconds);
      Sound(13);
      break;
    default:
      break;
  }
}

void CPlayer::ShowFeedbackMessage(int32_t amount, int32_t flags) {
  const CPresentationRandom presentation;
  // Display mode 2 uses its own message kind. ShowFeedbackMessagePlain chooses in the same way
  // between kinds 0 and 1.
  m_feedback.AddMessage(m_displayMode == 2 ? 2 : 3, amount, uint32_t(flags));
  m_feedback.SetBarTime(kBarTime);
}

void CPlayer::ShowFeedbackMessagePlain(int32_t amount, int32_t flags) {
  const CPresentationRandom presentation;
  m_feedback.AddMessage(m_displayMode == 2 ? 0 : 1, amount, uint32_t(flags));
  m_feedback.SetBarTime(kBarTime);
}

void CPlayer::OnProgress(int32_t done, int32_t total) {
  const CPresentationRandom presentation;
  // Nothing is done of nothing: a total of 0 changes nothing.
  if (total == 0) return;
  // 3 done of 4 gives 0.75. Steps under 0.001 are skipped, but they add up because the comparison
  // is with the value last set: at a total of 2500 one step is 0.0004, so the bar moves on every
  // third step.
  const float ratio = float(uint32_t(done)) / float(uint32_t(total));
  if (std::fabs(ratio - m_feedback.GetBarValue()) < 0.001f) return;
  m_feedback.SetBarValue(ratio);
  // Only mode 2 renews the bar time on progress, and not for an empty bar.
  if (m_displayMode == 2 && ratio > 0.0001f) m_feedback.SetBarTime(kBarTime);
}

void CPlayer::OnGuard(int32_t) {}

void CPlayer::OnStagger() {
  const CPresentationRandom presentation;
  Start(6);
}

void CPlayer::OnBeg() {
  const CPresentationRandom presentation;
  Start(7);
}

// Turns the numbered events into indicators, sounds and visibility. Indicator 0 stands for success
// and 1 for failure.
void CPlayer::OnCharacterEvent(const Logic::BK::CCharacterEvent& event) {
  const CPresentationRandom presentation;
  const auto success = [this] { m_feedback.ShowIndicator(0); };
  const auto failure = [this] { m_feedback.ShowIndicator(1); };
  switch (event.type) {
    case 12:
      m_feedback.AddMessage(4, -1, 0);
      break;
    case 14:
      // The status effect plays only for a soldier who is not shown, as a mark of where he is.
      m_flags |= kFlagMarked;
      if (!IsShown()) PlayStatusEffect(0);
      break;
    case 15:
      m_flags |= kFlagShown;
      break;
    case 16:
      // Hiding needs the switch to be supplied and on; it is read through a pointer, so it can
      // change during play. The shown flag must be cleared first, because PlayStatusEffect refuses
      // to play for a shown soldier.
      if (m_hidingAllowed && *m_hidingAllowed) {
        m_flags &= ~kFlagShown;
        if (event.value == 0) PlayStatusEffect(1);
      }
      break;
    case 21:
      Sound(35);
      break;
    case 24:
      failure();
      Sound(20);
      break;
    case 25:
      success();
      Sound(19);
      break;
    case 26:
      m_feedback.EndEvent(2);
      break;
    case 27:
      failure();
      Sound(26);
      break;
    case 28:
      success();
      Sound(25);
      break;
    case 29:
      m_feedback.EndEvent(0);
      break;
    case 30:
      failure();
      Sound(23);
      break;
    case 31:
      success();
      Sound(22);
      break;
    case 32:
      m_feedback.EndEvent(1);
      break;
    case 33:
    case 36:
      failure();
      break;
    case 34:
      Sound(30);
      success();
      break;
    case 35:
      m_feedback.EndEvent(5);
      break;
    case 37:
      success();
      if (event.value == 1) Sound(33);
      break;
    case 38:
      m_feedback.EndEvent(4);
      break;
    case 39:
      failure();
      failure();
      failure();
      // The values 2, 3 and 4 pick sounds that go with those OnHandleDoor starts for its actions
      // 2, 3 and 4 (16, 10 and 13). Event 40 does the same for success, but is silent for 2.
      if (event.value == 2)
        Sound(17);
      else if (event.value == 3)
        Sound(12);
      else if (event.value == 4)
        Sound(15);
      break;
    case 40:
      success();
      success();
      success();
      if (event.value == 3)
        Sound(11);
      else if (event.value == 4)
        Sound(14);
      break;
    case 41:
      // The event does not say which tool was in use, so all three progress displays that
      // OnHandleDoor can start are ended.
      m_feedback.EndEvent(7);
      m_feedback.EndEvent(6);
      m_feedback.EndEvent(3);
      break;
    case 44:
      if (m_side == 0) m_feedback.AddMessage(5, event.value, 0);
      break;
    default:
      break;
  }
  // Every event is queued, including the types the switch above ignores.
  m_characterEvents.push_back(event);
}

// Does nothing for a shown soldier, and an effect already playing is not started over.
void CPlayer::PlayStatusEffect(int32_t index) {
  if (IsShown() || index < 0 || index > 1) return;
  Visual::CEffect* effect = m_statusEffects[index];
  if (!effect || effect->IsPlaying()) return;
  // Effect 0 replaces effect 1, but not the other way round.
  if (index == 0 && m_statusEffects[1] && m_statusEffects[1]->IsPlaying()) m_statusEffects[1]->Stop();
  effect->SetTransform(CMatMatrix43(CMatMatrix33(), m_transform.translation));
  effect->Play(false);
  // Only effect 0 records its place and restarts the clock that Update advances; the place stays
  // fixed when the soldier moves on.
  if (index == 0) {
    m_statusEffectTime = 0.0f;
    m_statusEffectPosition = m_transform.translation;
  }
}

// The extra pass goes to the display only, while the replacement material also goes to the weapon
// and attachment meshes that exist at this moment.
void CPlayer::SetHighlight(CDspMaterial* replacement, CDspMaterial* extraPass) {
  m_replacement = replacement;
  m_extraPass = extraPass;
  if (m_display) {
    m_display->replacementMaterial = replacement;
    m_display->extraPassMaterial = extraPass;
  }
  if (m_weapon && m_weapon->GetMainMesh()) m_weapon->GetMainMesh()->SetMaterialOverride(replacement);
  if (m_attachment && m_attachment->GetMesh()) m_attachment->GetMesh()->SetMaterialOverride(replacement);
}

// ---------------------------------------------------------------------------------------------------

CMatBox CPlayer::GetWorldBox() const {
  // Without a display, a box 30 units wide and deep and 20 high stands on the ground position.
  if (m_display) return m_display->GetWorldBox();
  const CMatVector3& p = m_transform.translation;
  return CMatBox(p + CMatVector3(-15, 0, -15), p + CMatVector3(15, 20, 15));
}

int32_t CPlayer::GetStance() const {
  return m_soldier ? m_soldier->GetStance() : int32_t(Logic::BK::STANCE_UPRIGHT);
}

int32_t CPlayer::GetArmament() const {
  return m_soldier ? m_soldier->GetArmamentValue() : Logic::BK::CPlayer::kArmamentNone;
}

// Passes m_transform to everything that keeps a copy of it. Any change to m_transform must be
// followed by this call, or the body, the shadow and the feedback drift apart.
void CPlayer::SetTransform() {
  if (m_display) m_display->SetTransform(m_transform, true);
  if (m_shadow) m_shadow->SetTransform(m_transform, true);
  m_feedback.SetPosition(m_transform.translation, HeadHeight(GetStance(), m_bodyType));
}

bool CPlayer::IsFalling() const { return m_animation && m_animation->GetDeathRagdoll() != nullptr; }

void CPlayer::UpdateAnimation(float seconds, uint32_t frame) {
  // While the death ragdoll exists the body is led by physics, not by the rules, so the followed
  // transform has to be passed on each frame.
  if (m_animation && m_animation->GetDeathRagdoll()) {
    m_animation->FollowRagdoll(m_transform);
    SetTransform();
  } else if ((m_flags & kFlagDead) && !(m_flags & kFlagCallbacksRaised)) {
    // Once, after the body has been let go.
    m_flags |= kFlagCallbacksRaised;
    // The raised flag is already set, so a callback that leads back here does not repeat the
    // round. Callbacks must not destroy this player, because the function goes on using its
    // members.
    const bool skipFade = (m_flags & kFlagNoFade) != 0;
    for (const DeathCallback& callback : m_deathCallbacks)
      if (callback) callback(*this, skipFade);
  }
  if (!m_animation || !m_display) return;
  m_animation->Update(seconds, (m_flags & kFlagInFrustum) != 0, m_display->GetSkeletonPose(), m_transform,
                      m_shadow ? m_shadow->GetSkeletonPose() : nullptr, uint32_t(m_characterId), frame);
  // When an animation has run out, the next OnMove must see a changed locomotion, or it would not
  // start the walk again.
  if (!m_animation->GetPlayback().playing) m_locomotion = 0;
}

bool CPlayer::StandsInside(CPskMain& physics, const CMatVector3& position,
                           const std::vector<Visual::CGroup*>& groups) {
  // With no groups to be inside of, the ray cast is saved.
  if (groups.empty()) return false;
  // From a little above the feet, so that the floor itself is not missed.
  const CPskRaycastHit floor = physics.Raycast(position + CMatVector3(0.0f, 10.0f, 0.0f),
                                               CMatVector3(0.0f, -1.0f, 0.0f), kFloorGroups, 1000.0f, false);
  return CPlayerTargetContext::HitInGroups(floor, groups);
}

void CPlayer::SetSeeThrough(bool inside) {
  // Acts only on a change, which allows Update to call it every frame.
  if (inside == ((m_flags & kFlagSeeThrough) != 0)) return;
  m_flags = inside ? m_flags | kFlagSeeThrough : m_flags & ~kFlagSeeThrough;
  // Null switches the modifier off. That also happens without resources, although the flag is then
  // still set.
  const CMtlMaterialModifierParams* params =
      inside && m_resources ? &m_resources->GetOcclusionParams() : nullptr;
  if (m_display) m_display->SetMaterialOverride(params);
  if (m_weapon && m_weapon->GetMainMesh()) {
    m_weapon->GetMainMesh()->SetMaterialModifier(params);
    m_weapon->GetMainMesh()->UseMaterialModifier(params != nullptr);
  }
  if (m_attachment && m_attachment->GetMesh()) {
    m_attachment->GetMesh()->SetMaterialModifier(params);
    m_attachment->GetMesh()->UseMaterialModifier(params != nullptr);
  }
}

void CPlayer::UpdateWeapon(float seconds) {
  if (!m_weapon) return;
  const int32_t armament = GetArmament();
  // For armaments 0 and 1 the second hand leaves the weapon at once when a one-handed kind starts,
  // such as 16, but grips it again only when the start delay is over. Until then the last grip is
  // kept.
  if (armament == 0 || armament == 1) {
    const int kind = CurrentKind();
    if (!IsTwoHanded(kind))
      m_weapon->twoHanded = false;
    else if (m_animation && m_animation->GetStartDelay() <= 0.0f)
      m_weapon->twoHanded = true;
  }
  if (armament == Logic::BK::CPlayer::kArmamentNone) return;
  const bool inFrustum = (m_flags & kFlagInFrustum) != 0;
  // Skipped out of view, where the weapon would not be drawn; its effects still advance below, so
  // they do not freeze while unseen.
  if (inFrustum && m_display) m_weapon->AttachToHands(m_display->GetSkeletonPose(), &m_transform);
  m_weapon->UpdateEffects(seconds);
  if (m_attachment) {
    // Uses the muzzle transform that the weapon got just above, so the weapon must be attached
    // first.
    if (inFrustum) m_attachment->SetTransform(m_weapon->GetMuzzleTransform());
    m_attachment->UpdateEffects(seconds);
  }
}

// The frustum flag is settled first, because the animation, the weapon and the render lists depend
// on it. Game time drives the animation and effects, while frame time drives the auto-pause clock
// and part of the feedback.
void CPlayer::Update(float gameSeconds, float frameSeconds, const CDspViewFrustum* mainFrustum,
                     const CDspViewFrustum* reflectionFrustum, const SeeThroughTest& seeThrough,
                     uint32_t frame) {
  m_lastAutoPauseSeconds += frameSeconds;

  // Taken before the animation moves, so the visibility test uses the box of the pose last shown.
  const CMatBox box = GetWorldBox();
  // Being seen only in the reflection is enough to count as in view.
  const bool inFrustum = (mainFrustum && BoxInFrustum(box, *mainFrustum)) ||
                         (reflectionFrustum && BoxInFrustum(box, *reflectionFrustum));
  m_flags = inFrustum ? m_flags | kFlagInFrustum : m_flags & ~kFlagInFrustum;
  // Visibility on screen reaches the rules here: the range factor depends on whether the soldier
  // is in view.
  if (m_perception) m_perception->SetPerceptionRangeFactor(inFrustum ? kInFrustumRate : kOutOfViewRate);

  UpdateAnimation(gameSeconds, frame);
  // The head follows the rules' stance even before the animation reports it.
  m_feedback.SetPosition(m_transform.translation, HeadHeight(GetStance(), m_bodyType));

  bool nearWater = false;
  // Water within 25 units of the ground position lets the soldier appear in reflection passes.
  // Without a water scene the flag is always cleared.
  if (m_waterScene) {
    CMatSphere sphere;
    sphere.centre = m_transform.translation;
    sphere.radius = 25.0f;
    nearWater = m_waterScene->FindWaterAt(sphere, nullptr);
  }
  m_flags = nearWater ? m_flags | kFlagNearWater : m_flags & ~kFlagNearWater;

  // 250000 is 500 squared, so foot effects stop at 500 units from the camera, measured on the
  // ground without height: an offset of 300 and 400 is exactly 500 and already too far.
  const CMatVector3 d = m_camera - m_transform.translation;
  if (IsShown() && !(m_flags & kFlagDead) && m_footEffects && d.x * d.x + d.z * d.z < 250000.0f)
    m_footEffects->Update(gameSeconds, m_shadow ? m_shadow->GetWorldBox() : box, m_transform, m_heading,
                          m_velocity, (m_flags & kFlagSeeThrough) != 0);

  // Without a test the see-through state stays as it was.
  if (seeThrough) SetSeeThrough(seeThrough(m_transform.translation));

  m_statusEffectTime += gameSeconds;
  for (Visual::CEffect* e : m_statusEffects)
    if (e) e->Update(gameSeconds);

  UpdateWeapon(gameSeconds);

  bool aiming = false;
  float aimSeconds = 0.0f;
  // Aiming is read from the innermost running action, so it is found when nested in a larger one.
  // Without it the feedback is told so each frame, with a time of 0.
  if (m_soldier && m_soldier->GetAction())
    if (Logic::BK::CPlayerAction* leaf = m_soldier->GetAction()->GetCurrentLeaf())
      if (leaf->GetType() == Logic::BK::ACTION_AIM) {
        aiming = true;
        aimSeconds = leaf->GetElapsed();
      }
  m_feedback.SetAiming(aiming, aimSeconds);
  m_feedback.Update(gameSeconds, frameSeconds);
}

// Relies on the flags of the last Update. In a reflection pass a soldier away from water is left
// out.
void CPlayer::AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) {
  if (!(m_flags & kFlagInFrustum)) return;
  if (pass.reflection && !(m_flags & kFlagNearWater)) return;
  for (Visual::CEffect* e : m_statusEffects)
    if (e) e->AddToRenderList(list, pass.reflection, nullptr);
  // The status effects are added before this test because they play for soldiers who are hidden.
  if (!IsShown() || !m_display) return;
  const bool armed = GetArmament() != Logic::BK::CPlayer::kArmamentNone && m_weapon;
  if (!pass.reflection && armed) {
    m_weapon->AddEffectsToRenderList(list);
    if (m_attachment) m_attachment->AddEffectsToRenderList(list);
  }
  // The sample bones' world positions from the pose, in body space for the lighting.
  CAniSkeletonPose* pose = m_display->GetSkeletonPose();
  for (size_t i = 0; i < m_sampleBones.size(); ++i) {
    CMatMatrix43 bone;
    pose->GetLocalTransform(bone, uint32_t(m_sampleBones[i]));
    m_samplePositions[i] = bone.translation;
  }
  // The lighting is brought up to date before the display is added, since the list takes a pointer
  // to it.
  m_lighting.Update(m_samplePositions, m_transform, list, GetWorldBox(), m_characterId);
  list.AddNode(m_display.get(), &m_lighting);
  const bool seeThrough = (m_flags & kFlagSeeThrough) != 0;
  // A see-through soldier casts no shadow from this node, nor does the weapon below.
  if (m_shadow && !seeThrough && !pass.reflection) list.AddNode(m_shadow.get(), nullptr);
  if (!pass.reflection && armed && !seeThrough && m_weapon->GetShadowMesh())
    m_weapon->GetShadowMesh()->AddNodes(list, &m_lighting);
}

// Here the full body mesh is added instead of the shadow node, and without lighting. The pass is
// not examined, so nearness to water plays no part.
void CPlayer::AddShadowCasters(CScnList& list, const Game::CWorldViewPass&) {
  if ((m_flags & kFlagInFrustum) && IsShown() && m_display) list.AddNode(m_display.get(), nullptr);
}

}  // namespace Game::BK
