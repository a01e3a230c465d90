// The places an item can be on the item screens, and the four-character tags that name the item sources
// inside a screen.
#pragma once

#include <cstdint>

namespace Client::Interface {

enum EInventoryPlace : int32_t {
  INVENTORY_PRIMARY = 0,
  INVENTORY_SECONDARY = 1,
  INVENTORY_HEAD = 2,
  INVENTORY_GLASSES = 3,
  INVENTORY_TORSO = 4,
  INVENTORY_VEST = 5,
  INVENTORY_BOOTS = 6,
  INVENTORY_LEGS = 7,
  INVENTORY_PRIMARY_AMMO = 8,
  INVENTORY_PRIMARY_ATTACHMENT = 9,
  INVENTORY_BAG = 10,
  INVENTORY_OTHER = 11,
  INVENTORY_NONE = 12,
};

constexpr uint32_t MakeItemTag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
         uint32_t(uint8_t(d));
}

// The drag kind of every inventory slot: inventory drags never mix with the command lines' drags.
constexpr uint32_t kTagInventoryDrag = MakeItemTag('i', 'n', 'v', 't');
constexpr uint32_t kTagPlayer = MakeItemTag('p', 'l', 'y', 'r');
constexpr uint32_t kTagOther = MakeItemTag('o', 't', 'h', 'r');
constexpr uint32_t kTagMilitia = MakeItemTag('m', 'i', 'l', 't');
constexpr uint32_t kTagContainer = MakeItemTag('c', 'n', 't', 'r');
constexpr uint32_t kTagTrader = MakeItemTag('t', 'r', 'd', 'r');
constexpr uint32_t kTagSector = MakeItemTag('s', 'e', 'c', 't');

// The interface sound of a move the places refuse.
constexpr int32_t kRefusedSound = 24;

// The template elements of the character sheet that show the places 0..11.
extern const char* const kInventoryPlaceElements[INVENTORY_NONE];

}  // namespace Client::Interface
