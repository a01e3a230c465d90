/*
 * Turns what happens in the rules' fight into things seen and heard: visual soldiers, vehicles and
 * items, dynamics, ground decals, music changes and the kill camera. CreateVisuals builds soldiers
 * and vehicles from the rules' level, while items come and go through the listener calls, and all
 * three sit in maps under the rules' ids. Listener calls look up the visual by that id and do
 * nothing when it is absent. Update then advances the maps once per call. At the end
 * PrepareForDeletion must detach the visuals from the rules before the maps are emptied.
 */
#include "game/game/tactical/CCombat.h"

// The rules call the listeners from inside their step: each call draws from the presentation's own
// sequence, so what a soldier shows never moves the fight.
#include "game/game/tactical/CPresentationRandom.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "engine/display/CCamTarget.h"
#include "engine/display/CDspLight.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CEntity.h"
#include "game/game/CLevel.h"
#include "game/game/ground/CManager.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CCombatItem.h"
#include "game/game/tactical/CCombatResources.h"
#include "game/game/tactical/CDynamics.h"
#include "game/game/tactical/CMusic.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPlayerFeedbackDisplay.h"
#include "game/game/tactical/CTacticalOptions.h"
#include "game/game/tactical/CVehicle.h"
#include "game/game/tactical/CVehicleTank.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatItemBulletImpact.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CCombatItemSmokePlume.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEntityActionRotMove.h"
#include "game/visual/CEntityHit.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CResource.h"
#include "game/visual/CStaticEntity.h"
#include "platform/win32/WinCrt.h"

