// One travel route on the world map as a dotted line of marks spaced evenly at any zoom, with a flag on
// its first point while selected; the flag is what a click hits (command 2226 with the squad's id).
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "engine/ui/CUIWindowButtonElement.h"

namespace Logic::BK {
class CWorldObjectSquad;
}

namespace Client::Interface {

class CDesktop;
class CStrategicMapSatellite;

class CStrategicMapPathPreview : public CUIWindowButtonElement {
 public:
  static constexpr int32_t kCommand = 2226;
  static constexpr int32_t kToolTip = 56;  // help text
  static constexpr int32_t kMarkSafe = 425, kFlagSafe = 426, kMarkDangerous = 427, kFlagDangerous = 428;
  static constexpr int32_t kFlagHover = 81;
  // Segments this short are skipped.
  static constexpr float kShortest = 1.1920929e-7f;

  struct SMark {
    int16_t x = 0, y = 0;
    uint8_t dangerous = 0;
  };

  // corner: the owner's rectangle corner added to every mark.
  CStrategicMapPathPreview(CDesktop* desktop, CUIPoint corner, uint8_t baseLayer);

  void Draw(CUIDisplay& display) override;

  void Clear();
  void SetPoints(const std::vector<CMatVector2>& points);
  // The squad's route from its end back to the squad.
  void SetFromSquad(const Logic::BK::CWorldObjectSquad& squad);
  void Layout(const CStrategicMapSatellite& view);

  const std::vector<CMatVector2>& GetPoints() const { return m_points; }
  const std::vector<SMark>& GetMarks() const { return m_marks; }
  int32_t GetSquadId() const { return m_parameter; }
  // The distance between two marks in map units at the view's zoom (0 without the mark image).
  static float MarkStep(const CStrategicMapSatellite& view, const CDesktop* desktop);

 private:
  CDesktop* m_desktop;
  CUIPoint m_corner;
  uint8_t m_baseLayer;
  std::vector<CMatVector2> m_points;
  std::vector<SMark> m_marks;
};

}  // namespace Client::Interface
