/*
 * Draws what soldiers can see as translucent cones and flat fans. PostRequests culls soldiers
 * against the frustum and sends a cone request to m_workerA and a fan request to m_workerB.
 * Collect turns finished requests into meshes grouped in batches, and Render draws these in the
 * overlay pass, asking IsConeShown anew for each entry. m_requested remembers who was posted, so
 * dropping a soldier's results must go with erasing the id there, or the soldier is not posted
 * again.
 */
#include "game/game/tactical/CSightCones.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatSphere.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPlayerTargetContext.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Game::BK {

namespace {

constexpr float kConeDegrees = 0.017453292f;
constexpr float kConePi = 3.14159265f;
// One offset per surface kind, handed to BuildSightRays by position: kinds 0 and 9 get a negative
// offset, the others none. Reordering the kinds means reordering this list.
const float kConeOffsets[Visual::CSightRays::kSurfaceKinds] = {-0.75f, 0, 0, 0, 0, 0, 0, 0, 0, -1.5f, 0};
const CMatVector3 kConeNeutralGrey(0.5f, 0.5f, 0.5f);

bool IsConeOutOfAction(const Logic::BK::CPlayer& p) {
  return !p.IsActive() ||
         (p.GetCharacter().flags & (Logic::BK::CHARFLAG_DYING | Logic::BK::CHARFLAG_DEAD)) != 0;
}

CMatBox ConeBoxOf(const Visual::CSightBox& box) { return CMatBox(box.low, box.high); }

}  // namespace

// The finders look the level up on each call instead of keeping a pointer, so a level change is
// followed by itself. The rules object is kept by pointer and must outlive this one; null rules
// mean no cones are shown.
CSightCones::CSightCones(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules) : m_mouse(mouse) {
  m_combat = [rules]() -> Logic::BK::CCombat* {
    Logic::BK::CSystemLevelInstance* level = rules ? rules->GetLevelInstance() : nullptr;
    return level ? &level->GetCombat() : nullptr;
  };
  m_controls = [rules](int32_t id) -> Logic::BK::CPlayerControl* {
    return rules ? rules->GetArmy().FindControl(id) : nullptr;
  };
  Init();
}

CSightCones::CSightCones(CPlayerControlMouse* mouse, CombatFinder combat, ControlFinder controls)
    : m_mouse(mouse), m_combat(std::move(combat)), m_controls(std::move(controls)) {
  Init();
}

void CSightCones::Init() {
  m_workerB = std::make_unique<CSightConesWorker>();
  m_workerA = std::make_unique<CSightConesWorker>();
  m_volumes = std::make_unique<CScnShadowVolumeRenderer>();
  const float colour[3] = {1, 1, 1};
  // Indexed relation * 2 + highlighted, so odd ones are the highlighted variants. White and these
  // alphas are placeholders: RefreshMaterials sets the colours at once, and Render sets the alpha
  // before each draw.
  for (int i = 0; i < 6; ++i)
    m_fanMaterials[size_t(i)] = std::make_unique<CDspMonoColorMaterial>(colour, i % 2 ? 0.35f : 0.25f);
  RefreshMaterials();
  m_display = CDspMain::Get();
  if (m_display) m_display->AddDeviceReleaseListener(this);
}

CSightCones::~CSightCones() {
  // The remembered display is compared with the current one before it is used, since it may have
  // been replaced or destroyed in the meantime.
  if (m_display && m_display == CDspMain::Get()) m_display->RemoveDeviceReleaseListener(this);
  // The threads stop before Clear frees what they might still be working on.
  Stop();
  Clear();
}

void CSightCones::Stop() {
  // Both threads end before anything they read goes; what they leave is discarded.
  if (m_workerB) m_workerB->Stop();
  if (m_workerA) m_workerA->Stop();
}

Logic::BK::CCombat* CSightCones::Combat() const { return m_combat ? m_combat() : nullptr; }

// Adds nothing: the volumes and fans are drawn directly in Render.
void CSightCones::AddToRenderList(CScnList&, const Game::CWorldViewPass&) {}

// A pass without a view draws nothing. Without a context the time is 0, which holds the pulse at
// its middle, 0.5.
void CSightCones::Render(const Game::CWorldViewPass& pass) {
  if (pass.view) Render(*pass.view, pass.context, pass.context ? pass.context->GetAnimationTime() : 0.0f);
}

