/*
 * Builds the overlay materials for each relation once and on every Update picks two of them for
 * each visible soldier. The side gives the relation, which indexes all the material arrays;
 * selection or alertness gives the state. Soldiers receive raw pointers to materials that stay
 * owned here. Update writes both slots of each soldier it is given, so a change of pause,
 * selection or activity needs no separate clean-up.
 */
#include "game/game/tactical/CSquadHighlights.h"

#include <cstdio>
#include <string>

#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/mtl/CMtlGhostly.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"
#include "engine/display/mtl/CMtlMaterialModifierParams.h"
#include "game/game/tactical/CPlayer.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

// The order must follow the results of Relation, since the same index picks the word and the
// materials.
const char* const CSquadHighlights::kRelationWords[kRelations] = {"pc", "npc", "enemy"};

namespace {

// The order is that of the CMtlGhostly constructor's arguments: layer A, depth, velvet, layer B.
constexpr const char* kStateFormats[4] = {"hud_mode_%s_layer_a", "hud_mode_%s_depth", "hud_mode_%s_velvet",
                                          "hud_mode_%s_layer_b"};
constexpr const char* kBehindRoofFormats[4] = {"behind_roof_%s_layer_a", "behind_roof_%s_depth",
                                               "behind_roof_%s_velvet", "behind_roof_%s_layer_b"};
constexpr float kDepthRangeFactor = 0.05263158f;  // 2 / 38

// Puts the word into each of the four formats: "npc" with the second state format gives
// "hud_mode_npc_depth". A name longer than 127 characters would be cut off.
std::unique_ptr<CMtlGhostly> MakeGhost(const char* const (&formats)[4], const char* word) {
  std::string names[4];
  for (int i = 0; i < 4; ++i) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), formats[i], word);
    names[i] = buffer;
  }
  return std::make_unique<CMtlGhostly>(names[0], names[1], names[2], names[3]);
}

void SetColour(float (&colour)[4], float rgb, float strength) {
  colour[0] = colour[1] = colour[2] = rgb;
  colour[3] = strength;
}

// The settings both kinds of ghost share: list blend mode, ghost blend kind, depth range, the two
// scrolling layers scaled to the screen.
void Configure(CMtlGhostly& g, uint32_t listBlend, uint32_t blendKind) {
  g.SetBlendMode(listBlend);
  g.blendKind = blendKind;
  g.depth[0] = kDepthRangeFactor;
  g.depth[2] = 1.0f;
  g.depth[3] = 1.0f;
  const float transform[4] = {8, 8, 0, 0};
  for (int i = 0; i < 4; ++i) g.layerATransform[i] = g.layerBTransform[i] = transform[i];
  // The two layers scroll in opposite directions at slightly different speeds, so their patterns
  // keep sliding over each other.
  g.layerAVelocity[0] = 0.2f;
  g.layerAVelocity[1] = 0.42f;
  g.layerBVelocity[0] = -0.171f;
  g.layerBVelocity[1] = -0.368f;
}

}  // namespace

int CSquadHighlights::Relation(int32_t side) {
  if (side == 0 || side == 1) return 0;
  // Unknown sides count as hostile, for example 7 or -1, so the result always is a valid index
  // from 0 to 2.
  return side == 5 ? 1 : 2;
}

CMtlMaterialModifierParams CSquadHighlights::BehindRoofParams() {
  CMtlMaterialModifierParams p;
  p.flags = CMtlMaterialModifierParams::kDepthMode | CMtlMaterialModifierParams::kRenderList |
            CMtlMaterialModifierParams::kCullMode;
  p.raiseOnly = false;
  p.depthMode = 10;
  // 14 is 2 + 4 + 8, all four channel bits but the lowest.
  p.colorWriteMask = 14;
  p.listBlendMode = 1;
  p.blendMode = 0;
  p.alphaTest = 0;
  p.alphaReference = 0.5f;
  p.blendFactor = 1.0f;
  p.cullMode = 2;
  p.depthBias = 0.0f;
  p.slopeDepthBias = 0.0f;
  return p;
}

