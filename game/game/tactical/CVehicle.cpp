#include "game/game/tactical/CVehicle.h"

namespace Game::BK {

CVehicle::CVehicle(Logic::BK::CVehicle* vehicle, Visual::CTemplateManager* templates)
    : m_vehicle(vehicle), m_templates(templates) {}

CVehicle::~CVehicle() = default;

void CVehicle::AddToRenderList(CScnList&, const Game::CWorldViewPass&) {}
void CVehicle::Place() {}
void CVehicle::Update(float) {}

}  // namespace Game::BK