// m_colors holds two pairs, plain then highlighted: 0 and 1 for relation 0, 2 and 3 for relation
// 2. Relation 1 is grey in both variants. The materials must exist already, so Init creates them
// first.
void CSightCones::RefreshMaterials() {
  for (int r = 0; r < 3; ++r) {
    for (int h = 0; h < 2; ++h) {
      const CMatVector3& c = r == 0 ? m_colors[h] : r == 1 ? kConeNeutralGrey : m_colors[2 + h];
      const float rgb[3] = {c.x, c.y, c.z};
      m_fanMaterials[size_t(r * 2 + h)]->SetColor(rgb);
    }
  }
}

void CSightCones::SetColor(const CMatVector3& color, int index) {
  if (index < 0 || index >= kColorCount) return;
  m_colors[index] = color;
  RefreshMaterials();
}

// Takes x from bits 16 to 23, y from 8 to 15 and z from 0 to 7, ignoring the top byte. Each
// channel is doubled and capped: 0x40 gives 128/255, about 0.5, and 0x80 or more gives 1.
void CSightCones::SetColor(uint32_t packed, int index) {
  const auto channel = [packed](int shift) {
    return float(std::min(((packed >> shift) & 0xFFu) * 2u, 255u)) / 255.0f;
  };
  SetColor(CMatVector3(channel(16), channel(8), channel(0)), index);
}

// Within 0..31 a type is busy unless listed here; outside that range it is not. So 7 is busy,
// while 21, 32 and -1 are not.
bool CSightCones::IsBusyCommandType(int32_t type) {
  switch (type) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 21:
    case 25:
    case 28:
    case 30:
    case 31:
      return false;
    default:
      return type >= 0 && type <= 31;
  }
}

bool CSightCones::HasBusyCommand(const Logic::BK::CPlayerControl& control) {
  for (const Logic::BK::CPlayerCommand& c : control.GetQueue())
    if (IsBusyCommandType(c.type)) return true;
  return false;
}

bool CSightCones::IsConeShown(Logic::BK::CPlayer* soldier) const {
  return soldier != nullptr && IsConeShown(soldier->GetId());
}

// Side 0 shows a cone while guarding: flag set, no action other than guard, and no busy command
// anywhere in the queue. Side 5 shows none. Other sides, side 1 included, show one at alert level
// 1 exactly. Render asks this per entry, so a cone vanishes without its mesh being dropped.
bool CSightCones::IsConeShown(int32_t characterId) const {
  Logic::BK::CCombat* combat = Combat();
  if (!combat) return false;
  Logic::BK::CPlayer* p = combat->FindPlayer(characterId);
  if (!p || IsConeOutOfAction(*p)) return false;
  const int32_t side = p->GetSide();
  if (side == 0) {
    if (!p->GetGuardFlag()) return false;
    const Logic::BK::CPlayerAction* action = p->GetAction();
    if (action && action->GetType() != Logic::BK::ACTION_NONE && action->GetType() != Logic::BK::ACTION_GUARD)
      return false;
    // Without a control the queue cannot be checked, and the cone stays hidden.
    Logic::BK::CPlayerControl* control = m_controls ? m_controls(characterId) : nullptr;
    return control != nullptr && !HasBusyCommand(*control);
  }
  if (side == 5) return false;
  return p->GetAlertLevel() == 1;
}

