/*
 * Shows one computer-controlled troop in a panel of the strategic map. SetTroop writes the name
 * and symbol once, while Update reads the order, strength and level counts anew on each pass. The
 * troop is a borrowed pointer, and with null Update leaves the fields as they are.
 */
#include "game/client/interface/strategicmap/CStrategicMapTroopWindow.h"

#include <array>

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/strategicmap/CStrategicMapLocationWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapRules.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"

namespace Client::Interface {

namespace {
// The order follows the header's enum, where five consecutive elements from kAtt1 on hold the
// level lines and kSymbol comes right after them at 7.
const char* const kTroopNames[] = {"MEN_Name", "MEN_Occupation", "MEN_Att1",   "MEN_Att2",      "MEN_Att3",
                                   "MEN_Att4", "MEN_Att5",       "MEN_Symbol", "MEN_OrderIcon", "MEN_Count"};
static_assert(sizeof(kTroopNames) / sizeof(kTroopNames[0]) == CStrategicMapTroopWindow::kElementCount);
constexpr int kTroopLayer = 30;
constexpr int32_t kTroopOrderText = 492, kTroopLevelText = 578;
}  // namespace

CStrategicMapTroopWindow::CStrategicMapTroopWindow(CDesktop* desktop, const CUIRect& rect)
    : COptionsSubWindow(desktop, rect, 2, kTroopNames, kElementCount) {
  Build(kTemplate, kTroopLayer);
}

// Groups the states as the player's squad panel does, with 1 and 4 sharing an icon, but uses
// images of its own.
int32_t CStrategicMapTroopWindow::GetOrderImage(int32_t state) {
  switch (state) {
    case 1:
    case 4:
      return 302;
    case 2:
      return 300;
    case 3:
      return 298;
    case 5:
      return 479;
    default:
      return -1;
  }
}

void CStrategicMapTroopWindow::SetTroop(Logic::BK::CWorldObjectNPCSquad* troop) {
  m_troop = troop;
  if (troop == nullptr || m_gameDesktop == nullptr) return;
  m_table.SetText(kName, m_gameDesktop->GetSquadName(troop->index));
  CUIRect source{0, 0, 1, 1};
  CDspTexture* icon = m_gameDesktop->GetSquadIcon(troop->index, false, true, source);
  m_table.SetImage(kSymbol, icon, source);
}

bool CStrategicMapTroopWindow::Update(CUIControls& input, float seconds) {
  if (m_troop != nullptr) {
    const int32_t image = GetOrderImage(m_troop->state);
    CDspTexture* texture = nullptr;
    CUIRect source{0, 0, 1, 1};
    if (image < 0) {
      m_table.Show(kOrderIcon, false);
    } else if (GetStrategicImage(m_gameDesktop, image, texture, source)) {
      m_table.SetImage(kOrderIcon, texture, source);
      m_table.Show(kOrderIcon, true);
    }
    m_table.SetTextInt(kCount, m_troop->GetMemberCount());
    m_table.SetText(kOccupation, MainText(kTroopOrderText + m_troop->state));
    // Slot 0 stays unused so that a level is its own index. Members are names whose level is
    // looked up in the world; levels outside 1 to 5 are not counted, so the lines can add up to
    // less than the strength shown.
    std::array<int32_t, 6> counts{};
    if (Logic::BK::CWorld* world = GetStrategicWorld(m_gameDesktop))
      for (const std::string& name : m_troop->members) {
        const int32_t level = world->GetCharacterLevel(name);
        if (level >= 1 && level <= 5) ++counts[size_t(level)];
      }
    const std::u16string levelName = MainText(kTroopLevelText);
    // Level k goes to the element k - 1 after kAtt1: level 3 is written to element 4, MEN_Att3.
    for (int32_t k = 1; k <= 5; ++k)
      m_table.SetText(uint32_t(kAtt1 + k - 1),
                      CStrategicMapLocationWindow::FormatLevelCount(counts[size_t(k)], levelName, k));
  }
  return COptionsSubWindow::Update(input, seconds);
}

}  // namespace Client::Interface
