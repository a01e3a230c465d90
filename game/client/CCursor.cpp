/*
 * Turns a requested shape into a cursor resource id and passes locking and visibility to the input
 * system's cursor; m_changed tells CApplication::Tick to refresh the cursor.
 */
#include "game/client/CCursor.h"

#include "engine/input/CCntrlMain.h"
#include "game/client/CGameApplication.h"

namespace Client {

const int CCursor::kShapeResources[kShapeCount] = {
    104, 109, 110, 102, 107, 105, 108, 103, 106, 115, 123, 116, 117, 125, 124, 118, 119, 132, 131, 126, 120,
    121, 122, 120, 120, 127, 120, 112, 113, 111, 114, 130, 129, 128, 137, 143, 139, 141, 138, 142, 140, 144,
};

int CCursor::SetShape(int index) {
  m_shape = index;
  // An index outside the table (the "none" shape among them) keeps the current resource.
  if (index < 0 || index >= kShapeCount) return m_resourceId;
  const int id = kShapeResources[index];
  // Shapes can share a resource: 120 stands at 20, 23, 24 and 26, so switching among those raises
  // no change.
  if (id != m_resourceId) {
    m_resourceId = id;
    m_changed = true;
  }
  return id;
}

void CCursor::SetLocked(bool locked) {
  CCntrlMain* input = CCntrlMain::Get();
  if (input != nullptr && input->GetSystemCursor() != nullptr)
    input->GetSystemCursor()->SetCursorLocked(locked);
}

void CCursor::SetHidden(bool hidden) {
  CCntrlMain* input = CCntrlMain::Get();
  if (input != nullptr && input->GetSystemCursor() != nullptr)
    input->GetSystemCursor()->ShowSystemCursor(!hidden);
  m_changed = true;
}

}  // namespace Client