namespace Game::BK {

namespace {

// Bullet impacts: surface to dynamics kind, first match wins.
constexpr int32_t kImpactTable[][2] = {
    {2, 0},   {3, 0},   {7, 2},   {26, 22}, {8, 3},   {5, 4},   {6, 20},  {10, 1},  {16, 6},  {14, 7},
    {15, 8},  {20, 5},  {9, 9},   {28, 10}, {21, 11}, {22, 12}, {25, 13}, {23, 14}, {19, 15}, {29, 16},
    {11, 17}, {4, 18},  {17, 19}, {24, 21}, {26, 22}, {30, 24}, {27, 23}, {31, 25}, {32, 26}, {33, 27},
    {34, 28}, {35, 29}, {36, 30}, {1, 0},   {41, 0},  {54, 3},  {53, 4},  {52, 20}, {40, 1},  {50, 8},
    {38, 32}, {37, 31}, {39, 24}, {49, 33}, {51, 17}, {44, 19}, {45, 26}, {46, 27}, {47, 28}, {48, 29},
    {58, 9},  {59, 10}, {60, 10}, {61, 4},  {62, 17}, {63, 13}, {64, 22}};
// Tested before the table is searched. The table has no row for 65 either, so such an impact
// spawns nothing.
constexpr int32_t kNoImpactSurface = 65;

CMatMatrix43 At(const CMatVector3& position) { return CMatMatrix43(CMatMatrix33(), position); }

// The turn about the vertical of a placement, from its forward axis, in degrees (-180, 180].
float HeadingDegrees(const CMatMatrix33& rotation) {
  // Row 2 is the forward axis. Forward along +Z gives 0, along +X (1, 0, 0) gives atan2(1, 0) = 90
  // degrees, along -X gives -90.
  const CMatVector3& forward = rotation.row[2];
  return std::atan2(forward.x, forward.z) * 57.29578f;
}

// Only the turn and the offset are carried over. The duration travels beside the motion to the
// action, and the openness is used for the ground blend alone.
Visual::CEntityMotion MotionOf(const Logic::BK::CDoorTransition& t) {
  Visual::CEntityMotion m;
  for (int i = 0; i < 3; ++i) m.rotation[i] = t.rotation[i];
  m.move[0] = t.offset.x;
  m.move[1] = t.offset.y;
  m.move[2] = t.offset.z;
  return m;
}

// The soldier's yaw as its rotation gives it.
float YawOf(const CPlayer& player) { return player.GetTransform().rotation.ToEulerAngles().y; }

// The player's soldiers of other squads than the one in hand show their squad's number; all others none.
int32_t SquadIcon(const CPlayerControlMouse* mouse, const Logic::BK::CPlayer* soldier) {
  // -1 means no icon. It also covers a missing mouse control or squad manager, so callers need no
  // test of their own.
  if (!mouse || !soldier || soldier->GetSide() != 0 || !mouse->GetSquadManager()) return -1;
  const Logic::BK::CPlayerSquad* squad = mouse->GetSquadManager()->FindSquadOfPlayer(soldier->GetId());
  return squad && squad != mouse->GetCurrentSquad() ? squad->index : -1;
}

// Gathers what the status icon depends on. Without rules, or without a world, the quest and AI
// facts that need them keep their defaults; side, flags and trades come from the soldier alone.
CCharacterStatusFacts StatusFacts(Logic::BK::CSystem* rules, const Logic::BK::CPlayer& soldier) {
  CCharacterStatusFacts facts;
  const Logic::BK::CWorldCharacter& character = soldier.GetCharacter();
  facts.side = soldier.GetSide();
  facts.flags = character.flags;
  facts.hasTrades = !character.GetDefinition().tradeItems.empty();
  if (rules) {
    // The quest is looked up by the character's name, not by the soldier's id.
    if (Logic::BK::CWorld* world = rules->GetWorld())
      if (const Logic::BK::SQuestState* quest = world->GetQuests().FindQuestForName(character.name)) {
        facts.hasQuest = true;
        facts.questState = quest->state;
        facts.questFlag = quest->met;
      }
    facts.hasActiveAIControl = rules->GetArmy().GetController().GetControl(soldier.GetId()) != nullptr;
  }
  return facts;
}

}  // namespace

// A plain search from the top: surface 7 gives kind 2, and a surface without a row gives -1, which
// callers must test before using it as a dynamics kind. A new row for a surface already listed
// further up has no effect.
int32_t CCombat::ImpactKind(int32_t surface) {
  for (const auto& row : kImpactTable)
    if (row[0] == surface) return row[1];
  return -1;
}

// The pointers are kept as given and may be null: the methods test them before use and leave out
// that part of the show.
CCombat::CCombat(CCombatResources* resources, Game::CLevel* level, CDynamics* dynamics,
                 CTacticalOptions* options, CAudio* audio)
    : m_resources(resources), m_level(level), m_options(options), m_audio(audio), m_dynamics(dynamics) {}

// Clear leaves the items alone, so they are emptied here, after the soldiers have let go of the
// rules.
CCombat::~CCombat() {
  Clear();
  m_items.clear();
}

// Empties soldiers and vehicles but not items. Every soldier is unregistered in a first pass,
// before any visual is destroyed.
void CCombat::Clear() {
  // The rules soldiers that remain keep their body points but lose their bodies and listener first.
  for (auto& [id, player] : m_players)
    if (player) player->Unregister();
  m_players.clear();
  m_vehicles.clear();
}

void CCombat::Spawn(uint32_t kind, const CMatVector3& at) {
  if (m_dynamics) m_dynamics->Spawn(kind, At(at));
}

// Puts a decal on the ground at a point, within a band of heights around it. Without a ground,
// resources or a template of that number nothing is drawn.
void CCombat::AddDecal(uint32_t decal, const CMatVector3& at, float angle, float below, float above,
                       bool skipFade, float timeOffset) {
  if (!m_ground || !m_resources) return;
  const CDynamicDecalTemplate* t = m_resources->GetDecalTemplate(decal);
  if (!t) return;
  // The band is relative on the way in and absolute on the way out: at.y = 100 with below 20 and
  // above 5 covers heights 80 to 105.
  m_ground->AddDecal(*t, at.x, at.z, angle, at.y - below, at.y + above, 1.0f, 0.0f, 0, skipFade, timeOffset);
}

// Makes the visual for a new rules item. An id that already has one is left as it is, so a
// repeated call does not restart its effect.
void CCombat::OnCombatItemAdded(Logic::BK::CCombatItem* item) {
  // A named local, so it stays in force until the method returns and covers everything called
  // below; an unnamed temporary would end on this line. The other listener calls open the same
  // way.
  const CPresentationRandom presentation;
  if (!item || !m_resources || m_items.count(item->GetId())) return;
  const auto& entry = m_resources->GetEntry(uint32_t(item->GetKind()));
  Visual::CEffectTemplate* tracer =
      item->GetKind() == Logic::BK::ITEMKIND_GRENADE ? m_resources->GetTracerTemplate() : nullptr;
  // An item with no mesh, effect or tracer gets no map entry, so later calls must expect the
  // lookup by id to fail.
  if (!entry.resource && !entry.effect && !tracer) return;
  CCombatItem* visual = AddItem(
      item->GetId(), std::make_unique<CCombatItem>(entry.resourceTemplate, item, entry.effectTemplate));
  if (tracer) visual->AttachTracer(tracer);
}

// The map takes ownership. An earlier item under the same id is destroyed, and the returned
// pointer holds only until the entry is erased or replaced.
CCombatItem* CCombat::AddItem(int32_t itemId, std::unique_ptr<CCombatItem> item) {
  CCombatItem* raw = item.get();
  m_items[itemId] = std::move(item);
  return raw;
}

void CCombat::OnCombatItemRemoved(Logic::BK::CCombatItem* item) {
  const CPresentationRandom presentation;
  if (item) m_items.erase(item->GetId());
}

// Shows a one-time event of an item. Most kinds only spawn dynamics at the item's position and
// need no visual in the map; the mine is the exception, as it switches the effect of its own
// visual.
void CCombat::OnCombatItemEvent(Logic::BK::CCombatItem* item) {
  const CPresentationRandom presentation;
  if (!item) return;
  const CMatVector3 position = item->GetPose().translation;
  switch (item->GetKind()) {
    case Logic::BK::ITEMKIND_BULLET_IMPACT: {
      const auto* impact = dynamic_cast<const Logic::BK::CCombatItemBulletImpact*>(item);
      // An item that is not of the impact class supplies its effect id as the surface instead.
      const int32_t surface = impact ? impact->GetSurfaceKind() : item->GetEffectId();
      if (surface == kNoImpactSurface) return;
      const int32_t kind = ImpactKind(surface);
      if (kind < 0) return;
      CMatVector3 normal = item->GetEffectVector().Normalized();
      // Straight up, the look-at frame would have no side: tilt it a little.
      if ((normal - CMatVector3(0.0f, 1.0f, 0.0f)).Length() < 0.0001f)
        normal = CMatVector3(0.01f, 1.0f, 0.01f).Normalized();
      CMatMatrix43 frame;
      frame.SetLookAt(position + normal, position, CMatVector3(0.0f, 1.0f, 0.0f));
      if (m_dynamics) m_dynamics->Spawn(uint32_t(kind), frame);
      return;
    }
    case Logic::BK::ITEMKIND_EMISSION: {
      static constexpr uint32_t kKinds[3] = {46, 47, 48};
      // The draw comes from the presentation's sequence, not the rules' own; the remainder picks
      // one of the three kinds.
      Spawn(kKinds[Game::BK::PresentationRand() % 3], position);
      return;
    }
    case Logic::BK::ITEMKIND_EMISSION_GAS: {
      static constexpr uint32_t kKinds[2] = {50, 51};
      Spawn(kKinds[Game::BK::PresentationRand() % 2], position);
      return;
    }
    case Logic::BK::ITEMKIND_SMOKE_PLUME: {
      const auto* plume = dynamic_cast<const Logic::BK::CCombatItemSmokePlume*>(item);
      // -1 stands for an item of another class and matches neither kind below, so nothing is
      // spawned. The explosion case does the same.
      const int32_t kind = plume ? plume->GetPlumeKind() : -1;
      if (kind == 0) Spawn(45, position);
      if (kind == 1) Spawn(49, position);
      return;
    }
    case Logic::BK::ITEMKIND_EXPLOSION: {
      const auto* blast = dynamic_cast<const Logic::BK::CCombatItemExplosion*>(item);
      const int32_t kind = blast ? blast->GetExplosionKind() : -1;
      if (kind == 0 || kind == 4) {
        Spawn(44, position);
        // Scales the draw to a full turn in radians, so that repeated explosions do not look
        // alike: 8192 gives about 1.571, a quarter turn.
        const float angle = float(Game::BK::PresentationRand()) / 32767.0f * 6.2831855f;
        AddDecal(kDecalExplosion, position, angle, 20.0f, 20.0f, false, 0.0f);
      } else if (kind == 1) {
        Spawn(40, position);
        // Starts at zero, so a side the sampling leaves unfilled counts as blocked and gets no
        // flare.
        float free[8] = {};
        item->SampleSurroundings(40.0f, free);
        CMatMatrix43 frame = At(position);
        // Each flare faces the side it was sampled on: the sampling turns from +Z towards +X, and with row
        // vectors a positive turn about Y takes +Z towards -X, so the frame turns by the negative angle
        // (a positive one would show every flare down the mirrored side).
        for (float d : free) {
          // The room on each side chooses the flare: 10 or less gives none, 15 gives kind 41, 30
          // gives 42, and 40 or more gives 43.
          if (d > 10.0f) {
            if (m_dynamics) m_dynamics->Spawn(d < 20.0f ? 41 : d < 40.0f ? 42 : 43, frame);
          }
          // Turns 45 degrees after every side, also after one without a flare; otherwise the frame
          // would fall out of step with the samples.
          frame.rotation = frame.rotation * CMatMatrix33::FromAxisRotation(1, -6.2831855f / 8.0f);
        }
      } else if (kind == 2) {
        Spawn(52, position);
      } else if (kind == 3) {
        // This kind is shown on the surface below the blast, not at the blast itself. With nothing
        // hit within 50 units downwards, nothing is spawned.
        const CPskRaycastHit hit = Logic::BK::CRaycast::TypedRaycast(
            Logic::BK::CRaycast::RAY_FIRE, -1, Logic::BK::CRaycast::kSenderNone, position,
            CMatVector3(0.0f, -1.0f, 0.0f), 50.0f);
        if (hit.m_hit) Spawn(53, hit.m_position);
      }
      return;
    }
    case Logic::BK::ITEMKIND_MINE: {
      auto it = m_items.find(item->GetId());
      const auto* mine = dynamic_cast<const Logic::BK::CCombatItemMine*>(item);
      // The effect belongs to the visual made in OnCombatItemAdded, so an event for a mine without
      // a visual or an effect is dropped.
      if (it == m_items.end() || !mine || !it->second->GetEffect()) return;
      if (mine->IsArmed())
        it->second->GetEffect()->Play(true);
      else
        it->second->GetEffect()->Stop();
      return;
    }
    default:
      return;
  }
}

// State 5 means the item is gone and removes its visual; any other state is passed on to the
// visual. The old state is not used.
void CCombat::OnCombatItemChanged(Logic::BK::CCombatItem* item, int32_t, int32_t state) {
  const CPresentationRandom presentation;
  if (!item) return;
  if (state == 5) return OnCombatItemRemoved(item);
  auto it = m_items.find(item->GetId());
  if (it != m_items.end()) it->second->ShowState(state);
}

namespace {

// Returns a reference, so the empty list must be static to outlive the call. The index is used
// unchecked and must be one of the layout's lists.
const std::vector<uint32_t>& IdList(const Logic::BK::CCombatItem& item, int index) {
  static const std::vector<uint32_t> kNone;
  const Logic::CObject* layout = item.GetLayout();
  return layout ? layout->m_idLists[index] : kNone;
}

// A door's move that changes nothing takes place at once: no action, no blend.
bool IsImmediate(const Logic::BK::CDoorTransition& t) {
  return Visual::CEntityActionRotMove::IsNull(MotionOf(t), t.duration);
}

}  // namespace

const std::vector<uint32_t>& CCombat::EntityIds(const Logic::BK::CCombatItem& item) {
  return IdList(item, kEntityList);
}

const std::vector<uint32_t>& CCombat::GroundLayerIds(const Logic::BK::CCombatItem& item) {
  return IdList(item, kGroundLayerList);
}

// Null without a level, for an unknown id, or for an entity with no visual; callers must test for
// it.
Visual::CStaticEntity* CCombat::FindVisualEntity(uint32_t id) const {
  Game::CEntity* entity = m_level ? m_level->FindEntity(id) : nullptr;
  return entity ? entity->GetVisualEntity() : nullptr;
}

// Shows a change of state on the item's level entities, then on the ground layers. Doors move and
// blend; other items are hit with the part that belongs to the new state, and their layers stay as
// they are.
void CCombat::OnCombatItemStateEvent(Logic::BK::CCombatItem* item, int32_t oldState, int32_t newState) {
  const CPresentationRandom presentation;
  if (!item) return;
  const bool door = item->GetKind() == Logic::BK::ITEMKIND_DOOR;
  const std::vector<uint32_t>& entities = EntityIds(*item);
  for (uint32_t id : entities) {
    Logic::BK::CDoorTransition t;
    // Asked for each entity separately, as the parts of one door may move differently.
    item->GetTransition(t, oldState, newState, int32_t(id));
    Visual::CStaticEntity* visual = FindVisualEntity(id);
    if (!visual) continue;
    if (!door) {
      visual->Hit(Visual::CEntityHit{CCombatItem::StatePart(newState)});
      // A broken item no longer stands in the items' group.
      if (Visual::CPhysic* physic = visual->GetPhysic(); physic && physic->GetCollisionGroup() == kItemGroup)
        physic->SetCollisionGroup(0);
    } else if (!IsImmediate(t)) {
      // The move is queued and plays out in the entity's updates, which SettleDoors can run ahead.
      visual->PushAction(new Visual::CEntityActionRotMove(MotionOf(t), t.duration));
    }
  }
  if (!m_ground) return;
  // All layers follow the transition of the first entity; 0 is passed when the item has none.
  const int32_t first = entities.empty() ? 0 : int32_t(entities.front());
  for (uint32_t layer : GroundLayerIds(*item)) {
    Logic::BK::CDoorTransition t;
    item->GetTransition(t, oldState, newState, first);
    if (!door || IsImmediate(t)) continue;
    // Never quite the whole way: the layer under an open door keeps a trace of the other.
    Game::Ground::CBlendRequest blend;
    blend.target = std::clamp(t.targetOpenness, 0.0f, 0.97f);
    // The same duration as the door's move, so that the ground changes while the door swings.
    blend.duration = t.duration;
    blend.value = 1;
    m_ground->StartBlend(layer, blend);
  }
}

// Runs queued door moves to their end without waiting for frames, advancing the rules' door by the
// same time as the visual. maxSteps limits each entity, not the whole call, while the result
// counts the steps of all: two entities needing 10 steps each return 20.
int CCombat::SettleDoors(const Logic::BK::CCombat& level, float seconds, int maxSteps) {
  std::vector<Logic::BK::CCombatItem*> doors;
  level.GetDoors(doors);
  int steps = 0;
  for (Logic::BK::CCombatItem* door : doors) {
    if (!door) continue;
    for (uint32_t id : EntityIds(*door)) {
      Visual::CStaticEntity* visual = FindVisualEntity(id);
      for (int step = 0; visual && step < maxSteps && visual->GetActionCount() > 0; ++step, ++steps) {
        visual->Update(seconds);
        door->Update(seconds);
      }
    }
  }
  return steps;
}

// Ties the level entities to a newly created item and reports their headings back to the rules.
// The list of angles runs parallel to the entity ids, one entry for each.
void CCombat::OnCombatItemCreated(Logic::BK::CCombatItem* item) {
  const CPresentationRandom presentation;
  if (!item) return;
  std::vector<float> angles;
  for (uint32_t id : EntityIds(*item)) {
    Visual::CStaticEntity* visual = FindVisualEntity(id);
    // A missing part keeps its place in the list, closed.
    if (!visual) {
      angles.push_back(0.0f);
      continue;
    }
    // It moves with the item now: a shadow baked where it stood would stay behind.
    visual->BuildShadowVolumes(false, 0, CDspLight(2), 0.0f, 0.0f);
    if (Visual::CPhysic* physic = visual->GetPhysic()) {
      // Marks the body with the item's id. The group set next is taken away again by
      // OnCombatItemStateEvent when an item other than a door changes state.
      physic->SetOwnerId(item->GetId());
      physic->SetCollisionGroup(kItemGroup);
    }
    angles.push_back(HeadingDegrees(visual->GetTransform().rotation));
  }
  item->UpdateFromBodies(angles);
}

// Lays the wound decal first, which needs only a visible victim; the kill camera also needs an
// attacker and the options.
void CCombat::OnKill(Logic::BK::CPlayer* attacker, Logic::BK::CPlayer* victim, int32_t value) {
  const CPresentationRandom presentation;
  if (!victim) return;
  if (CPlayer* visual = FindPlayer(victim->GetId()); visual && visual->IsShown())
    AddDecal(kDecalWound,
             CMatVector3(visual->GetWorldBox().GetCenter().x, visual->GetPosition().y,
                         visual->GetWorldBox().GetCenter().z),
             YawOf(*visual), 20.0f, 20.0f, false, 0.0f);
  if (attacker == nullptr || m_options == nullptr) return;
  // The plain test comes first, so the six rays of the next one are cast only for a kill that
  // qualifies.
  if (!IsKillCamKill(*victim, value != 0, m_options->IsKillCamOn())) return;
  if (KillIsInTheOpen(attacker->GetPosition(), victim->GetPosition()))
    m_options->StartKillCam(victim->GetPosition(), attacker->GetPosition());
}

bool CCombat::IsKillCamKill(const Logic::BK::CPlayer& victim, bool flaggedHit, bool killCamOn) {
  // Side 2 counts from level 6 upwards. Side 0 needs both the option and a flagged hit, and no
  // other side starts the camera.
  const int32_t side = victim.GetSide();
  // A seasoned enemy is always worth watching, whether or not the player wants the camera.
  if (side == 2 && victim.GetCharacter().experience.level > 5) return true;
  return killCamOn && side == 0 && flaggedHit;
}

// Judges by majority whether the path from shooter to victim is clear: six parallel rays, at three
// sideways offsets and two heights.
bool CCombat::KillIsInTheOpen(const CMatVector3& shooter, const CMatVector3& victim) {
  const CMatVector3 d = victim - shooter;
  const float dist = d.Length();
  // Shooter and victim at one point give no direction to look along.
  if (!(dist >= 1e-6f) || !std::isfinite(dist)) return false;
  const CMatVector3 dir = d * (1.0f / dist);
  // The rays start up to 15 units along the path and end 1 unit past the victim's distance. At
  // distance 100 they start at 15 and run 86; at distance 8 they start level with the victim and
  // run 1.
  const float h = dist < 15.0f ? dist : 15.0f;
  const CMatVector3 side = CMatVector3::Cross(CMatVector3(0.0f, 1.0f, 0.0f), dir);
  int free = 0;
  int blocked = 0;
  for (float s : {-3.0f, 0.0f, 3.0f}) {
    for (float y : {15.0f, 20.0f}) {
      const CMatVector3 from = shooter + dir * h + CMatVector3(0.0f, y, 0.0f) + side * s;
      const CPskRaycastHit hit = Logic::BK::CRaycast::TypedRaycast(
          Logic::BK::CRaycast::RAY_FIRE, -1, Logic::BK::CRaycast::kSenderNone, from, dir, dist - h + 1.0f);
      ++(hit.m_hit ? blocked : free);
    }
  }
  // A tie counts as open: three free and three blocked rays still allow the camera.
  return free >= blocked;
}

// Called through the death callback that CreateVisuals sets. The decal lies under the centre of
// the body's box but at the height of the soldier's position; a hidden soldier leaves none.
void CCombat::AddDeathDecal(CPlayer& player, bool skipFade) {
  if (!player.IsShown()) return;
  const CMatVector3 centre = player.GetWorldBox().GetCenter();
  // A body that settles without a fade lies there already: its decal starts 10 s in.
  AddDecal(kDecalDeath, CMatVector3(centre.x, player.GetPosition().y, centre.z), YawOf(player), 20.0f, 5.0f,
           skipFade, skipFade ? 10.0f : 0.0f);
}

// Unlike Clear, which unregisters from a rules soldier that still exists, this cuts the visual
// loose before it is destroyed.
void CCombat::OnPlayerRemoved(int32_t playerId) {
  const CPresentationRandom presentation;
  auto it = m_players.find(playerId);
  if (it == m_players.end()) return;
  // The rules soldier is gone already: nothing of it may be touched.
  if (it->second) it->second->ForgetSoldier();
  m_players.erase(it);
}

void CCombat::OnCombatStarted() {
  const CPresentationRandom presentation;
  // The playlist follows from the current music variant: variant 1 gives list 3 here and list 6
  // when combat ends. The event is recorded even without audio.
  if (m_audio) m_audio->GetMusic().SetPlaylist(m_audio->GetMusicVariant() + 2);
  m_combatEvents.push_back(kEventCombatStarted);
}

void CCombat::OnCombatEnded() {
  const CPresentationRandom presentation;
  if (m_audio) m_audio->GetMusic().SetPlaylist(m_audio->GetMusicVariant() + 5);
  m_combatEvents.push_back(kEventCombatEnded);
}

// Decides how a soldier is first shown. Sides 0 and 1 get mode 0; any other gets the kind from the
// human side's knowledge if that record is younger than 10 seconds, and otherwise 2.
int32_t CCombat::CreationMode(const Logic::BK::CCombat& level, const Logic::BK::CPlayer& soldier) {
  const int32_t side = soldier.GetSide();
  if (side == 0 || side == 1) return 0;
  // The cast is needed only because the getter is not const; the record is just read here.
  auto& knowledge = const_cast<Logic::BK::CCombat&>(level).GetHumanKnowledge();
  const Logic::BK::CKnowledgePlayer* record = knowledge.FindPlayer(soldier.GetId());
  if (record && record->age < 10.0f) return record->kind;
  return 2;
}

// Must run while the visuals still exist. With a live level the listener goes first, then Clear
// unregisters the soldiers; with a null level the links to the rules are dropped first, so Clear
// does not reach for soldiers that are gone.
void CCombat::PrepareForDeletion(Logic::BK::CSystemLevelInstance* level) {
  if (level != nullptr)
    level->GetCombat().RemoveListener(this);
  else
    ForgetRules();  // the rules' level went first: its soldiers are gone
  Clear();
}

// Builds one visual for each rules soldier and vehicle, stored under the rules' id. Null entries
// are skipped.
void CCombat::CreateVisuals(Logic::BK::CCombat& level, const CPlayerCreation& creation,
                            Visual::CTemplateManager* templates) {
  for (const auto& [id, soldier] : level.GetPlayers()) {
    if (!soldier) continue;
    // A fresh copy for each soldier, so that the fields set below do not carry over to the next
    // one or change the caller's settings.
    CPlayerCreation c = creation;
    c.soldier = soldier;
    c.perception = nullptr;
    c.creationMode = CreationMode(level, *soldier);
    CPlayer* visual = AddPlayer(soldier->GetId(), std::make_unique<CPlayer>(c));
    // Registered only once the map owns the visual, so that Clear and OnPlayerRemoved can find it
    // from then on.
    visual->Register();
    // The callback keeps a pointer to this object, which owns the visual in its map.
    visual->AddDeathCallback([this](CPlayer& player, bool skipFade) { AddDeathDecal(player, skipFade); });
  }
  for (const auto& [id, vehicle] : level.GetVehicles()) {
    if (!vehicle) continue;
    // Only a tank is given the dynamics.
    if (vehicle->GetKind() == Logic::BK::VEHICLE_TANK)
      AddVehicle(id, std::make_unique<CVehicleTank>(vehicle, templates, m_dynamics));
    else
      AddVehicle(id, std::make_unique<CVehicle>(vehicle, templates));
  }
}

// Runs after CreateVisuals, as it works on the maps filled there: it starts the default part of
// the status effects and puts the vehicles in place.
void CCombat::FinishSetUp() {
  for (auto& [id, player] : m_players)
    for (int i = 0; i < CPlayer::kStatusEffects; ++i)
      if (Visual::CEffect* e = player->GetStatusEffect(i)) e->ActivatePart("default");
  for (auto& [id, vehicle] : m_vehicles) vehicle->Place();
}

// Advances items, then soldiers, then vehicles. All of them take the scaled time; only the
// soldiers also get the unscaled frame time.
void CCombat::Update(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules, float scaledSeconds,
                     float frameSeconds, const CDspViewFrustum* mainFrustum,
                     const CDspViewFrustum* reflectionFrustum, uint32_t frame, const CMatVector3& camera,
                     const CPlayer::SeeThroughTest& seeThroughTest) {
  // A test given by the caller wins. Otherwise the mouse control answers, and with neither the
  // test stays empty.
  CPlayer::SeeThroughTest seeThrough = seeThroughTest;
  if (!seeThrough && mouse)
    seeThrough = [mouse](const CMatVector3& at) { return mouse->IsInsideSeeThrough(at); };
  for (auto& [id, item] : m_items) item->Update(scaledSeconds, mainFrustum, reflectionFrustum);
  for (auto& [id, player] : m_players) {
    if (const Logic::BK::CPlayer* soldier = player->GetLogicPlayer()) {
      const int32_t side = soldier->GetSide();
      // Worked out anew on each update, so a change of quest or AI control shows at once. Sides
      // other than 1 and 5 get icon 0.
      player->GetFeedback().SetStatusIcon(
          side == 1 || side == 5 ? GetCharacterStatusIcon(StatusFacts(rules, *soldier)) : 0);
    }
    player->GetFeedback().SetWorldMapIcon(SquadIcon(mouse, player->GetLogicPlayer()));
    // The icons and the camera position are set before the soldier's own update, so that it works
    // with this frame's values.
    player->SetCameraPosition(camera);
    player->Update(scaledSeconds, frameSeconds, mainFrustum, reflectionFrustum, seeThrough, frame);
  }
  for (auto& [id, vehicle] : m_vehicles) vehicle->Update(scaledSeconds);
}

// Takes only the position from the main camera and passes no frustums on. The second camera is not
// used, and without a main camera the position keeps its default.
void CCombat::Update(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules, float scaledSeconds,
                     float frameSeconds, const CCamBase* mainCamera, const CCamBase*, uint32_t frame) {
  CMatVector3 camera;
  if (mainCamera) {
    CMatMatrix43 transform;
    mainCamera->GetCameraTransform(transform);
    camera = transform.translation;
  }
  Update(mouse, rules, scaledSeconds, frameSeconds, static_cast<const CDspViewFrustum*>(nullptr), nullptr,
         frame, camera);
}

// Appends to the list without emptying it. The maps keep ownership, so the pointers hold only
// until an entry is removed or replaced.
void CCombat::CollectItems(std::vector<Game::CWorldViewItem*>& items) {
  for (auto& [id, player] : m_players) items.push_back(player.get());
  for (auto& [id, vehicle] : m_vehicles) items.push_back(vehicle.get());
  for (auto& [id, item] : m_items) items.push_back(item.get());
}

// Works like AddItem: the map owns the soldier, and an earlier one under the same id is destroyed.
CPlayer* CCombat::AddPlayer(int32_t characterId, std::unique_ptr<CPlayer> player) {
  CPlayer* raw = player.get();
  m_players[characterId] = std::move(player);
  return raw;
}

CPlayer* CCombat::FindPlayer(int32_t characterId) const {
  auto it = m_players.find(characterId);
  return it == m_players.end() ? nullptr : it->second.get();
}

CVehicle* CCombat::AddVehicle(int32_t vehicleId, std::unique_ptr<CVehicle> vehicle) {
  CVehicle* raw = vehicle.get();
  m_vehicles[vehicleId] = std::move(vehicle);
  return raw;
}

}  // namespace Game::BK
