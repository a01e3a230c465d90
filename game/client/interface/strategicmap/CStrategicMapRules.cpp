/*
 * Lets the map's windows run with parts of the game absent: a null desktop, rules root or world
 * gives null, and a null desktop gives the shared empty text, so callers test one result rather
 * than each step on the way.
 */
#include "game/client/interface/strategicmap/CStrategicMapRules.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {
// Lives as long as the program because the text functions return references; a local string would
// leave their callers with a dangling one.
const std::u16string kEmpty;
}

Logic::BK::CSystem* GetStrategicRules(const CDesktop* desktop) {
  if (desktop == nullptr) return nullptr;
  // The desktop's own rules win over the meta game's when both are set.
  if (Logic::BK::CSystem* rules = desktop->GetRules()) return rules;
  // A host without a game system hands its rules to the screens.
  return desktop->GetMetaGame().rules;
}

Logic::BK::CWorld* GetStrategicWorld(const CDesktop* desktop) {
  Logic::BK::CSystem* rules = GetStrategicRules(desktop);
  return rules ? rules->GetWorld() : nullptr;
}

const std::u16string& StrategicMainText(const CDesktop* desktop, int32_t id) {
  return desktop ? desktop->GetText(kTextMain, id) : kEmpty;
}

const std::u16string& StrategicHelpText(const CDesktop* desktop, int32_t id) {
  return desktop ? desktop->GetText(kTextHelp, id) : kEmpty;
}

bool GetStrategicImage(const CDesktop* desktop, int32_t id, CDspTexture*& texture, CUIRect& source) {
  const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr;
  const CUIStyleImage* image = templates ? CUITemplatesLookup::GetImage(id, *templates) : nullptr;
  if (image == nullptr) return false;
  texture = image->texture;
  source = image->source;
  return true;
}

}  // namespace Client::Interface
