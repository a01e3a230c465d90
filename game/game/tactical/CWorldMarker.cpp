/*
 * Shows effects at places in the world, singly or as a set of three that are reused. Activate
 * prepares and starts the effects, Place moves one marker and shows it, and CollectActive hands
 * the shown ones to the view. Update advances them and hides a marker once its effect has ended.
 */
#include "game/game/tactical/CWorldMarker.h"

#include "game/game/tactical/CPresentationRandom.h"
#include "game/visual/CEffect.h"
#include "game/visual/CTemplateManager.h"
#include "platform/win32/WinCrt.h"

namespace Game::BK {

const uint32_t CWorldMarker::kTemplateIds[kKindCount] = {2880, 2937, 4895, 5805, 6062};

CWorldMarker::CWorldMarker(const CMatMatrix43& placement, uint32_t kind, Visual::CTemplateManager* templates)
    : m_kind(kind), m_placement(placement) {
  // The kind is checked before it indexes the table. A marker without an effect still keeps its
  // placement and draws nothing.
  Visual::CEffectTemplate* t =
      templates != nullptr && kind < kKindCount ? templates->GetEffectTemplate(kTemplateIds[kind]) : nullptr;
  if (t != nullptr)
    m_effect = std::make_unique<Visual::CEffect>(t, uint32_t(Game::BK::PresentationRand() % 10000));
}

CWorldMarker::~CWorldMarker() = default;

void CWorldMarker::Activate() {
  if (!m_effect) return;
  m_effect->ActivatePart("default");
  m_effect->SetTransform(m_placement);
  m_effect->Play(true);
  if (m_kind != 0) m_effect->SetNodeFlags(0x100, true);
}

void CWorldMarker::SetPlacement(const CMatMatrix43& placement) {
  m_placement = placement;
  if (m_effect) m_effect->SetTransform(placement);
}

void CWorldMarker::AddToRenderList(CScnList& list, const CWorldViewPass& pass) {
  if (!pass.reflection && m_effect) m_effect->AddShadowCasters(list, false);
}

CWorldMarkerSet::CWorldMarkerSet(Visual::CTemplateManager* templates) {
  for (uint32_t i = 0; i < 3; ++i) {
    // The entry is not the kind: entry 2 is kind 3, template 5805.
    m_markers[i] = std::make_unique<CWorldMarker>(CMatMatrix43(), kKinds[i], templates);
    m_markers[i]->SetActive(false);
  }
}

CWorldMarkerSet::~CWorldMarkerSet() = default;

void CWorldMarkerSet::Activate() {
  for (auto& m : m_markers) {
    m->Activate();
    m->SetActive(false);
  }
}

void CWorldMarkerSet::Place(uint32_t entry, const CMatMatrix43& placement, bool keepPlaying) {
  if (entry >= 3) return;
  CWorldMarker& m = *m_markers[entry];
  m.SetPlacement(placement);
  m.SetActive(true);
  if (!keepPlaying && m.GetEffect() != nullptr) {
    // Stopping first makes the effect start over, and it ends the loop begun by Activate.
    m.GetEffect()->Stop();
    m.GetEffect()->Play(false);
  }
}

void CWorldMarkerSet::CollectActive(std::vector<CWorldViewItem*>& items) const {
  for (const auto& m : m_markers)
    if (m->IsActive()) items.push_back(m.get());
}

void CWorldMarkerSet::Update(float scaledSeconds, float frameSeconds) {
  for (auto& m : m_markers) {
    // Hidden markers do not advance, so their effects wait until Place shows them.
    if (!m->IsActive() || m->GetEffect() == nullptr) continue;
    m->GetEffect()->Update(m->GetKind() == 0 ? frameSeconds : scaledSeconds);
    if (!m->GetEffect()->IsPlaying()) m->SetActive(false);
  }
}

}  // namespace Game::BK