// Posts each soldier once until Clear or DiscardLockedRequests forgets the id. One culled here is
// not marked, so a later call tries again. An empty frustum skips the culling.
void CSightCones::PostRequests(const std::map<int32_t, Logic::BK::CPlayer*>& soldiers,
                               std::span<const CMatFrustumPlane> frustum) {
  for (const auto& [id, soldier] : soldiers) {
    if (!soldier || m_requested.count(soldier->GetId())) continue;
    Logic::BK::CPerceptionParameters view;
    soldier->GetPerceptionParameters(view, false);
    const float distance = view.viewDistance;
    if (!frustum.empty()) {
      // The cheap test comes first: a sphere of the view distance about the eye, where 2 counts as
      // outside.
      if (ClassifySpherePlanes(CMatSphere(distance, view.eyePosition), frustum) == 2) continue;
      // The box around the view sector, along the facing.
      const CMatVector3 facing = view.viewDirection;
      const CMatVector3 side = Cross(facing, CMatVector3(0, 1, 0)).Normalized();
      const CMatVector3 third = Cross(facing, side).Normalized();
      const CMatVector3 centre = view.eyePosition + facing * (distance * 0.5f);
      const CMatVector3 axes[3] = {facing * (distance * 0.5f), side * (distance * 0.5f),
                                   third * (distance * 0.5f)};
      bool outside = false;
      // The box is outside when its centre lies further behind one plane than the box reaches
      // along that plane's normal: a signed distance of -6 with a reach of 5 leaves -1, so the
      // soldier is skipped.
      for (const CMatFrustumPlane& f : frustum) {
        float reach = 0;
        for (const CMatVector3& a : axes) reach += std::fabs(f.plane.normal.Dot(a));
        if (f.plane.normal.Dot(centre) + f.plane.d + reach < 0) outside = true;
      }
      if (outside) continue;
    }
    m_requested.insert(soldier->GetId());
    PostRequest(*soldier, *m_workerA, true, false);
    PostRequest(*soldier, *m_workerB, false, true);
  }
}

// Fills one request and creates its buffers before handing it to the worker. If a buffer cannot be
// created, the request is discarded and nothing is posted.
void CSightCones::PostRequest(Logic::BK::CPlayer& soldier, CSightConesWorker& worker, bool cone, bool fan) {
  Logic::BK::CPerceptionParameters view;
  soldier.GetPerceptionParameters(view, false);
  CSightConeRequest r;
  r.characterId = soldier.GetId();
  r.eye = view.eyePosition;
  r.viewDistance = view.viewDistance;
  r.facing = view.viewDirection;
  r.halfAngle = view.halfViewAngle * kConeDegrees;
  r.squash = 0.75f;
  r.relation = RelationOfSide(soldier.GetSide());
  r.wantsFan = fan;
  if (cone) {
    // The part of world up that is perpendicular to the facing. A facing of (0, 0, 1) gives (0, 1,
    // 0); a tilted facing gives a shorter vector.
    const CMatVector3 up = Cross(Cross(r.facing, CMatVector3(0, 1, 0)), r.facing);
    // The request owns this raw pointer until CollectWorker moves it into an entry and clears it.
    r.cone = new Visual::CSightCone(
        BuildSightRays(r.eye, r.facing, up, r.halfAngle, r.squash, r.viewDistance, kConeOffsets),
        CSightConeRequest::kConeRays, CSightConeRequest::kConeRings);
    if (!r.coneBuffers.Create(r.cone->GetVertexCount(), r.cone->GetIndexCount())) {
      r.Discard();
      return;
    }
  }
  // Room for one shared corner plus a vertex per ray, and a triangle between neighbouring rays: 5
  // rays would need 6 vertices and 4 triangles, hence 12 indices.
  if (fan && !r.fan.Create(CSightConeRequest::kFanRays + 1, 3 * CSightConeRequest::kFanRays - 3)) {
    r.Discard();
    return;
  }
  worker.Post(r);
}

// Takes the time since the last call in seconds. Each worker adds at most one batch per call, and
// cone and fan of one soldier may land in different batches.
void CSightCones::Collect(float seconds) {
  for (CSightConesWorker* worker : {m_workerB.get(), m_workerA.get()}) {
    // The cones of one pause appear together: only once the worker has nothing left to do.
    if (!worker->IsPendingEmpty()) continue;
    auto batch = std::make_unique<CSightConeBatch>();
    CollectWorker(*worker, *batch);
    if (!batch->entries.empty()) m_batches.push_back(std::move(batch));
  }
  for (auto& batch : m_batches) batch->timer -= seconds;
  // Opacity belongs to the batch, so batches whose timer has run out are folded into the first,
  // while those still counting stay separate. This keeps the list short over a long pause.
  if (m_batches.size() >= 2 && m_batches.front()->timer <= 0.0f) {
    CSightConeBatch& first = *m_batches.front();
    for (size_t i = 1; i < m_batches.size();) {
      if (m_batches[i]->timer <= 0.0f) {
        for (auto& e : m_batches[i]->entries) first.entries.push_back(std::move(e));
        // The next batch slides into position i, so i is not advanced here.
        m_batches.erase(m_batches.begin() + std::ptrdiff_t(i));
      } else {
        ++i;
      }
    }
  }
}

