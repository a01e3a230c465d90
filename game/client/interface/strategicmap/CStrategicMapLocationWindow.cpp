/*
 * Shows one location of the strategic map and takes the orders for its militia. Refresh fills in
 * what depends on the location's definition and side, such as name, picture and icons; Update
 * calls RefreshDynamic each time for loyalty, income, garrison and buttons. OnCommand changes the
 * location or its garrison directly and leaves the display to the next update. All of them work on
 * m_location, which is forgotten when the window is hidden.
 */
#include "game/client/interface/strategicmap/CStrategicMapLocationWindow.h"

#include <array>

#include "engine/ui/CUIWindowElement.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/strategicmap/CStrategicMapRules.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"

namespace Client::Interface {

namespace {

// Positions are element numbers. The assertion below checks only the count, so a swapped pair
// would compile and fill the wrong elements.
const char* const kLocationNames[] = {
    "MLC_Name",         "MLC_Faction",       "MLC_Loyalty",       "MLC_Income",        "MLC_Militia",
    "MLC_Def1",         "MLC_Def2",          "MLC_Def3",          "MLC_Def4",          "MLC_Def5",
    "MLC_Icon",         "MLC_Function",      "MLC_Picture",       "MLC_Desc",          "MLC_Button_Spread",
    "MLC_Button_Focus", "MLC_Button_Train1", "MLC_Button_Train2", "MLC_Button_Train3", "MLC_Button_Train4"};
static_assert(sizeof(kLocationNames) / sizeof(kLocationNames[0]) ==
              CStrategicMapLocationWindow::kElementCount);

constexpr int kLocationLayer = 30;
constexpr int32_t kLocationNameText = 220, kLocationLevelText = 578, kNeutralOwnerText = 580,
                  kEnemyOwnerText = 1461;
constexpr int32_t kTrainTip = 1309;
constexpr int32_t kEnemyColour = 19, kNeutralColour = 31;
constexpr int32_t kNoPictureImage = 200;
constexpr int32_t kTrainedSound = 23, kTrainingRefusedSound = 24;

// Widens each char by itself without decoding, which is enough for the digits it is used on here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

CStrategicMapLocationWindow::CStrategicMapLocationWindow(CDesktop* desktop, const CUIRect& rect)
    : COptionsSubWindow(desktop, rect, 0, kLocationNames, kElementCount) {
  Build(kTemplate, kLocationLayer);
}

Logic::BK::CWorld* CStrategicMapLocationWindow::GetWorld() const { return GetStrategicWorld(m_gameDesktop); }

std::u16string CStrategicMapLocationWindow::FormatLevelCount(int32_t count, const std::u16string& name,
                                                             int32_t level) {
  // A single digit gets a leading space to line up with two: 3 of level 2 with the name "Level"
  // gives " 3 x Level 2", 12 gives "12 x Level 2", and none gives a dash.
  if (count <= 0) return u"-";
  std::u16string text = count < 10 ? u" " : u"";
  text += Wide(std::to_string(count)) + u" x " + name + u" " + Wide(std::to_string(level));
  return text;
}

void CStrategicMapLocationWindow::Refresh() {
  // The location must be set before this call; without one nothing is changed.
  if (m_location == nullptr) return;
  const Logic::BK::CLocationDefinition& definition = m_location->definition;
  m_table.SetText(kName, MainText(kLocationNameText + m_location->id));
  if (definition.descriptionTextId >= 0) m_table.SetText(kDesc, MainText(definition.descriptionTextId));

  CDspTexture* picture = nullptr;
  CUIRect source{0, 0, 1, 1};
  // Picture 3 is looked up as "ui_locations_prev_3", with the part to show taken from the
  // definition.
  if (definition.pictureId >= 0 && m_gameDesktop != nullptr) {
    picture = m_gameDesktop->FindTexture(FormatText200("ui_locations_prev_%d", int(definition.pictureId)));
    const auto& r = definition.pictureRect;
    source = {int16_t(r[0]), int16_t(r[1]), int16_t(r[2]), int16_t(r[3])};
  }
  // Covers a location without a picture, a missing desktop and a texture that isn't found; the
  // fallback sets the source rectangle too.
  if (picture == nullptr) GetStrategicImage(m_gameDesktop, kNoPictureImage, picture, source);
  m_table.SetImage(kPicture, picture, source);

  // Sides 0 and 1 are the player's, 5 is neutral; the rest are hostile.
  const int32_t side = m_location->side;
  const bool friendly = side == 0 || side == 1 || side == 5;
  const int32_t icon = definition.city ? (friendly ? 221 : 287) : (friendly ? 225 : 293);
  // Function images lie two apart from a base for each attitude: function 3 is image 243 when
  // friendly and 309 when hostile.
  const int32_t function = (friendly ? 237 : 303) + 2 * definition.function;
  CDspTexture* texture = nullptr;
  if (GetStrategicImage(m_gameDesktop, icon, texture, source)) m_table.SetImage(kIcon, texture, source);
  if (GetStrategicImage(m_gameDesktop, function, texture, source))
    m_table.SetImage(kFunction, texture, source);
  // Stay hidden until RefreshDynamic knows the garrison.
  for (uint32_t k = 0; k < 4; ++k) m_table.Show(kButtonTrain1 + k, false);
}

bool CStrategicMapLocationWindow::Update(CUIControls& input, float seconds) {
  // Without a world the dynamic values stay as they are, but the base update still runs.
  if (m_location != nullptr)
    if (Logic::BK::CWorld* world = GetWorld()) RefreshDynamic(*world);
  return COptionsSubWindow::Update(input, seconds);
}

void CStrategicMapLocationWindow::RefreshDynamic(Logic::BK::CWorld& world) {
  const int32_t side = m_location->side;
  // Narrower than the friendly test in Refresh: only side 0 can see income and give orders. Side 2
  // gets the enemy text, and every other side the neutral one.
  const bool own = side == 0;
  if (!own) {
    const bool enemy = side == 2;
    m_table.SetText(kFaction, MainText(enemy ? kEnemyOwnerText : kNeutralOwnerText));
    if (const CUITemplates* templates = m_gameDesktop ? m_gameDesktop->GetTemplates() : nullptr)
      m_table.SetTextColor(
          kFaction, 1, CUITemplatesLookup::GetTextColor(enemy ? kEnemyColour : kNeutralColour, *templates));
  }
  m_table.Show(kFaction, !own);
  m_table.SetTextInt(kLoyalty, m_location->loyalty, " %");
  const Logic::BK::CWorldLocations& locations = world.GetWorldMap().GetLocations();
  if (own) {
    m_table.SetTextInt(kIncome, locations.GetLocationIncome(*m_location));
    // Filled slots are the total less the free ones: 10 slots with 4 free show 6.
    m_table.SetTextInt(kMilitia,
                       m_location->definition.militiaSlots - locations.GetFreeMilitiaSlots(*m_location));
  } else {
    m_table.SetText(kIncome, u"-");
    m_table.SetText(kMilitia, u"-");
  }

  // Six entries let levels 1 to 5 index directly, leaving entry 0 unused. Members of other levels
  // aren't counted, and without a garrison every row shows a dash.
  std::array<int32_t, 6> counts{};
  if (const Logic::BK::CWorldObjectNPCSquad* garrison = m_location->garrison)
    for (const std::string& name : garrison->members) {
      const int32_t level = world.GetCharacterLevel(name);
      if (level >= 1 && level <= 5) ++counts[size_t(level)];
    }
  const std::u16string& levelName = MainText(kLocationLevelText);
  for (int32_t k = 1; k <= 5; ++k) {
    const int32_t count = counts[size_t(k)];
    m_table.SetText(uint32_t(kDef1 + k - 1), FormatLevelCount(count, levelName, k));
    // Level 5 has a count but no training button, and the cost lookup below must stay within the
    // four buttons.
    if (k > 4) continue;
    const uint32_t button = uint32_t(kButtonTrain1 + k - 1);
    // Training is offered for a level only where the player's garrison has at least one member of
    // it.
    const bool offered = count > 0 && own;
    m_table.Show(button, offered);
    if (offered) {
      const int32_t cost = kTrainCosts[k - 1];
      m_table.SetButtonToolTip(
          button,
          FormatWideIntegers(m_gameDesktop ? m_gameDesktop->GetText(kTextHelp, kTrainTip) : std::u16string(),
                             &cost, 1, kUIFormatLength));
    }
  }

  m_table.Show(kButtonSpread, own);
  m_table.Show(kButtonFocus, own);
  if (own) {
    // Stance 0 is spread and 1 is focus, the values OnCommand stores.
    m_table.SetSelected(kButtonSpread, m_location->militiaStance == 0);
    m_table.SetSelected(kButtonFocus, m_location->militiaStance == 1);
  }
}

void CStrategicMapLocationWindow::OnShow(bool shown) {
  COptionsSubWindow::OnShow(shown);
  // The pointer isn't kept past hiding, so the location has to be set again before the next use.
  if (!shown) m_location = nullptr;
}

bool CStrategicMapLocationWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command < kSpreadCommand || command > kTrainCommand + 3)
    return COptionsSubWindow::OnCommand(secondary, command, parameter);
  // The window's own commands count as handled even when there is nothing to apply them to.
  if (m_location == nullptr) return true;
  if (command == kSpreadCommand || command == kFocusCommand) {
    m_location->militiaStance = uint8_t(command == kSpreadCommand ? 0 : 1);
    return true;
  }
  Logic::BK::CWorld* world = GetWorld();
  if (world == nullptr || m_location->garrison == nullptr) return true;
  // The third argument counts from kFocusCommand, so the command right after it passes 1. The
  // result only selects the sound; the new counts appear with the next update.
  const bool trained = Logic::BK::TrainMilitiaMember(*m_location->garrison, *world, command - kFocusCommand,
                                                     m_location->definition.name);
  if (m_gameDesktop != nullptr) m_gameDesktop->PlaySound(trained ? kTrainedSound : kTrainingRefusedSound);
  return true;
}

}  // namespace Client::Interface
