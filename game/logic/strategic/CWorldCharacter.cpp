/*
 * Keeps the state of one character and computes what follows from it: skill chances, perception,
 * morale, damage, injuries and recovery. The constructor copies the values of a definition, which
 * the character goes on pointing to. TakeDamage and ApplyInjury lower health and the effective
 * values; Update runs the timers, dying, stamina, gas and bleeding in real time, while UpdateOnMap
 * does the slower recovery on the world map. Most chances run through GetItemChance or
 * GetDerivedValue, which read the effective values and the morale level, so an injury or a change
 * in the squad shows in the next roll. The end of the code draws names for generic characters.
 */
#include "game/logic/strategic/CWorldCharacter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatMath.h"
#include "game/logic/CNetwork.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CGameOptions.h"

namespace Logic::BK {

namespace {

// Indices into values. The first five, AGI to PER, also index penalties; the rest have no penalty.
enum : int32_t {
  AGI = 0,
  DEX = 1,
  STR = 2,
  WIS = 3,
  PER = 4,
  MED = 5,
  EXPL = 6,
  MARKS = 7,
  SNEAK = 8,
  MECH = 9
};
// Compared with itemKind of the equipped item, so a new entry in the middle would shift the kinds
// after it.
enum : int32_t { IT_MEDIKIT = 0, IT_GRENADE, IT_MINE, IT_DEFUSE, IT_EXPLOSIVE, IT_OPENER, IT_TOOL };

// Reads into a temporary, so the target keeps its value when the read fails. Bytes are swapped
// when the stream asks for it.
template <typename T>
bool Get(CBaseStreamIn& in, T& value) {
  T tmp;
  if (!in.Read(&tmp, sizeof(T))) return false;
  if (in.GetSwap()) ByteSwap(&tmp, sizeof(T));
  value = tmp;
  return true;
}

bool GetString(CBaseStreamIn& in, std::string& value) {
  uint32_t length = 0;
  // The length is checked against the bytes left before the string is allocated, so a damaged
  // length cannot ask for a huge buffer.
  if (!Get(in, length) || length > in.Remaining()) return false;
  std::string s(length, '\0');
  if (length > 0 && !in.Read(s.data(), length)) return false;
  value = std::move(s);
  return true;
}

// Loaded values are not bounded: conversions saturate instead of overflowing.
int32_t Trunc(float x) {
  // Only NaN differs from itself. It has to be caught here, since the clamp would let it through
  // to a conversion that is undefined for it.
  if (!(x == x)) return 0;
  return int32_t(std::clamp(x, -2.0e9f, 2.0e9f));
}

int32_t Round(float x) {
  if (!(x == x)) return 0;
  return RoundToInt(std::clamp(x, -2.0e9f, 2.0e9f));
}

int32_t Saturate(int64_t v) { return SaturateToInt<int32_t>(v); }

// The sum is formed in 64 bits and the half is cut towards zero: 55 and 40 give 47.
int32_t Half(int32_t a, int32_t b) { return Saturate((int64_t(a) + b) / 2); }

}  // namespace

CWorldCharacter::CWorldCharacter(const CCharacterDefinition& definition, const uint32_t* clock,
                                 const CPerceptionConfig* perception, CBaseRandom* random,
                                 const CGameOptions* options, CNetwork* network,
                                 const CConfigDatabase* database, int32_t id)
    : CFileObject(kTagWorldCharacter, GetFileObjectVersion(kTagWorldCharacter)),
      statistics(definition.side, network),
      experience(definition.values[CHARVAL_LEVEL]),
      inventory(database),
      playerId(id),
      name(definition.name),
      m_definition(&definition),
      m_clock(clock),
      m_perception(perception),
      m_random(random),
      m_side(definition.side) {
  inventory.InitFromDefinition(database, definition.items);
  for (int32_t i = 0; i < 10; ++i) values[i] = definition.values[i];
  // The boost leaves out sides 0 and 5. A strength factor of 0.25 turns 80 into 100; the
  // marksmanship pull closes a share of the gap to 100, so 0.5 turns 60 into 80.
  if (m_side != 0 && m_side != 5 && options) {
    const SEnemyBoost& boost = options->GetEnemyBoost();
    values[STR] = Trunc(float(values[STR]) * (1.0f + boost.strengthFactor));
    values[MARKS] = Trunc(float(values[MARKS]) + float(100 - values[MARKS]) * boost.marksmanshipPull);
  }
  // Both pools start full. This must follow the boost, or a boosted character would start below
  // his maximum.
  health = float(values[STR]);
  stamina = float(values[AGI]);
}

// The statistics hold an owner flag of their own, so a side change has to go through here to keep
// the two in step.
void CWorldCharacter::SetSide(int32_t side) {
  m_side = side;
  statistics.SetOwnerFlag(side);
}

bool CWorldCharacter::HasTrait(int32_t trait) const {
  return std::find(m_definition->traits.begin(), m_definition->traits.end(), trait) !=
         m_definition->traits.end();
}

int32_t CWorldCharacter::GetConditionBase(int32_t pool) const {
  return pool == 0 ? values[STR] : pool == 1 ? values[AGI] : 0;
}

// The base less the lasting damage, not below 0: strength 80 with health damage 24 allows 56
// points of health.
int32_t CWorldCharacter::GetConditionMaximum(int32_t pool) const {
  if (pool == 0) return std::max(0, Saturate(int64_t(values[STR]) - Round(healthDamage)));
  if (pool == 1) return std::max(0, Saturate(int64_t(values[AGI]) - Round(fatigue)));
  return 0;
}

int32_t CWorldCharacter::GetRoundedPoints(int32_t pool) const {
  return pool == 0 ? Round(health) : pool == 1 ? Round(stamina) : 0;
}

// Skills from index 5 on come back as they are; an index outside 0 to 9 gives 0.
int32_t CWorldCharacter::GetEffectiveValue(int32_t index) const {
  if (index < 0 || index >= 10) return 0;
  if (index < 5) return std::max(0, Saturate(int64_t(values[index]) - penalties[index]));
  return values[index];
}

// Adds up points from relations, traits and wounds and sorts the sum into five levels, 0 worst and
// 4 best. A disliked character in state 2 (-10) and bleeding (-5) give -15, which is level 1.
int32_t CWorldCharacter::GetMoraleLevel() const {
  int32_t n = 0;
  // Indexed by the state NotifyRelation stored. State 2 counts double and state 3 turns the sign
  // round. Loaded states are not checked, hence the range tests below.
  static constexpr int32_t kDisliked[4] = {0, -5, -10, 5};
  static constexpr int32_t kLiked[4] = {0, 5, 10, -5};
  for (int32_t s = 0; s < 2; ++s) {
    const int32_t d = relations[REL_DISLIKED][s];
    const int32_t l = relations[REL_LIKED][s];
    if (d >= 0 && d <= 3) n += kDisliked[d];
    if (l >= 0 && l <= 3) n += kLiked[l];
  }
  const size_t mates = squadMates[0].size() + squadMates[1].size() + squadMates[2].size();
  const uint32_t seconds = m_clock ? *m_clock : 0;
  const uint32_t hour = (seconds / 3600) % 24;
  // Night runs from 23:00 to 05:59. Without a clock the hour is 0, which counts as night.
  const bool night = hour < 6 || hour == 23;
  const bool lowHealth = health < float(values[STR]) * 0.3f;
  for (int32_t trait : m_definition->traits) {
    switch (trait) {
      case TRAIT_LONER:
        n += mates == 1 ? 10 : 0;
        break;
      case TRAIT_TEAM_PLAYER:
        n += mates == 6 ? 10 : 0;
        break;
      case TRAIT_MACHO:
        // The lists of squad mates are indexed by gender: this trait looks for names in list 1,
        // the next one in list 0.
        n += squadMates[1].empty() ? 0 : 10;
        break;
      case TRAIT_AMAZON:
        n -= squadMates[0].empty() ? 0 : 10;
        break;
      case TRAIT_NIGHT_OPS:
        n += night ? 10 : 0;
        break;
      case TRAIT_NIGHTBLIND:
        n -= night ? 10 : 0;
        break;
      case TRAIT_DEATH_WISH:
        n += lowHealth ? 10 : 0;
        break;
      case TRAIT_WIMP:
        n -= lowHealth ? 10 : 0;
        break;
      case TRAIT_UNTOUCHED:
        // Compares whole points, so health 79.6 at strength 80 still counts as untouched.
        n += Round(health) == values[STR] ? 10 : 0;
        break;
      case TRAIT_SHORT_SIGHTED:
        n -= inventory.GetSlotStack(SLOT_GLASSES, 0).IsEmpty() ? 10 : 0;
        break;
      case TRAIT_NUDIST:
        n += inventory.GetSlotStack(SLOT_TORSO, 0).IsEmpty() &&
                     inventory.GetSlotStack(SLOT_LEGS, 0).IsEmpty() &&
                     inventory.GetSlotStack(SLOT_FEET, 0).IsEmpty()
                 ? 10
                 : 0;
        break;
      default:
        break;
    }
  }
  if (bleeding != 0) n -= 5;
  if (flags & CHARFLAG_INJURED) n -= 5;
  if (n < -30) return 0;
  if (n <= -10) return 1;
  if (n <= 9) return 2;
  if (n <= 30) return 3;
  return 4;
}

// Changes the value by a tenth or a fifth, and level 2 leaves it alone. The change itself is cut
// to a whole number: 47 becomes 51 at level 3 and 43 at level 1, while 4 stays 4 at every level.
void CWorldCharacter::ApplyMoraleModifier(uint32_t& v) const {
  switch (GetMoraleLevel()) {
    case 0:
      v -= uint32_t(float(v) * 0.2f);
      break;
    case 1:
      v -= uint32_t(float(v) * 0.1f);
      break;
    case 3:
      v += uint32_t(float(v) * 0.1f);
      break;
    case 4:
      v += uint32_t(float(v) * 0.2f);
      break;
    default:
      break;
  }
}

// The result indexes values; -1 means that the item needs no skill.
int32_t CWorldCharacter::GetRequiredSkill(int32_t itemType) const {
  switch (itemType) {
    case IT_MEDIKIT:
      return MED;
    case IT_GRENADE:
    case IT_MINE:
    case IT_DEFUSE:
    case IT_EXPLOSIVE:
      return EXPL;
    case IT_OPENER:
    case IT_TOOL:
      return MECH;
    default:
      return -1;
  }
}

// The chance in percent, 0 to 100, that the equipped item works for the given kind of use. The
// optional number is the difficulty, taken off the chance; null means none.
int32_t CWorldCharacter::GetItemChance(int32_t kind, const float* d) const {
  const CItemDescription* item = inventory.GetEquippedItem();
  if (!item) return 0;
  const SItemData& data = item->GetItem();
  const int32_t skill = GetRequiredSkill(data.itemKind);
  // The requirement is held against the plain skill, so penalties from injuries do not lock an
  // item.
  if (skill >= 0 && values[skill] < data.requirement) return 0;
  int32_t wantedType = -1;
  int32_t wantedSubType = -1;
  int32_t v = 0;
  switch (kind) {
    case 11:
      wantedType = IT_MEDIKIT;
      v = Saturate(int64_t(Half(values[MED], GetEffectiveValue(WIS))) + 30);
      break;
    case 12:
      wantedType = IT_TOOL;
      v = Half(values[MECH], GetEffectiveValue(DEX));
      break;
    case 13:
      wantedType = IT_DEFUSE;
      v = Half(values[EXPL], GetEffectiveValue(WIS));
      break;
    case 14:
      wantedType = IT_OPENER;
      wantedSubType = 3;
      v = Half(values[MECH], GetEffectiveValue(DEX));
      break;
    case 15:
      wantedType = IT_OPENER;
      wantedSubType = 2;
      v = Half(values[MECH], GetEffectiveValue(STR));
      break;
    case 17:
      wantedType = IT_MINE;
      v = Half(values[EXPL], GetEffectiveValue(DEX));
      break;
    case 18:
      wantedType = IT_EXPLOSIVE;
      v = Half(values[EXPL], GetEffectiveValue(DEX));
      break;
    default:
      return 0;
  }
  if (data.itemKind != wantedType || (wantedSubType >= 0 && data.subType != wantedSubType)) v = 0;
  uint32_t u = uint32_t(v);
  ApplyMoraleModifier(u);
  const int32_t difficulty = d ? Trunc(*d) : 0;
  // Example at morale level 2: medicine 60 and wisdom 50 give 55, plus 30 is 85; with difficulty
  // 40 the chance is 85 - 40 + 50 = 95.
  const int32_t chance = std::clamp<int64_t>(int64_t(int32_t(u)) - difficulty + 50, 0, 100);
  // For these three kinds a chance below 50 counts as none: 49 becomes 0, while 50 stays 50.
  if ((kind == 13 || kind == 14 || kind == 15) && chance < 50) return 0;
  return chance;
}

float CWorldCharacter::GetDerivedValue(int32_t kind, const float* d) const {
  const float per = float(GetEffectiveValue(PER));
  // Runs in a straight line from the low to the high setting as perception goes from 0 to 100:
  // settings 10 and 50 with perception 50 give 30.
  const auto perceive = [&](int32_t lo, int32_t hi) {
    const float a = GetPerceptionSetting(m_perception, lo);
    const float b = GetPerceptionSetting(m_perception, hi);
    return a + per * (b - a) * 0.01f;
  };
  const int32_t agi = GetEffectiveValue(AGI);
  const int32_t str = GetEffectiveValue(STR);
  switch (kind) {
    case 0:
      return perceive(PERC_MIN_HEAR_DISTANCE, PERC_MAX_HEAR_DISTANCE);
    case 1:
      return perceive(PERC_MIN_VIEW_DISTANCE, PERC_MAX_VIEW_DISTANCE);
    case 2:
      return perceive(PERC_MIN_HALF_VIEW_ANGLE, PERC_MAX_HALF_VIEW_ANGLE);
    case 3:
      return float(100 - agi) * 0.01f;
    case 4:
      return float(agi) * 0.003f + 0.7f;
    case 5:
      // The same 600 per point of strength as the carry limit in Update; the two must change
      // together.
      return float(str) * 600.0f;
    case 6:
      return float(int64_t(str) + agi);
    case 7:
      return std::sqrt(float((int64_t(str) + agi) * 92));
    case 8: {
      const CItemDescription* w = inventory.GetWeapon();
      if (!w) return 0.0f;
      float range = w->GetWeapon().bestRange;
      const int32_t gun = w->GetWeapon().gunType;
      if (gun >= 0 && gun <= 5) {
        // Each gun type owns two neighbouring trait numbers, so type 2 looks at traits 4 and 5. A
        // character with both gets 1.1 times 1.2, a range 32 percent longer.
        if (HasTrait(gun * 2)) range *= 1.1f;
        if (HasTrait(gun * 2 + 1)) range *= 1.2f;
      }
      return range;
    }
    case 9:
    case 10: {
      // Returned as a share, not in percent: marksmanship 60 and dexterity 50 give 0.55 at morale
      // level 2.
      uint32_t v =
          uint32_t(kind == 9 ? Half(values[MARKS], GetEffectiveValue(DEX)) : Half(values[SNEAK], agi));
      ApplyMoraleModifier(v);
      return float(v) * 0.01f;
    }
    case 16: {
      const CItemStack& s = inventory.GetSlotStack(SLOT_ITEM, 0);
      // Here the number passed in is an item id and not a difficulty; the answer is 100 when the
      // item slot holds that item, else 0.
      const int32_t id = d ? Trunc(*d) : 0;
      return !s.IsEmpty() && s.id == id ? 100.0f : 0.0f;
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
      return float(GetItemChance(kind, d));
    default:
      return 0.0f;
  }
}

// Gives 0 to 99, so "roll < chance" holds in exactly chance of a hundred cases: chance 0 never
// succeeds and 100 always does. Without a generator the roll is 0.
int32_t CWorldCharacter::Roll100() {
  if (!m_random) return 0;
  return int32_t((uint64_t(m_random->NextU32()) * 100) >> 32);
}

// The roll is drawn before the kind is looked at, so a call uses up one draw even when it returns
// 0. Kind 0 returns a margin and kind 6 an amount; the others return 1 for success and 0 for
// failure.
int32_t CWorldCharacter::RollCheck(int32_t kind, const float* d) {
  const int32_t roll = Roll100();
  const CItemDescription* item = inventory.GetEquippedItem();
  const int32_t itemType = item ? item->GetItem().itemKind : -1;
  switch (kind) {
    case 0: {
      // The margin by which the roll was made: chance 95 and roll 40 give 55.
      const int32_t margin = GetItemChance(11, d) - roll;
      return margin > 0 ? margin : 0;
    }
    case 1: {
      const int32_t chanceKind = itemType == IT_MINE        ? 17
                                 : itemType == IT_DEFUSE    ? 13
                                 : itemType == IT_EXPLOSIVE ? 18
                                                            : 0;
      return chanceKind != 0 && roll < GetItemChance(chanceKind, d);
    }
    case 2:
      return roll < Trunc(GetDerivedValue(DERIVED_AIMING, nullptr) * 100.0f);
    case 4: {
      const int32_t chanceKind = itemType == IT_OPENER ? 14 : itemType == IT_TOOL ? 12 : 0;
      return chanceKind != 0 && roll < GetItemChance(chanceKind, d);
    }
    case 6: {
      const float x = std::clamp(d ? *d : 0.0f, 0.0f, 1.0f);
      // Just the top part of the rolls yields anything: with 0.5 a roll of 80 gives 80 - 50 = 30,
      // and rolls up to 50 give 0.
      return Trunc(std::clamp(float(roll) - (100.0f - 100.0f * x), 0.0f, 100.0f));
    }
    case 7:
      return roll < GetItemChance(15, d);
    default:
      return 0;
  }
}

bool CWorldCharacter::WearsGasMask() const {
  const CItemDescription* g = inventory.GetItemInSlot(SLOT_GLASSES, 0);
  return g && g->GetKind() == ITEM_KIND_CLOTHING && g->GetClothing().property == 1;
}

// The amount goes in as the raw damage and comes out as what was really taken. outFlags goes in
// with the wish to allow wounds and comes out with the flags this hit newly raised added. k scales
// the armour, and 0 leaves it out altogether. Type 1 does nothing to a wearer of a gas mask.
void CWorldCharacter::TakeDamage(int32_t zone, uint32_t& amount, uint32_t& outFlags, float k, int32_t type) {
  if (type == 1 && WearsGasMask()) {
    amount = 0;
    return;
  }
  if (amount == 0) return;
  const uint32_t before = flags;
  if (k > 0.0f) {
    // Indexed by zone. Zone 4 has no cover; zone 5 counts all six slots and takes a third of their
    // sum below.
    static const std::vector<int32_t> kZoneSlots[6] = {
        {SLOT_CAP, SLOT_GLASSES},
        {SLOT_TORSO, SLOT_VEST},
        {SLOT_LEGS, SLOT_FEET},
        {SLOT_LEGS, SLOT_FEET},
        {},
        {SLOT_CAP, SLOT_GLASSES, SLOT_LEGS, SLOT_FEET, SLOT_TORSO, SLOT_VEST}};
    float absorbed = 0.0f;
    if (zone >= 0 && zone <= 5) {
      for (int32_t slot : kZoneSlots[zone]) {
        const CItemDescription* c = inventory.GetItemInSlot(slot, 0);
        if (!c || c->GetKind() != ITEM_KIND_CLOTHING) continue;
        CItemStack& s = inventory.GetSlotStack(slot, 0);
        const int32_t armour = c->GetClothing().armor;
        const int32_t r = Roll100() + 1;
        // A roll above the condition weakens the piece by the difference. Armour 40 at condition
        // 70 with k 1 and a roll of 90 loses 20 and absorbs 20; the wear is 20 / 40 * 10 = 5, so
        // the condition drops to 65.
        const float e = float(std::max(0, r - s.condition));
        absorbed += std::max(float(armour) * k - e, 0.0f);
        // Clothing without armour has nothing to wear down (and must not divide by zero).
        if (armour > 0) {
          const int32_t wear = Trunc(std::max(float(armour) - e, 0.0f) / float(armour) * 10.0f);
          s.condition = int16_t(std::max(0, s.condition - wear));
        }
      }
    }
    if (zone == 5) absorbed *= 1.0f / 3.0f;
    // At least one point gets through whatever the armour. The amount is not 0 here, so taking 1
    // off cannot wrap round.
    const uint32_t cut = std::min<uint32_t>(uint32_t(std::clamp(absorbed, 0.0f, 4.0e9f)), amount - 1);
    amount -= cut;
  }
  bool wounded = false;
  if (outFlags & CHARFLAG_MAY_WOUND) {
    const int32_t str = values[STR];
    // Strength 0 has no missing share to add.
    const int64_t missing =
        str != 0
            ? int64_t(std::clamp(100.0 * double(int64_t(str) - Round(health)) / double(str), -4.0e9, 4.0e9))
            : 0;
    // The chance is the damage plus the percentage of health already missing before this hit: 15
    // damage at health 60 of 80 gives 15 + 25 = 40 percent.
    wounded = Roll100() < int64_t(amount) + missing;
  }
  health -= float(amount);
  statistics.Add(15, int32_t(amount));
  if (wounded) {
    // The first wound starts the bleeding, at a tenth of the damage but at least 3: 45 damage
    // gives 4. A wound on a character who already bleeds becomes an injury instead.
    if (bleeding == 0) {
      bleeding = std::max<int32_t>(3, int32_t(amount / 10));
      flags |= CHARFLAG_BLEEDING;
      bleedingTimer = 15.0f;
      statistics.Add(16, 1);
    } else {
      int32_t z = zone;
      // A hit on the whole body picks one of zones 0 to 2 for the injury.
      if (z == 5) z = m_random ? int32_t((uint64_t(m_random->NextU32()) * 3) >> 32) : 0;
      // Index 5 stands for no value: ApplyInjury then sets no penalty but still trims the pools
      // and marks the character injured.
      const int32_t index = z == 0 ? WIS : z == 1 ? DEX : (z == 2 || z == 3) ? AGI : 5;
      ApplyInjury(index);
      statistics.Add(17, 1);
    }
  }
  if (health < kDeadHealth) {
    ApplyInjury(STR);
    statistics.Add(17, 1);
  }
  // Compared with the flags at the start, so a character who was already bleeding is not reported
  // as newly bleeding.
  outFlags |= flags & ~before;
}

// Takes 30 percent off one of the first five values and lowers the health maximum by 30 percent of
// strength. A value that already has a penalty is not lowered again. At strength 80 the health
// damage goes 24, 48, 72 and stays there, as it is capped at 90 percent of strength.
void CWorldCharacter::ApplyInjury(int32_t index) {
  const float str = float(values[STR]);
  if (index >= 0 && index < 5 && penalties[index] == 0) {
    penalties[index] = Trunc(float(values[index]) * 0.3f);
    healthDamage = std::min(healthDamage + str * 0.3f, str * 0.9f);
    if (index == AGI) fatigue += str * 0.3f;
  }
  // Must follow the changes above, because the maximum depends on the new damage. Both pools also
  // drop to whole points.
  health = std::min(float(Round(health)), float(GetConditionMaximum(0)));
  stamina = std::min(float(Round(stamina)), float(GetConditionMaximum(1)));
  flags |= CHARFLAG_INJURED;
}

// The lasting damage is lowered first so that the pool can rise to the new maximum: strength 80,
// damage 10 and health 70 restored by 5 give damage 5 and health 75.
void CWorldCharacter::RestoreCondition(int32_t pool, float x) {
  if (pool != 0 && pool != 1) return;
  float& damage = pool == 0 ? healthDamage : fatigue;
  float& value = pool == 0 ? health : stamina;
  damage = std::clamp(damage - x, 0.0f, float(std::max(0, GetConditionBase(pool))));
  value = std::clamp(value + x, 0.0f, float(GetConditionMaximum(pool)));
}

// The health damage stays, so the maximum remains lowered. Clearing the injured flag is what lets
// UpdateOnMap start to wear it off.
void CWorldCharacter::CureInjuries() {
  for (int32_t& p : penalties) p = 0;
  flags &= ~uint32_t(CHARFLAG_INJURED);
  fatigue = 0.0f;
}

void CWorldCharacter::AddHealth(float a) {
  flags &= ~uint32_t(CHARFLAG_DYING);
  // Counts from 0 when health is negative, so one point brings any dying character back above 0 as
  // far as his maximum allows.
  health = std::min(std::max(health, 0.0f) + a, float(GetConditionMaximum(0)));
}

// What happens below kDeadHealth: 0 dies at once, 1 lies dying and then dies, 2 lies dying and
// then recovers, 3 does neither. Gender 2 is tested before the side and gets 3 on every side.
int32_t CWorldCharacter::GetDeathRule() const {
  if (m_definition->gender == 2) return 3;
  switch (m_side) {
    case 0:
    case 1:
      return 1;
    case 5:
      return 2;
    default:
      return 0;
  }
}

void CWorldCharacter::Update(float dt, int32_t actionKind, int32_t moveMode, bool hasEnemies) {
  // The timers run on below 0, and the code below tests their sign. Setting a timer to a positive
  // value is what starts it.
  for (float* t : {&staminaRestTimer, &bleedingTimer, &dyingTimer, &stunTimer, &gasExposure, &gasDamageTimer,
                   &gasBuildUp}) {
    *t -= dt;
  }
  if (health < kDeadHealth) {
    stamina = 0.0f;
    switch (GetDeathRule()) {
      case 0:
        flags |= CHARFLAG_DEAD;
        break;
      case 1:
        if (flags & CHARFLAG_DEAD) break;
        if (!(flags & CHARFLAG_DYING)) {
          flags |= CHARFLAG_DYING;
          // The first update below the limit just starts the time to save him, 60 seconds for side
          // 0 and 30 for side 1. Later updates wait for it to run out, and CHARFLAG_KEPT_ALIVE
          // holds death off even then.
          dyingTimer = m_side == 0 ? 60.0f : 30.0f;
        } else if (dyingTimer < 0.0f && !(flags & CHARFLAG_KEPT_ALIVE)) {
          flags = (flags & ~uint32_t(CHARFLAG_DYING)) | CHARFLAG_DEAD;
        }
        break;
      case 2:
        if (!(flags & CHARFLAG_DYING)) {
          flags |= CHARFLAG_DYING;
          dyingTimer = 60.0f;
        } else if (dyingTimer < 0.0f) {
          // The bleeding and the penalties go first; AddHealth then ends the dying state, so the
          // rest of this update runs for him again.
          bleeding = 0;
          flags &= ~uint32_t(CHARFLAG_BLEEDING);
          CureInjuries();
          AddHealth(1.0f);
        }
        break;
      default:
        break;
    }
  }
  // Health may have sunk without a limit, so nothing below may act on the dead or dying: no
  // stamina, gas or bleeding.
  if (flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) return;

  const int64_t carryLimit = int64_t(GetEffectiveValue(STR)) * 600;
  if (m_side != 0) {
    stamina = float(GetConditionMaximum(1));
  } else if (hasEnemies && actionKind != 23 && actionKind != 26 && actionKind != 31) {
    if (moveMode == 0) {
      float cost = dt * 2.0f;
      if (HasTrait(TRAIT_RUNNER)) cost *= 0.75f;
      if (HasTrait(TRAIT_OVERWEIGHT)) cost *= 1.25f;
      // The load above the capacity counts in grams: a little over the limit empties the stamina fast.
      const float over = float(int64_t(inventory.GetWeight()) - carryLimit);
      // Example: 500 over the limit for a tenth of a second costs 501 * 0.2 * 2 = 200.4 points,
      // more than a pool of 100 holds. Without extra load the same time costs 0.2.
      const float drain = over > 0.0f ? (over + 1.0f) * cost * 2.0f : cost;
      stamina = std::max(0.0f, stamina - drain);
    }
    // Renewed in each update with enemies about, whether he moves or not, so stamina comes back no
    // sooner than 3 seconds after the last of them.
    staminaRestTimer = 3.0f;
  } else if (staminaRestTimer <= 0.0f) {
    stamina = std::min(stamina + dt * 5.0f, float(GetConditionMaximum(1)));
  }

  if (!WearsGasMask()) {
    if (gasExposure > 2.4f) {
      // The countdown at the top has already taken dt off, so the build-up gains one second per
      // second. The stun comes once it passes 2.5.
      gasBuildUp += dt * 2.0f;
    } else {
      gasBuildUp = 0.0f;
    }
    if (gasBuildUp > 2.5f) stunTimer = std::max(stunTimer, 3.5f);
    if (gasExposure > 0.0f && gasDamageTimer < 0.0f) {
      // One point at most every half second. With k at 0 armour has no say, and without the wound
      // flag gas cannot cause bleeding.
      uint32_t a = 1;
      uint32_t f = 0;
      TakeDamage(0, a, f, 0.0f, 1);
      gasDamageTimer = 0.5f;
    }
  }
  if (bleeding > 0 && bleedingTimer < 0.0f) {
    // The strength of the bleeding is lost every 15 seconds and does not fade here: it goes on
    // until something sets it to 0.
    uint32_t a = uint32_t(bleeding);
    uint32_t f = 0;
    TakeDamage(1, a, f, 0.0f, 2);
    bleedingTimer = 15.0f;
  }
  // Worked out afresh in every update that gets this far. The limit uses the effective strength,
  // so an injury can overload a character whose load has not changed.
  flags = inventory.GetWeight() > carryLimit ? flags | CHARFLAG_OVERLOADED
                                             : flags & ~uint32_t(CHARFLAG_OVERLOADED);
  flags = stunTimer > 0.0f ? flags | CHARFLAG_STUNNED : flags & ~uint32_t(CHARFLAG_STUNNED);
}

// Each call is one step of recovery. Lasting health damage wears off only while the character is
// not injured, whereas health itself rises by a point in either case. Travel builds up fatigue as
// far as agility; rest takes it off five times as fast.
void CWorldCharacter::UpdateOnMap(bool travelling) {
  if (!(flags & CHARFLAG_INJURED)) RestoreCondition(0, 0.046296295f);
  AddHealth(1.0f);
  if (travelling) {
    fatigue = std::min(fatigue + 0.06f, float(values[AGI]));
  } else {
    fatigue -= std::min(0.3f, fatigue);
  }
  // Comes last so that it fills the pool to the maximum left by the new fatigue.
  stamina = float(GetConditionMaximum(1));
}

// Tells the character of something that happened with another one. Kinds 1 to 3 become the state
// that GetMoraleLevel reads; kind 4 may post an event but changes neither the state nor the lists
// of mates.
void CWorldCharacter::NotifyRelation(const CWorldCharacter& other, int32_t kind) {
  for (int32_t g = 0; g < 3; ++g) {
    for (int32_t s = 0; s < 2; ++s) {
      const std::string& slotName = m_definition->relations[g][s];
      if (slotName.empty() || slotName != other.name) continue;
      int32_t& state = relations[g][s];
      const bool averse = g == REL_HATED || g == REL_DISLIKED;
      int32_t eventType = -1;
      if (kind == 1 && averse) eventType = 69;
      if (kind == 2 && averse) eventType = 70;
      // Tested against the old state, so this must come before the state is overwritten: a liked
      // character draws this event only when the last kind stored for him was 2.
      if (kind == 3 && g == REL_LIKED && state == 2) eventType = 67;
      if (kind == 4 && g == REL_LIKED && state == 2) eventType = 68;
      if (eventType >= 0) {
        CCharacterEvent e;
        InitCharacterEventAtOriginWithValue(e, eventType, s);
        events.Post(e);
      }
      if (kind >= 1 && kind <= 3) state = kind;
    }
  }
  if (kind == 4) return;
  const int32_t gender = other.m_definition->gender;
  if (gender < 0 || gender > 2) return;
  std::vector<std::string>& list = squadMates[gender];
  // Erased first in every case, so a repeated kind 2 leaves one entry and kinds 1 and 3 take the
  // name out. Double names would upset the counts of mates that morale tests.
  std::erase(list, other.name);
  if (kind == 2) list.push_back(other.name);
}

// Weapon and armour added up. A class 0 weapon at condition 80 of quality 100 gives 1.6; cap and
// vest with armour 10 + 30 and conditions 90 + 70 give 0.8 * 2 = 1.6, so 3.2 in all. A weapon
// without a positive quality counts nothing, which also avoids dividing by 0.
float CWorldCharacter::GetCombatStrength() const {
  float w = 0.0f;
  if (const CItemDescription* weapon = inventory.GetWeapon()) {
    const int32_t category = weapon->GetWeapon().weaponClass;
    const float factor = (category == 0 || category == 1) ? 2.0f : category == 2 ? 1.0f : 0.0f;
    const int32_t quality = weapon->GetWeapon().quality;
    if (quality > 0) w = factor * float(inventory.GetSlotStack(SLOT_WEAPON, 0).condition) / float(quality);
  }
  int32_t a = 0;
  int32_t c = 0;
  for (int32_t slot : {int32_t(SLOT_CAP), int32_t(SLOT_VEST)}) {
    const CItemDescription* d = inventory.GetItemInSlot(slot, 0);
    if (!d || d->GetKind() != ITEM_KIND_CLOTHING) continue;
    a += d->GetClothing().armor;
    c += inventory.GetSlotStack(slot, 0).condition;
  }
  return (float(c) * 0.005f) * (float(a) * 0.05f) + w;
}

bool CWorldCharacter::QualifiesForSquadGrowth() const {
  // The first test uses the present side, the second the side in the definition, which a later
  // change of side does not touch.
  if (m_side == 0 || m_definition->side == 4 || (flags & CHARFLAG_MAY_JOIN)) return true;
  return (flags & CHARFLAG_GENERIC) != 0;
}

// The order of the fields is the file format and must match Load. A new field goes to the end with
// a higher version, as Load does with the fire mode.
bool CWorldCharacter::Save(CBaseStreamOut& out) {
  out << name << health << stamina;
  for (int32_t v : values) out << v;
  out << healthDamage << fatigue;
  for (int32_t p : penalties) out << p;
  out << bleeding << m_side << flags;
  for (const auto& group : relations) out << group[0] << group[1];
  bool ok = WriteObject(out, inventory);
  // The write stands before the test, so each object is written even after an earlier one failed.
  ok = WriteObject(out, experience) && ok;
  ok = WriteObject(out, statistics) && ok;
  out << fireMode;
  return ok;
}

// The plain fields are read into locals first, so a record cut short there leaves the character as
// he was. A failure in the three objects further down comes after the fields were taken over.
bool CWorldCharacter::Load(CBaseStreamIn& in, uint16_t version) {
  std::string n;
  float h = 0, st = 0, hd = 0, fat = 0;
  int32_t vals[10], pens[5], bleed = 0, side = 0, rel[3][2];
  uint32_t f = 0;
  bool ok = GetString(in, n) && Get(in, h) && Get(in, st);
  for (int32_t& v : vals) ok = ok && Get(in, v);
  ok = ok && Get(in, hd) && Get(in, fat);
  for (int32_t& p : pens) ok = ok && Get(in, p);
  ok = ok && Get(in, bleed) && Get(in, side) && Get(in, f);
  for (auto& group : rel) ok = ok && Get(in, group[0]) && Get(in, group[1]);
  if (!ok) return false;
  name = std::move(n);
  health = h;
  stamina = st;
  std::copy(vals, vals + 10, values);
  healthDamage = hd;
  fatigue = fat;
  std::copy(pens, pens + 5, penalties);
  bleeding = bleed;
  SetSide(side);
  flags = f;
  for (int32_t g = 0; g < 3; ++g) {
    relations[g][0] = rel[g][0];
    relations[g][1] = rel[g][1];
  }
  staminaRestTimer = bleedingTimer = stunTimer = gasExposure = gasDamageTimer = gasBuildUp = 0.0f;
  // The timers are not in the record. A character saved while dying gets his full time again, by
  // the side just loaded.
  dyingTimer = (flags & CHARFLAG_DYING) ? (m_side == 0 ? 60.0f : 30.0f) : 0.0f;
  events.Clear();
  // The mates are not saved either; until NotifyRelation reports them again, the traits that look
  // at the squad see an empty one.
  for (auto& list : squadMates) list.clear();
  if (!ReadObject(in, inventory) || !ReadObject(in, experience) || !ReadObject(in, statistics)) return false;
  // Set once more, because the statistics were read after SetSide and must end up with the owner
  // of the loaded side.
  statistics.SetOwnerFlag(m_side);
  // Records of version 1 end before the fire mode; the character then keeps the one he has.
  if (version >= 2) {
    int32_t mode = 0;
    if (!Get(in, mode)) return false;
    fireMode = mode;
  }
  return true;
}

// The angle is in radians, with 0 along the first axis: 0 gives (1, 0).
CMatVector2 DirectionFromAngle(float angle) { return CMatVector2(std::cos(angle), std::sin(angle)); }

namespace {

// Two sets of person names for generic characters; the second set has no female first names.
const char* const kMaleFirst0[] = {
    "Jose",   "Pablo",  "Juan",    "Carlos",   "Luis",   "Miguel",    "Antonio", "Manuel", "Francisco",
    "Javier", "Pedro",  "Rafael",  "Fernando", "Diego",  "Alejandro", "Ricardo", "Andres", "Jorge",
    "Raul",   "Sergio", "Alberto", "Enrique",  "Ramon",  "Eduardo",   "Roberto", "Mario",  "Oscar",
    "Victor", "Hector", "Ignacio", "Emilio",   "Felipe", "Gonzalo",   "Rodrigo", "Tomas",
};
const char* const kFemaleFirst0[] = {
    "Maria",    "Carmen",  "Ana",      "Isabel",   "Laura", "Lucia",    "Elena",    "Rosa",    "Teresa",
    "Pilar",    "Dolores", "Mercedes", "Cristina", "Marta", "Patricia", "Beatriz",  "Raquel",  "Silvia",
    "Sofia",    "Paula",   "Alicia",   "Julia",    "Irene", "Clara",    "Eva",      "Natalia", "Adriana",
    "Veronica", "Lorena",  "Gloria",   "Ines",     "Sara",  "Monica",   "Victoria", "Rocio",
};
const char* const kLast0[] = {
    "Garcia",  "Fernandez", "Gonzalez", "Rodriguez", "Lopez",     "Martinez", "Sanchez", "Perez",  "Gomez",
    "Martin",  "Jimenez",   "Ruiz",     "Hernandez", "Diaz",      "Moreno",   "Alvarez", "Munoz",  "Romero",
    "Alonso",  "Gutierrez", "Navarro",  "Torres",    "Dominguez", "Vazquez",  "Ramos",   "Gil",    "Ramirez",
    "Serrano", "Blanco",    "Suarez",   "Molina",    "Morales",   "Ortega",   "Delgado", "Castro", "Ortiz",
    "Rubio",   "Marin",     "Sanz",     "Iglesias",  "Nunez",     "Medina",   "Garrido", "Santos", "Castillo",
    "Cortes",  "Lozano",    "Guerrero", "Cano",      "Prieto",
};
const char* const kMaleFirst1[] = {
    "Hamza",  "Farouk", "Omar",    "Tariq",   "Yusuf", "Ibrahim", "Khalid", "Amadou", "Kwame",
    "Kofi",   "Jamal",  "Karim",   "Mustafa", "Idris", "Salim",   "Bashir", "Nasser", "Rashid",
    "Hassan", "Ali",    "Mahmoud", "Sani",    "Chidi", "Emeka",   "Tunde",  "Musa",   "Issa",
    "Adnan",  "Faisal", "Zaid",    "Jabari",  "Kamau", "Oumar",   "Moussa", "Bakari",
};
const char* const kLast1[] = {
    "Rahman", "Azikiwe", "Okafor", "Mensah",  "Abdullah", "Haddad",  "Nasser",  "Mansour", "Diallo",
    "Traore", "Keita",   "Toure",  "Ndiaye",  "Mbeki",    "Okonkwo", "Adeyemi", "Balogun", "Abubakar",
    "Sesay",  "Kamara",  "Kone",   "Camara",  "Boateng",  "Owusu",   "Asante",  "Osei",    "Nwosu",
    "Eze",    "Obi",     "Bello",  "Yusuf",   "Suleiman", "Farah",   "Hussein", "Jaber",   "Saleh",
    "Khalil", "Aziz",    "Karimi", "Hamdan",  "Qureshi",  "Bakr",    "Darwish", "Issa",    "Sadiq",
    "Lawal",  "Danjuma", "Achebe", "Onyango", "Kariuki",
};

// Draws index the lists with these counts: a list of another length must not compile.
constexpr uint32_t kFirstNameCount = 35;
constexpr uint32_t kLastNameCount = 50;
static_assert(std::size(kMaleFirst0) == kFirstNameCount && std::size(kFemaleFirst0) == kFirstNameCount &&
              std::size(kMaleFirst1) == kFirstNameCount);
static_assert(std::size(kLast0) == kLastNameCount && std::size(kLast1) == kLastNameCount);

// As long as the other lists of first names, so the same draw range fits it.
const char* const kNoFemaleFirst1[kFirstNameCount] = {"", "", "", "", "", "", "", "", "", "", "", "",
                                                      "", "", "", "", "", "", "", "", "", "", "", "",
                                                      "", "", "", "", "", "", "", "", "", "", ""};

// Scales a 32-bit draw to 0 .. n - 1: with 50 names a draw of 0x80000000 gives index 25.
uint32_t PickIndex(CBaseRandom& random, uint32_t n) {
  return uint32_t((uint64_t(random.NextU32()) * n) >> 32);
}

}  // namespace

// Name set 1 picks the second lists, any other number the first. Genders other than 0 and 1 get a
// last name alone and so use one draw instead of two, which matters where a sequence of draws must
// repeat.
std::string PickRandomName(int32_t nameSet, CBaseRandom& random, int32_t gender) {
  const bool second = nameSet == 1;
  std::string result;
  if (gender == 0 || gender == 1) {
    const char* const* firsts =
        gender == 0 ? (second ? kMaleFirst1 : kMaleFirst0) : (second ? kNoFemaleFirst1 : kFemaleFirst0);
    result += firsts[PickIndex(random, kFirstNameCount)];
    result += ' ';
  }
  result += (second ? kLast1 : kLast0)[PickIndex(random, kLastNameCount)];
  return result;
}

}  // namespace Logic::BK