void CSightCones::CollectWorker(CSightConesWorker& worker, CSightConeBatch& batch) {
  std::vector<CSightConeRequest> done;
  worker.TakeFinished(done);
  for (CSightConeRequest& r : done) {
    auto entry = std::make_unique<CSightConeEntry>();
    entry->sphereCentre = r.eye;
    entry->sphereRadius = r.viewDistance;
    entry->relation = r.relation;
    entry->characterId = r.characterId;
    // The bounds are read through vertexData, so this must happen before Unlock. They span the eye
    // and three vertices: with 33 vertices, numbers 1, 16 and 32.
    if (r.fan.IsLocked()) {
      const float* v = r.fan.vertexData;
      Visual::CSightBox box;
      box.Start(r.eye);
      for (uint32_t i : {1u, r.fan.vertexCount / 2, r.fan.vertexCount - 1})
        box.Grow(CMatVector3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]));
      const uint32_t indexCount = r.fan.indexCount, vertexCount = r.fan.vertexCount;
      r.fan.Unlock();
      entry->fanMesh = std::make_unique<CDspStaticMesh>(int(indexCount), ConeBoxOf(box), r.fan.indices,
                                                        r.fan.vertices, int(vertexCount), true);
      // The mesh has these buffers now; the pointers are cleared so that Discard below does not
      // find them.
      r.fan.indices = nullptr;
      r.fan.vertices = nullptr;
    }
    if (r.cone && r.coneBuffers.IsLocked()) {
      const uint32_t indexCount = r.coneBuffers.indexCount, vertexCount = r.coneBuffers.vertexCount;
      r.coneBuffers.Unlock();
      entry->coneBox = r.coneBox;
      entry->coneMesh =
          std::make_unique<CDspStaticMesh>(int(indexCount), ConeBoxOf(r.coneBox), r.coneBuffers.indices,
                                           r.coneBuffers.vertices, int(vertexCount), true);
      r.coneBuffers.indices = nullptr;
      r.coneBuffers.vertices = nullptr;
      // The cone's geometry is kept beside its mesh because Render tests the camera against it.
      entry->cone = r.cone;
      r.cone = nullptr;
    }
    r.Discard();
    batch.entries.push_back(std::move(entry));
  }
}

// Does not wait for a request in hand: callers that need the workers idle stop them or call
// DiscardAllRequests first. Forgetting the ids lets the soldiers be posted afresh.
void CSightCones::Clear() {
  for (CSightConesWorker* worker : {m_workerB.get(), m_workerA.get()})
    if (worker) worker->DiscardRequests();
  m_batches.clear();
  m_requested.clear();
}

void CSightCones::DiscardAllRequests(std::vector<int32_t>* ids) {
  // Pending ones first, so that no worker takes another while the one in hand is awaited.
  for (CSightConesWorker* worker : {m_workerB.get(), m_workerA.get()})
    if (worker) worker->DiscardRequests(ids);
  for (CSightConesWorker* worker : {m_workerB.get(), m_workerA.get()})
    if (worker) worker->WaitIdle();
  // The second sweep catches what a worker finished during the wait. With ids given, a soldier may
  // be listed twice, once for the cone and once for the fan.
  for (CSightConesWorker* worker : {m_workerB.get(), m_workerA.get()})
    if (worker) worker->DiscardRequests(ids);
}

void CSightCones::DiscardForUnload() {
  DiscardAllRequests(nullptr);
  Clear();
}

void CSightCones::DiscardLockedRequests() {
  std::vector<int32_t> lost;
  DiscardAllRequests(&lost);
  if (lost.empty()) return;
  const std::set<int32_t> ids(lost.begin(), lost.end());
  // A soldier's cone and fan come back together, so what one of them already showed goes as well.
  for (auto& batch : m_batches)
    std::erase_if(batch->entries,
                  [&](const std::unique_ptr<CSightConeEntry>& e) { return ids.count(e->characterId) > 0; });
  std::erase_if(m_batches, [](const std::unique_ptr<CSightConeBatch>& b) { return b->entries.empty(); });
  // Lets the next PostRequests ask for both shapes again.
  for (int32_t id : ids) m_requested.erase(id);
}

