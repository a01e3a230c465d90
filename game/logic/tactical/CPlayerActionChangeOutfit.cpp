#include "game/logic/tactical/CPlayerActionChangeOutfit.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {
constexpr int32_t kNoOutfitVisuals[CPlayerListener::kOutfitPlaces] = {-1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

CPlayerActionChangeOutfit::CPlayerActionChangeOutfit(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 0.1f, ACTION_CHANGE_OUTFIT) {}

int32_t CPlayerActionChangeOutfit::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionChangeOutfit::Notify(CPlayerListener& listener) {
  listener.OnChangeOutfit(kNoOutfitVisuals);
}

}  // namespace Logic::BK
