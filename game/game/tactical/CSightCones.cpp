#include "game/game/tactical/CSightCones.h"

namespace Game::BK {

CSightCones::CSightCones(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules) : m_mouse(mouse), m_rules(rules) {}

CSightCones::~CSightCones() { Stop(); }

void CSightCones::AddToRenderList(CScnList&, const Game::CWorldViewPass&) {}
void CSightCones::Stop() {}
void CSightCones::Clear() {}
void CSightCones::Collect(float) {}
bool CSightCones::IsConeShown(Logic::BK::CPlayer*) const { return false; }
void CSightCones::PostRequests(const std::map<int32_t, Logic::BK::CPlayer*>&, std::span<const CMatFrustumPlane>) {}

void CSightCones::SetColor(const CMatVector3& color, int index) {
  if (index >= 0 && index < kColorCount) m_colors[index] = color;
}

}  // namespace Game::BK
