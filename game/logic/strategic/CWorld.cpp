/*
 * Owns the strategic state of a running game: characters, traders, troops, map, quests, finances,
 * mail and battles, and the clock that several of them read. The constructor builds the parts in
 * dependency order, then either populates a new world or reads a saved one. Characters are owned
 * here and referred to elsewhere by pointer, reference or name, so whatever frees them must also
 * deal with the troops. Save and Load walk the same sequence of records, in an order that lets
 * later records find the objects they refer to.
 */
#include "game/logic/strategic/CWorld.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatMath.h"
#include "game/logic/CNetwork.h"
#include "game/logic/ai/CSpatialGrid.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "platform/win32/WinKernel.h"

namespace Logic::BK {

namespace {

// Person names are drawn this many times before a number is added to make the name unique: the lists
// hold only a few hundred combinations (fifty for a child).
constexpr int kNameDraws = 64;

}  // namespace

// Prefers the repeatable seed if the platform layer supplies one, otherwise takes the low 32 bits
// of the steady clock. CreateGenericCharacter seeds a generator of its own with it, so its name
// draws take nothing from m_random.
uint32_t ProcessClockSeed() {
  uint32_t seed = 0;
  if (Win32::GetRepeatableSeed(&seed)) return seed;
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The order of construction matters: the event log takes the mail, the map takes the event log,
// the quests and finances take the mail, the troops take the map, and the AI takes map and troops.
CWorld::CWorld(int32_t worldMode, CGameOptions& options, CConfigDatabase& config,
               const CPerceptionConfig* perception, CBaseRandom& random, CNetwork& network, CBaseStreamIn* in)
    : CFileObject(kTagWorld, GetFileObjectVersion(kTagWorld)),
      mode(worldMode),
      m_network(network),
      m_options(options),
      m_config(config),
      m_perception(perception),
      m_random(random) {
  m_mail = std::make_unique<CWorldCommunication>(mode, network);
  m_eventLog = std::make_unique<CWorldEventLog>(&seconds, m_mail.get());
  m_worldMap = std::make_unique<CWorldMap>(&options, random, config, m_eventLog.get(), &network);
  m_quests = std::make_unique<CWorldQuestManager>(config.GetQuests(), *m_mail);
  m_finances = std::make_unique<CWorldFinances>(&config, m_mail.get(), options.GetMoney(), &random, &network);
  const float side = GetMapSize();
  m_grid = std::make_unique<CSpatialGrid>(CMatVector2{0.0f, 0.0f}, CMatVector2{side, side});
  m_troops = MakeTroops();
  m_worldAI = std::make_unique<CWorldAI>(mode, random, *m_worldMap, *m_troops);
  m_finances->Update(seconds, m_eventLog.get());
  // A saved world brings its own characters and garrisons, so the new-game population below is
  // skipped.
  if (in) {
    ReadObject(*in, *this);
    return;
  }
  // Sides 0 and 4 exist from the start of a new world. Characters of other sides are made on
  // demand, for instance by GetOrCreateCharacter.
  for (const auto& [name, definition] : config.GetCharacters()) {
    if (definition->side == 0 || definition->side == 4) CreateCharacter(name, -1);
  }
  for (const auto& location : m_worldMap->GetLocations().GetAll()) location->CreateGarrison(*m_troops);
}

// The lookup passed here searches m_characters at the time it is called, so the manager holds no
// copy that could go stale when Load refills the list. It captures this, so the manager must not
// outlive the world.
std::unique_ptr<CWorldTroopManager> CWorld::MakeTroops() {
  return std::make_unique<CWorldTroopManager>(
      m_config, m_random, m_worldMap.get(), m_eventLog.get(), &m_network,
      [this](const std::string& name) { return FindCharacter(name); });
}

CWorld::~CWorld() {
  // Battles list squads that belong to the troops, so they are cleared while the troops still
  // exist.
  ClearContents();
  m_finances.reset();
  m_mail.reset();
  m_quests.reset();
  m_eventLog.reset();
  m_grid.reset();
  // The AI was built on the troops and the map, and the troops on the map, so they are taken down
  // in reverse.
  m_worldAI.reset();
  m_troops.reset();
  m_worldMap.reset();
}

// Leaves the troops standing although their mercenary objects refer to the characters freed here.
// Both callers therefore go on to replace or destroy the troops.
void CWorld::ClearContents() {
  m_pendingEntry.reset();
  m_battles.clear();
  m_characters.clear();
  m_traders.clear();
}

// --- Characters and traders -----------------------------------------------------------------------

CWorldCharacter* CWorld::CreateCharacter(const std::string& definitionName, int32_t id) {
  const CCharacterDefinition* definition = m_config.FindCharacterDefinition(definitionName);
  if (!definition) return nullptr;
  // An id of -1 asks for a fresh one: with idCounter at 7 the character gets 8. Another id is
  // taken as given and leaves the counter alone, which Load relies on when it restores saved ids.
  if (id == -1) id = ++idCounter;
  m_characters.push_back(std::make_unique<CWorldCharacter>(*definition, &seconds, m_perception, &m_random,
                                                           &m_options, &m_network, &m_config, id));
  // The object is held by unique_ptr, so this pointer stays valid when the vector grows. It ends
  // with PurgeCharacters or ClearContents.
  CWorldCharacter* character = m_characters.back().get();
  // Traders are keyed by the definition's name, so a second character of the same definition gets
  // no second stock.
  if (!definition->tradeItems.empty() && !FindTrader(definition->name)) {
    m_traders.push_back(std::make_unique<CWorldTrader>(definition->name, m_random, &m_config));
    CWorldTrader& trader = *m_traders.back();
    trader.FillStock(definition->tradeItems);
    trader.money = definition->values[CHARVAL_TRADER_MONEY];
    if (definition->values[CHARVAL_UNLOCK_TRADER] > 0) trader.locked = 0;
  }
  return character;
}

// Compares names exactly and returns the first match in list order, or null.
CWorldCharacter* CWorld::FindCharacter(const std::string& name) const {
  for (const auto& character : m_characters) {
    if (character->name == name) return character.get();
  }
  return nullptr;
}

CWorldCharacter* CWorld::FindCharacterById(int32_t id) const {
  for (const auto& character : m_characters) {
    if (character->playerId == id) return character.get();
  }
  return nullptr;
}

CWorldTrader* CWorld::FindTrader(const std::string& name) const {
  for (const auto& trader : m_traders) {
    if (trader->name == name) return trader.get();
  }
  return nullptr;
}

namespace {

// Tells characters that must be found again as the same person from those made afresh for each
// request. It looks at the current side for 0 but at the definition's side for 4, so a level that
// changes the side of the latter does not cost them their identity.
bool KeepsIdentity(const CWorldCharacter& character) {
  return character.GetSide() == 0 || character.GetDefinition().side == 4 ||
         (character.flags & (CHARFLAG_MAY_JOIN | CHARFLAG_GENERIC)) != 0;
}

}  // namespace

CWorldCharacter* CWorld::GetOrCreateCharacter(const std::string& name, int32_t side, bool generic) {
  CWorldCharacter* character = FindCharacter(name);
  // A character found without a lasting identity is passed over, so repeated requests for one
  // ordinary definition give separate characters.
  if (!character || !KeepsIdentity(*character)) {
    character = generic ? CreateGenericCharacter(name) : CreateCharacter(name, -1);
  }
  // Side 6 means that the character keeps the side it has. The creation above can yield null when
  // no definition is found.
  if (character && side != 6) character->SetSide(side);
  return character;
}

// Tries the exact name first, then ignores case, searching existing characters before definitions.
// Without an exact match, "GUARD" would resolve to a character called "Guard". A name that matches
// nothing comes back unchanged, so the caller still has to expect a failed lookup.
std::string CWorld::ResolveCharacterName(const std::string& levelName) const {
  if (FindCharacter(levelName) || m_config.FindCharacterDefinition(levelName)) return levelName;
  const auto same = [&](const std::string& name) {
    // The sizes must be compared first, since std::equal takes as many characters from levelName
    // as name has. The casts keep negative char values away from tolower, where they would be
    // undefined.
    return name.size() == levelName.size() &&
           std::equal(name.begin(), name.end(), levelName.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (const auto& character : m_characters)
    if (same(character->name)) return character->name;
  for (const auto& [name, definition] : m_config.GetCharacters())
    if (same(name)) return name;
  return levelName;
}

// Creates a character from a template and gives it a drawn name that no existing character bears.
// An empty definitionName lets the troop manager choose the template; null is returned if the
// template has no definition.
CWorldCharacter* CWorld::CreateGenericCharacter(const std::string& definitionName) {
  const std::string templateName =
      definitionName.empty() ? m_troops->CreateCharacterName(1, 1) : definitionName;
  const CCharacterDefinition* definition = m_config.FindCharacterDefinition(templateName);
  if (!definition) return nullptr;
  CBaseRandom names(ProcessClockSeed());
  std::string name;
  // Ends with a free name, or with the last one drawn if every draw was taken.
  for (int draw = 0; draw < kNameDraws; ++draw) {
    name = PickRandomName(mode, names, definition->gender);
    if (!FindCharacter(name)) break;
  }
  if (FindCharacter(name)) {
    // Every draw was taken: a number keeps the name unique without drawing for ever.
    const std::string base = name;
    // A taken "Name" becomes "Name 2", then "Name 3", until one is free.
    for (int number = 2; FindCharacter(name); ++number) name = base + " " + std::to_string(number);
  }
  // Cannot be null, because the definition was found above under the same name.
  CWorldCharacter* character = CreateCharacter(templateName, -1);
  character->name = name;
  // This flag gives the character a lasting identity: a later GetOrCreateCharacter with the drawn
  // name returns this one instead of looking for a definition of that name.
  character->flags |= CHARFLAG_GENERIC;
  character->SetSide(5);
  if (character->inventory.GetItemInSlot(0, 0)) character->inventory.EquipFirstWeaponPlace();
  return character;
}

// A character without a lasting identity would be made anew on request, so the definition's level
// counts for it, not that of an existing copy. An unknown name gives 0.
int32_t CWorld::GetCharacterLevel(const std::string& name) const {
  const CWorldCharacter* character = FindCharacter(name);
  if (character && KeepsIdentity(*character)) return character->experience.level;
  const CCharacterDefinition* definition = m_config.FindCharacterDefinition(name);
  return definition ? definition->values[CHARVAL_LEVEL] : 0;
}

// Keeps those who may join, sides 0 and 1, definitions of side 4 and hired mercenaries. The
// generic flag alone does not save a character. Survivors change vectors but not addresses, so
// pointers to them stay valid.
void CWorld::PurgeCharacters() {
  std::vector<std::unique_ptr<CWorldCharacter>> kept;
  for (auto& character : m_characters) {
    const int32_t side = character->GetSide();
    // A hired mercenary's object refers to its character, whatever side a level left it on.
    const bool hired =
        std::any_of(m_troops->GetMercenaries().begin(), m_troops->GetMercenaries().end(),
                    [&](const auto& mercenary) { return &mercenary->character == character.get(); });
    if ((character->flags & CHARFLAG_MAY_JOIN) || side == 0 || side == 1 ||
        character->GetDefinition().side == 4 || hired) {
      kept.push_back(std::move(character));
    }
  }
  // The assignment destroys the characters that were not moved into the new list.
  m_characters = std::move(kept);
}

// --- Hiring ---------------------------------------------------------------------------------------

bool CWorld::HireMercenary(int32_t fee, CWorldCharacter& character) {
  // A negative fee pays the player; with the lowest fee or a damaged purse the sums stay in range.
  if (!m_finances->Book(SaturateToInt<int32_t>(-int64_t(fee)), 4, character.GetDefinition().name))
    return false;
  // The booking comes first, so a refused payment changes nothing else. A mercenary who already
  // has an object skips the set-up and just gets the contract extended.
  CWorldObjectPlayer* mercenary = m_troops->FindPlayerObject(character.name);
  if (!mercenary) {
    mercenary = &m_troops->AddMercenary(character, seconds);
    if (IsOpeningPhase()) {
      // During the opening he stays without an assignment; EndOpening later puts him in the squad
      // it gathers.
      mercenary->ClearAssignment();
    } else if (!HasPlayerBase()) {
      // With no base of the player to arrive at, a mercenary paid for would wait for ever: he joins the
      // world at once where the opening gathered the squad.
      const CMatVector2 start = GetStartPoint();
      mercenary->JoinSquadAt(start.x, start.y, *m_troops);
      RebuildGrid();
    }
  }
  // Added to the days already there, so a renewal does not lose what is left of the contract.
  mercenary->contractDays += 100000;
  return true;
}

// Takes a character into the player's troops without a fee. The squadIndex names the wanted squad
// on entry and the squad actually joined on success. Someone who already has a player object is
// refused before anything changes.
bool CWorld::HireCharacter(CWorldCharacter& character, int32_t& squadIndex) {
  if (m_troops->HasPlayerObject(character.name)) return false;
  // He has joined now, so the offer to join is withdrawn. Side 0 still keeps him through
  // PurgeCharacters.
  character.flags &= ~uint32_t(CHARFLAG_MAY_JOIN);
  character.SetSide(0);
  CCharacterEvent joined;
  InitCharacterEventAtOrigin(joined, 53, 0.2f);
  CWorldCharacter::PostEvent(character.events, joined);
  CWorldObjectPlayer& mercenary = m_troops->AddMercenary(character, seconds);
  mercenary.contractDays = 15000;
  CWorldObjectPlayerSquad* squad = m_troops->GetPlayerSquad(squadIndex);
  // A missing or full squad is replaced by a free one.
  if (!squad || squad->members.size() >= CWorldObjectPlayerSquad::kMaxMembers)
    squad = &m_troops->GetFreePlayerSquad();
  squad->AddMember(mercenary);
  // Handing the index back lets a caller send the next recruit to the same squad.
  squadIndex = squad->index;
  return true;
}

// Adds a character to the garrison of a location of side 0, by name. The character's side and the
// statistic change after the garrison has accepted him, so a refusal leaves both as they were.
bool CWorld::JoinLocationDefenders(int32_t locationId, CWorldCharacter& character) {
  CWorldObjectLocation* location = m_worldMap->GetLocations().FindLocationById(locationId);
  if (!location || location->side != 0) return false;
  CWorldObjectNPCSquad* garrison = location->garrison;
  // Members are held by name, so a name already present is refused rather than listed twice.
  if (garrison && std::find(garrison->members.begin(), garrison->members.end(), character.name) !=
                      garrison->members.end())
    return false;
  if (!garrison) {
    garrison = &m_troops->GetFreeNPCSquad();
    // The garrison belongs to side 1 although its location belongs to side 0.
    garrison->side = 1;
    location->SetGarrison(garrison);
  }
  if (!garrison->AddMember(character.name)) {
    // Without this, a squad fetched just above for a refused character would stay behind as an
    // empty garrison.
    if (garrison->members.empty()) garrison->Disband();
    return false;
  }
  character.SetSide(1);
  m_network.AddStatInt(NETSTAT_MILITIARECRUITED, 1);
  return true;
}

// The reverse of JoinLocationDefenders: the character goes to side 5 and the statistic is taken
// back by one, so that joining and leaving cancel out.
bool CWorld::LeaveLocationDefenders(int32_t locationId, CWorldCharacter& character) {
  CWorldObjectLocation* location = m_worldMap->GetLocations().FindLocationById(locationId);
  if (!location || location->side != 0 || !location->garrison) return false;
  if (!location->garrison->RemoveMember(character.name)) return false;
  character.SetSide(5);
  m_network.AddStatInt(NETSTAT_MILITIARECRUITED, -1);
  return true;
}

// --- Time compression -----------------------------------------------------------------------------

void CWorld::TogglePause() {
  // Running at 8, the first call stores 8 and stops the clock; the second restores 8 and clears
  // the store.
  if (compression != 0) {
    savedCompression = compression;
    compression = 0;
  } else {
    compression = savedCompression;
    savedCompression = 0;
  }
}

uint32_t CWorld::IncreaseCompression() {
  if (compression == 0) {
    compression = 1;
  } else {
    compression *= 2;
    // From 1 the steps are 2, 4, 8, 16 and 32; the next doubling gives 64, which is replaced by
    // kMaxCompression.
    if (compression > 63) compression = kMaxCompression;
  }
  return compression;
}

uint32_t CWorld::DecreaseCompression() {
  if (compression > 1) {
    compression /= 2;
  } else {
    compression = 0;
    // Stepping down from 1 stops time, and this lets TogglePause resume at 1.
    savedCompression = 1;
  }
  return compression;
}

// --- Queries --------------------------------------------------------------------------------------

int32_t CWorld::GetDailyIncome() const {
  const CWorldLocations& locations = m_worldMap->GetLocations();
  // Summed in 64 bits and clamped once at the end, so large incomes cannot wrap on the way.
  int64_t income = 0;
  for (const auto& location : locations.GetAll()) {
    if (location->side == 0) income += locations.GetLocationIncome(*location);
  }
  return SaturateToInt<int32_t>(income);
}

bool CWorld::HasPlayerBase() const {
  for (const auto& location : m_worldMap->GetLocations().GetAll()) {
    if (location->side == 0 && location->definition.playerBase) return true;
  }
  return false;
}

// Three things can end the opening: the flag, the clock passing kNewWorldClock, or the first
// player base. The flag stays set, so losing the last base later does not bring the opening back.
bool CWorld::IsOpeningPhase() const { return !openingOver && seconds <= kNewWorldClock && !HasPlayerBase(); }

// The dead of side 0 can still be counted here because PurgeCharacters keeps that side.
int32_t CWorld::CountLostMercenaries() const {
  int32_t lost = 0;
  for (const auto& character : m_characters) {
    if (character->GetSide() == 0 && (character->flags & CHARFLAG_DEAD)) ++lost;
  }
  return lost;
}

int32_t CWorld::GetControlPercentage() const {
  const auto& all = m_worldMap->GetLocations().GetAll();
  // A map without locations is controlled by nobody, and must not divide by zero.
  if (all.empty()) return 0;
  int32_t owned = 0;
  for (const auto& location : all) {
    if (location->side == 0) ++owned;
  }
  const float share = static_cast<float>(owned) / static_cast<float>(all.size()) * 100.0f;
  const int32_t whole = static_cast<int32_t>(share);
  // Rounds halves up: 1 of 8 locations is 12.5 and gives 13, while 1 of 3 is 33.3 and gives 33.
  return share - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole;
}

// Decides whether the player can still go on. A usable mercenary settles it at once; otherwise the
// player needs a base, somebody willing to be hired and the means to pay the cheapest of them.
bool CWorld::IsGameLost() const {
  for (const auto& mercenary : m_troops->GetMercenaries()) {
    if (mercenary->assignment != ASSIGN_UNAVAILABLE) return false;
  }
  if (!HasPlayerBase()) return true;
  const int32_t control = GetControlPercentage();
  const int32_t lost = CountLostMercenaries();
  bool available = false;
  int64_t cheapest = 0;
  for (const auto& character : m_characters) {
    const CCharacterDefinition& definition = character->GetDefinition();
    // Characters with no hiring fee do not count as a way out.
    if (definition.side != 0 || definition.values[CHARVAL_HIRING_FEE] <= 0) continue;
    if (character->flags & CHARFLAG_DEAD) continue;
    const int32_t reputation = definition.values[CHARVAL_HIRING_REPUTATION];
    const int32_t deathRate = definition.values[CHARVAL_HIRING_DEATH_RATE];
    // Refuses to be hired when both limits are set and both are missed. With reputation 40 and
    // death rate 3, control of 30 percent and 4 lost rules him out; with 3 lost he still counts.
    if (reputation > 0 && deathRate > 0 && control < reputation && deathRate < lost) continue;
    // The fee and the equipment value are added in 64 bits, so two large values cannot wrap into a
    // low price.
    const int64_t total =
        int64_t(definition.values[CHARVAL_HIRING_FEE]) + definition.values[CHARVAL_EQUIPMENT_VALUE];
    if (!available || total < cheapest) cheapest = total;
    available = true;
  }
  if (!available) return true;
  int64_t cities = 0;
  for (const auto& location : m_worldMap->GetLocations().GetAll()) {
    if (location->side == 0 && location->definition.city) ++cities;
  }
  // The purse is topped up by the whole daily income once for each city held. With 500 money, 2
  // cities and an income of 300 that makes 1100, so a cheapest price of 1100 can still be met and
  // 1101 loses the game.
  return int64_t(m_finances->money) + cities * GetDailyIncome() < cheapest;
}

bool CWorld::AreMainQuestsCompleted() const {
  // Content without a main quest has nothing to win by: it must not count as won from the start.
  bool any = false;
  for (const auto& [id, definition] : m_config.GetQuests()) {
    if (!definition->mainQuest) continue;
    const SQuestState* state = m_quests->FindQuest(id);
    if (!state) return false;
    // A quest with a destination NPC must reach QUEST_COMPLETED; one without needs its met mark. A
    // main quest with no state yet has already returned false above.
    if (!definition->destinationNpc.empty() ? state->state != QUEST_COMPLETED : !state->met) return false;
    any = true;
  }
  return any;
}

void CWorld::SetPendingEntry(const CMatVector2& position) {
  m_pendingEntry = std::make_unique<SPendingEntry>();
  m_pendingEntry->position = position;
}

// --- New-game set-ups -----------------------------------------------------------------------------

void CWorld::AddReadMail(int32_t type, uint32_t date) {
  m_mail->FindMail(m_mail->AddMail(type, date))->state = 1;
}

// Fills the mailbox with earlier mail. Mode 1 gets types 16 to 20 with the five dates, so type 18
// is dated 9120; other modes get types 0 to 3 with the first four dates.
void CWorld::SetupStandardStart() {
  static constexpr uint32_t kDates[] = {180, 7500, 9120, 13980, 14160};
  if (mode == 1) {
    for (int32_t i = 0; i < 5; ++i) AddReadMail(16 + i, kDates[i]);
  } else {
    for (int32_t i = 0; i < 4; ++i) AddReadMail(i, kDates[i]);
  }
}

void CWorld::SetupContentStart(const SContentPair& content) {
  // The upper half of the product scales the random number to 0 to 239 without a division. A draw
  // of 0x80000000 gives 120, so the clock starts at 122520, a little past 34 hours.
  seconds = 122400 + static_cast<uint32_t>((uint64_t(m_random.NextU32()) * 240) >> 32);
  m_finances->money = 0;
  if (content.contentId == 5) {
    AddReadMail(13, 462);
  } else if (content.contentId == 6) {
    AddReadMail(14, 312);
    AddReadMail(15, 492);
  }
  // Turns the opening phase off, so HireMercenary does not leave new mercenaries waiting for
  // EndOpening.
  openingOver = true;
}

void CWorld::SetupTutorialStart() {
  seconds = 43200;
  CWorldObjectPlayerSquad& squad = m_troops->GetFreePlayerSquad();
  for (const char* name : {"Mazzor", "Tavrik", "Ruskell", "Belgrin"}) {
    CWorldCharacter* character = FindCharacter(name);
    // Content that lacks one of these characters starts with a smaller squad.
    if (!character) continue;
    CWorldObjectPlayer& mercenary = m_troops->AddMercenary(*character, seconds);
    mercenary.contractDays = 1000;
    // The assignment from AddMercenary is cleared before the squad takes him.
    mercenary.ClearAssignment();
    squad.AddMember(mercenary);
  }
}

// Closes the opening: moves the clock on by twelve hours and gathers the mercenaries into one
// squad at the start point. The grid, encounters and pending entry follow once everybody stands
// there.
void CWorld::EndOpening() {
  seconds += 43200;
  const CMatVector2 start = GetStartPoint();
  CWorldObjectPlayerSquad& squad = m_troops->GetFreePlayerSquad();
  squad.position = start;
  for (const auto& mercenary : m_troops->GetMercenaries()) {
    // One squad at a time: the tutorial's squad gives its members up.
    if (mercenary->assignment == ASSIGN_SQUAD) {
      if (CWorldObjectPlayerSquad* old = m_troops->GetPlayerSquad(mercenary->assignmentTarget)) {
        // Skipped when he is already in the gathering squad.
        if (old != &squad) old->RemoveMember(*mercenary);
      }
    }
    // Moved, not placed: the lone count of the location it leaves and the one it joins stay right.
    mercenary->SetPosition(start.x, start.y);
    squad.AddMember(*mercenary);
  }
  // The moves above left the grid out of date, so it is rebuilt before encounters are checked.
  RebuildGrid();
  CheckEncounters();
  FindPendingEntry();
  openingOver = true;
}

// Finds the object behind a kind and a number, or null if the kind is unknown or the object is
// gone. Load uses it for the target of the pending entry, after the locations, troops and battles
// have been read.
CWorldObject* CWorld::FindWorldObject(int32_t kind, int32_t id) const {
  switch (kind) {
    case WOBJ_LOCATION:
      return m_worldMap->GetLocations().FindLocationById(id);
    case WOBJ_MERCENARY:
      for (const auto& mercenary : m_troops->GetMercenaries()) {
        if (mercenary->id == id) return mercenary.get();
      }
      return nullptr;
    case WOBJ_PLAYER_SQUAD:
      return m_troops->GetPlayerSquad(id);
    case WOBJ_NPC_SQUAD:
      return m_troops->GetNPCSquad(id);
    case WOBJ_BATTLE:
      for (const auto& battle : m_battles) {
        if (battle->id == id) return battle.get();
      }
      return nullptr;
    default:
      return nullptr;
  }
}

// --- Saved form -----------------------------------------------------------------------------------

void CWorld::RebuildGarrisons() {
  // The locations outlive a load, the squads they pointed at do not.
  CWorldLocations& locations = m_worldMap->GetLocations();
  // Cleared first, so that the loop below can tell a location already claimed from a free one and
  // no pointer to a replaced squad survives.
  for (const auto& location : locations.GetAll()) location->garrison = nullptr;
  for (const auto& squad : m_troops->GetNPCSquads()) {
    CWorldObjectLocation* location = locations.FindLocationById(squad->location);
    if (location && !location->garrison) {
      location->garrison = squad.get();
      squad->home = location;
    } else {
      // The location is unknown or an earlier squad holds it. The squad stays but loses its link,
      // so that a location and its garrison agree.
      squad->location = -1;
    }
  }
}

// A kind other than WOBJ_NPC_SQUAD is looked up among the player's squads.
void CWorld::JoinLoadedBattle(CWorldObjectCombat& battle, bool attacker, int32_t kind, int32_t index) {
  CWorldObjectSquad* squad = nullptr;
  if (kind == WOBJ_NPC_SQUAD) {
    squad = m_troops->GetNPCSquad(index);
  } else {
    squad = m_troops->GetPlayerSquad(index);
  }
  if (!squad) return;  // no squad of that index any more
  if (attacker) {
    battle.AddAttacker(*squad);
  } else {
    battle.AddDefender(*squad);
  }
}

// The order is a contract with Load: a field added or moved here must change there too. Characters
// precede the troops that look them up by name, troops precede the battles that list their squads,
// and battles precede the pending entry that may point at one.
bool CWorld::Save(CBaseStreamOut& out) {
  out << openingOver << seconds;
  WriteObject(out, *m_finances);
  out << static_cast<uint32_t>(m_traders.size());
  for (const auto& trader : m_traders) WriteObject(out, *trader);
  out << static_cast<uint32_t>(m_characters.size());
  for (const auto& character : m_characters) {
    // Written ahead of the record because Load needs the id and the definition to create the
    // character that then reads the rest.
    out << character->playerId << character->GetDefinition().name;
    WriteObject(out, *character);
  }
  WriteObject(out, *m_worldMap);
  WriteObject(out, *m_troops);
  WriteObject(out, *m_worldAI);
  out << static_cast<uint32_t>(m_battles.size());
  for (const auto& battle : m_battles) {
    // The id goes first, as Load passes it to the battle's constructor.
    out << battle->id;
    WriteObject(out, *battle);
    // Participants are saved as {kind, squad index} and found again after the troops are read.
    for (const auto* side : {&battle->attackers, &battle->defenders}) {
      out << static_cast<uint32_t>(side->size());
      for (const CWorldObjectSquad* squad : *side) out << squad->kind << squad->index;
    }
  }
  out << idCounter;
  out << (m_pendingEntry != nullptr);
  if (m_pendingEntry) {
    out << m_pendingEntry->position.x << m_pendingEntry->position.y;
    out << (m_pendingEntry->target != nullptr);
    if (m_pendingEntry->target) out << m_pendingEntry->target->kind << m_pendingEntry->target->id;
  }
  WriteObject(out, *m_quests);
  WriteObject(out, *m_mail);
  return true;
}

// Replaces the world's contents in the order Save wrote them. Most failures are remembered while
// reading goes on; a missing character definition or an unreadable map ends it at once. On false
// the world may be partly filled.
bool CWorld::Load(CBaseStreamIn& in, uint16_t) {
  ClearContents();
  // The characters are gone: their mercenary objects, the squads the locations hold and the AI that walks
  // them go too, so that a world whose read fails below can still be advanced.
  m_troops = MakeTroops();
  RebuildGarrisons();
  m_worldAI = std::make_unique<CWorldAI>(mode, m_random, *m_worldMap, *m_troops);
  // Every part must read in full: a world read only in part is no world.
  bool ok = true;
  in >> openingOver >> seconds;
  // The read stands left of the && so that it still runs after an earlier failure; otherwise the
  // following records would be read from the wrong place.
  ok = ReadObject(in, *m_finances) && ok;
  // Counts come from the file: each entry needs at least a few bytes, so a count beyond what is left
  // stops the list instead of allocating or looping over nothing.
  uint32_t count = 0;
  in >> count;
  for (uint32_t i = 0; i < count && !in.HasFailed() && !in.IsEnd(); ++i) {
    bool loaded = false;
    // The trader reads itself in its constructor and reports through the flag, since a constructor
    // returns nothing.
    m_traders.push_back(std::make_unique<CWorldTrader>(&m_config, m_random, in, &loaded));
    ok = loaded && ok;
  }
  count = 0;
  in >> count;
  for (uint32_t i = 0; i < count && !in.HasFailed() && !in.IsEnd(); ++i) {
    int32_t id = -1;
    std::string definitionName;
    in >> id >> definitionName;
    const size_t traders = m_traders.size();
    CWorldCharacter* character = CreateCharacter(definitionName, id);
    // The traders came from the stream; creating the character must not add a second one.
    while (m_traders.size() > traders) m_traders.pop_back();
    if (!character) return false;  // without the definition the record's length is unknown
    ok = ReadObject(in, *character) && ok;
  }
  // A map that cannot be read leaves the rest of the record unaligned.
  if (!ReadObject(in, *m_worldMap)) return false;
  // The saved characters exist now, so the troop manager's lookup by name can find them.
  m_troops = MakeTroops();
  ok = ReadObject(in, *m_troops) && ok;
  RebuildGarrisons();
  // The AI was built on the troops just replaced, so it has to be made anew before its record is
  // read.
  m_worldAI = std::make_unique<CWorldAI>(mode, m_random, *m_worldMap, *m_troops);
  ok = ReadObject(in, *m_worldAI) && ok;
  count = 0;
  in >> count;
  for (uint32_t i = 0; i < count && !in.HasFailed() && !in.IsEnd(); ++i) {
    int32_t id = 0;
    in >> id;
    auto battle = std::make_unique<CWorldObjectCombat>(id, m_eventLog.get(), m_random, *m_worldMap);
    ok = ReadObject(in, *battle) && ok;
    // Attackers come before defenders, as Save writes them.
    for (const bool attacker : {true, false}) {
      uint32_t participants = 0;
      in >> participants;
      // A participant takes 8 bytes, two 32-bit numbers, so a damaged count ends the loop when
      // fewer are left.
      for (uint32_t k = 0; k < participants && !in.HasFailed() && in.Remaining() >= 8; ++k) {
        int32_t kind = 0, index = 0;
        in >> kind >> index;
        JoinLoadedBattle(*battle, attacker, kind, index);
      }
    }
    m_battles.push_back(std::move(battle));
  }
  in >> idCounter;
  bool pending = false;
  in >> pending;
  if (pending && !in.HasFailed()) {
    m_pendingEntry = std::make_unique<SPendingEntry>();
    in >> m_pendingEntry->position.x >> m_pendingEntry->position.y;
    bool hasTarget = false;
    in >> hasTarget;
    if (hasTarget) {
      int32_t kind = 0, id = 0;
      in >> kind >> id;
      // Null if the object no longer exists; the entry then keeps its position without a target.
      m_pendingEntry->target = FindWorldObject(kind, id);
    }
  }
  ok = ReadObject(in, *m_quests) && ok;
  ok = ReadObject(in, *m_mail) && ok;
  // The stream's own state covers the plain values, such as the clock, the counts and idCounter,
  // whose reads do not pass through ok.
  return ok && !in.HasFailed();
}

}  // namespace Logic::BK
