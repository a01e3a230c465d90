// Registration of material handlers in the display's table.
#include "engine/display/CDspMaterialHandler.h"

#include "engine/display/CDspMain.h"

CDspMaterialHandler::CDspMaterialHandler(const char* name) : m_name(name ? name : "") {
  if (CDspMain* display = CDspMain::Get()) m_slot = display->GetMaterialHandlers().Add(this);
}

CDspMaterialHandler::~CDspMaterialHandler() {
  // A plain delete empties the family slot too, so Acquire makes a new handler rather than
  // returning a dangling one.
  if (m_familySlot && *m_familySlot == this) *m_familySlot = nullptr;
  if (CDspMain* display = CDspMain::Get()) {
    // The table entry is removed only while it still holds this handler, which spares a later
    // occupant of the slot.
    if (m_slot >= 0 && display->GetMaterialHandlers().Get(m_slot) == this)
      display->GetMaterialHandlers().Remove(m_slot);
  }
}

void CDspMaterialHandler::Release() {
  if (m_familySlot && *m_familySlot == this) *m_familySlot = nullptr;
  m_familySlot = nullptr;
  delete this;
}
