// What the strategic map's windows reach of the running game through the desktop: the rules root, its
// world, and the texts and images of the template library.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUIRect.h"

class CDspTexture;

namespace Logic::BK {
class CSystem;
class CWorld;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

Logic::BK::CSystem* GetStrategicRules(const CDesktop* desktop);
Logic::BK::CWorld* GetStrategicWorld(const CDesktop* desktop);
const std::u16string& StrategicMainText(const CDesktop* desktop, int32_t id);
const std::u16string& StrategicHelpText(const CDesktop* desktop, int32_t id);
// The image of the template library; false (texture and source unchanged) when it has none of that id.
bool GetStrategicImage(const CDesktop* desktop, int32_t id, CDspTexture*& texture, CUIRect& source);

}  // namespace Client::Interface