void CSightCones::Render(CDspView& view, const CDspContext* context, float time) {
  if (view.GetPass() != int(kOverlayPass)) return;
  // Swings between 0 and 1 with a period of two seconds: 1 at 0.5 s, 0 at 1.5 s.
  const float pulse = (std::sin(time * kConePi) + 1.0f) * 0.5f;
  const CDspViewFrustum& frustum = view.GetFrustum();
  // A point just beyond the near plane, not the eye itself. A cone containing it gets nearClip set
  // on its record.
  const CMatVector3 camera = view.GetCameraPosition() + view.GetParameters().camera.rotation.Transform(
                                                            CMatVector3(0, 0, view.GetNear() + 0.1f));
  CDspRenderStateDX9* states = CDspRenderStateDX9::Get();
  const int32_t current = m_mouse ? m_mouse->GetCurrentCharacterId() : -1;
  for (const auto& batch : m_batches) {
    const float opacity = batch->Opacity();
    // Sorted by relation, since one shadow colour serves a whole Render call of the volumes, and
    // kept per batch, since the opacity differs.
    std::vector<CScnShadowVolumeRecord> lists[3];
    for (const auto& e : batch->entries) {
      if (!e->coneMesh || !e->cone) continue;
      if (ClassifySphereFrustum(CMatSphere(e->sphereRadius, e->sphereCentre), frustum.planes) == 2) continue;
      e->cameraInside = e->cone->ContainsPoint(camera, 0.1f);
      if (!IsConeShown(e->characterId)) continue;
      CScnShadowVolumeRecord record;
      record.mesh = e->coneMesh.get();
      record.nearClip = e->cameraInside ? 1 : 0;
      record.boxMin = e->coneBox.low;
      record.boxMax = e->coneBox.high;
      lists[std::clamp(e->relation, 0, 2)].push_back(record);
    }
    if (states) {
      // The bias holds for the volumes and is put back to zero before the fans are drawn.
      states->SetDepthBias(1e-5f);
      states->SetSlopeBias(0.2f);
    }
    for (int r = 0; r < 3; ++r) {
      if (lists[r].empty()) continue;
      const CMatVector3& c = r == 0 ? m_colors[0] : r == 1 ? kConeNeutralGrey : m_colors[2];
      // At full opacity the alpha is 0.65 * 0.25, about 0.16.
      const float colour[4] = {c.x, c.y, c.z, opacity * 0.65f * 0.25f};
      m_volumes->SetShadowColor(colour);
      m_volumes->Render(view, lists[r]);
    }
    if (states) {
      states->SetDepthBias(0.0f);
      states->SetSlopeBias(0.0f);
    }
  }
  if (states) states->SetCullMode(0);
  for (const auto& batch : m_batches) {
    const float opacity = batch->Opacity();
    for (const auto& e : batch->entries) {
      if (!e->fanMesh || !IsConeShown(e->characterId)) continue;
      if (ClassifySphereFrustum(CMatSphere(e->sphereRadius, e->sphereCentre), frustum.planes) == 2) continue;
      Logic::BK::CCombat* combat = Combat();
      Logic::BK::CPlayer* p = combat ? combat->FindPlayer(e->characterId) : nullptr;
      const bool highlighted =
          e->characterId == current || (p && p->GetSide() != 0 && p->GetAlertLevel() != 1);
      const int relation = std::clamp(e->relation, 0, 2);
      CDspMonoColorMaterial& material = *m_fanMaterials[size_t(relation * 2 + (highlighted ? 1 : 0))];
      // At full opacity, fans of relation 0 pulse between 0.1 and 0.16 and the others stay at
      // 0.18. The materials are shared between entries, so alpha and blend mode are set before
      // every draw.
      const float alpha = opacity * (relation == 0 ? pulse * 0.06f + 0.1f : 0.18f);
      material.SetAlpha(alpha);
      material.SetBlendMode(alpha >= 1.0f ? 0 : 3);
      CDspMesh::Draw(&material, &view, e->fanMesh.get(), context, CMatMatrix43(), nullptr);
    }
  }
  if (states) states->SetCullMode(2);
}

}  // namespace Game::BK
