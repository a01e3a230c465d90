// The materials soldiers are drawn with over their normal look: while the player pauses, a ghost by
// their relation to the player and state (the selected own soldier, an alerted enemy) and a ghost seen
// through roofs; while the game runs, a depth-only pass for a soldier inside a see-through building.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class CDspDepthOnlyMaterial;
class CMtlGhostly;
class CMtlMaterialModifier;
struct CMtlMaterialModifierParams;

namespace Logic::BK {
class CPlayer;
class CSystem;
}  // namespace Logic::BK

namespace Game::BK {

class CPlayer;

class CSquadHighlights {
 public:
  static constexpr int kRelations = 3;
  // The word of a relation in texture names: own or allied, neutral, hostile.
  static const char* const kRelationWords[kRelations];
  // 0 sides 0 and 1, 1 side 5, 2 every other side.
  static int Relation(int32_t side);
  // The behind-roof modifiers' settings.
  static CMtlMaterialModifierParams BehindRoofParams();

  explicit CSquadHighlights(Logic::BK::CSystem* rules);
  ~CSquadHighlights();
  CSquadHighlights(const CSquadHighlights&) = delete;
  CSquadHighlights& operator=(const CSquadHighlights&) = delete;

  // visuals: the combat presentation's soldiers; active: the rules' active soldiers by character id;
  // currentId: the mouse control's current soldier (-1 none).
  void Update(const std::map<int32_t, std::unique_ptr<CPlayer>>& visuals,
              const std::map<int32_t, Logic::BK::CPlayer*>& active, int32_t currentId, bool paused);

  CMtlGhostly* GetStateMaterial(int relation, int state) const {
    return m_state[relation % 3][state & 1].get();
  }
  CMtlGhostly* GetBehindRoofMaterial(int relation) const { return m_behindRoof[relation % 3].get(); }
  CMtlMaterialModifier* GetBehindRoofModifier(int relation) const { return m_modifiers[relation % 3].get(); }
  CDspDepthOnlyMaterial* GetDepthOnlyMaterial() const { return m_depthOnly.get(); }

 private:
  // Alerted: the AI control of the character has a soldier whose alert level is not "unalerted".
  bool IsAlerted(int32_t characterId) const;

  Logic::BK::CSystem* m_rules;
  std::unique_ptr<CMtlGhostly> m_state[kRelations][2];
  std::unique_ptr<CDspDepthOnlyMaterial> m_depthOnly;
  std::unique_ptr<CMtlGhostly> m_behindRoof[kRelations];
  std::unique_ptr<CMtlMaterialModifier> m_modifiers[kRelations];
};

}  // namespace Game::BK