CSquadHighlights::CSquadHighlights(Logic::BK::CSystem* rules) : m_rules(rules) {
  m_depthOnly = std::make_unique<CDspDepthOnlyMaterial>(3, 0.000001f, 2, 3);
  for (int r = 0; r < kRelations; ++r) {
    const char* word = kRelationWords[r];
    for (int state = 0; state < 2; ++state) {
      std::unique_ptr<CMtlGhostly>& g = m_state[r][state];
      // Just the selected own soldier and the alerted enemy have textures of their own. A
      // neutral's two states get the same textures and colours, so an alerted neutral looks like a
      // calm one.
      if (r == 0 && state == 1)
        g = std::make_unique<CMtlGhostly>("hud_mode_pc_s_layer_a", "hud_mode_pc_s_depth",
                                          "hud_mode_pc_s_velvet", "hud_mode_pc_s_layer_b");
      else if (r == 2 && state == 1)
        g = std::make_unique<CMtlGhostly>("hud_mode_enemy_a_layer_a", "hud_mode_enemy_a_depth",
                                          "hud_mode_enemy_a_velvet", "hud_mode_enemy_a_layer_b");
      else
        g = MakeGhost(kStateFormats, word);
      Configure(*g, 5, CMtlGhostly::kSolid);
      // Own soldiers that are not selected are dimmed and lose the velvet part, so that the
      // selected one, at full strength, stands out.
      if (r == 0 && state == 0) {
        SetColour(g->depthColor, 0.8f, 0.8f);
        SetColour(g->layerColor, 0.5f, 1.0f);
        SetColour(g->velvetColor, 0.0f, 0.0f);
      } else {
        SetColour(g->depthColor, 1.0f, 1.0f);
        SetColour(g->layerColor, 1.0f, 1.0f);
        SetColour(g->velvetColor, 1.0f, 1.0f);
      }
    }
    m_behindRoof[r] = MakeGhost(kBehindRoofFormats, word);
    Configure(*m_behindRoof[r], 3, 2);
    SetColour(m_behindRoof[r]->depthColor, 1.0f, 0.7f);
    SetColour(m_behindRoof[r]->layerColor, 1.0f, 0.6f);
    SetColour(m_behindRoof[r]->velvetColor, 1.0f, 1.0f);
    // The modifier is given a raw pointer to the ghost, so the ghost has to be created before it
    // and outlive it.
    m_modifiers[r] = std::make_unique<CMtlMaterialModifier>(m_behindRoof[r].get(), BehindRoofParams());
  }
}

CSquadHighlights::~CSquadHighlights() {
  // The modifiers go before the ghosts they point to, whatever the order in which the members are
  // declared.
  for (auto& m : m_modifiers) m.reset();
}

bool CSquadHighlights::IsAlerted(int32_t characterId) const {
  // Without rules, or for a character with no AI control, nobody counts as alerted. Otherwise
  // every level but 1 does.
  if (!m_rules) return false;
  const Logic::BK::CPlayerControlAI* control = m_rules->GetArmy().GetController().GetControl(characterId);
  return control && control->GetPlayer().GetAlertLevel() != 1;
}

void CSquadHighlights::Update(const std::map<int32_t, std::unique_ptr<CPlayer>>& visuals,
                              const std::map<int32_t, Logic::BK::CPlayer*>& active, int32_t currentId,
                              bool paused) {
  for (const auto& [id, visual] : visuals) {
    if (!visual) continue;
    // Only the keys of active are used. A soldier no longer among them loses both materials here,
    // so no ghost stays on after a pause.
    if (!active.count(id)) {
      visual->SetHighlight(nullptr, nullptr);
      continue;
    }
    const int r = Relation(visual->GetSide());
    if (paused) {
      // State 1 means selected for own soldiers and alerted for the others. With currentId 7, own
      // soldier 7 gets m_state[0][1] and own soldier 8 gets m_state[0][0], while an alerted enemy
      // gets m_state[2][1].
      const int state = r == 0 ? (id == currentId ? 1 : 0) : (IsAlerted(id) ? 1 : 0);
      visual->SetHighlight(m_state[r][state].get(), m_modifiers[r].get());
    } else {
      // While the game runs the ghost is taken off, and the second slot, which holds the
      // behind-roof modifier during a pause, carries the depth-only material or nothing.
      visual->SetHighlight(nullptr,
                           (visual->GetFlags() & CPlayer::kFlagSeeThrough) ? m_depthOnly.get() : nullptr);
    }
  }
}

}  // namespace Game::BK
