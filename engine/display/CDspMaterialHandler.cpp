// Registration of material handlers in the display's table.
#include "engine/display/CDspMaterialHandler.h"

#include "engine/display/CDspMain.h"

CDspMaterialHandler::CDspMaterialHandler() {
  if (CDspMain* display = CDspMain::Get()) m_slot = display->GetMaterialHandlers().Add(this);
}

CDspMaterialHandler::~CDspMaterialHandler() {
  if (CDspMain* display = CDspMain::Get()) {
    if (m_slot >= 0 && display->GetMaterialHandlers().Get(m_slot) == this)
      display->GetMaterialHandlers().Remove(m_slot);
  }
}
