/*
 * Keeps an element in its display's list for as long as it lives, and splits a run of quad
 * vertices into indexed draws that fit the display's quad limit.
 */
#include "engine/ui/CUIDisplayElement.h"

#include <algorithm>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspMain.h"
#include "engine/ui/CUIDisplay.h"

CUIDisplayElement::CUIDisplayElement(CUIDisplay* display) : m_display(display) {
  if (m_display) m_display->AddElement(this);
}

CUIDisplayElement::~CUIDisplayElement() {
  if (m_display) m_display->RemoveElement(this);
}

void CUIDisplayElement::DrawQuads(int setHandle, uint32_t first, uint32_t count, uint32_t stride) const {
  CDspMain* display = CDspMain::Get();
  CDspBuffer* buffers = CDspBuffer::Get();
  const uint32_t limit = m_display ? m_display->GetQuadLimit() : 0;
  if (!display || !buffers || limit == 0) return;
  // The quad indices hold the display's quad limit: a longer batch is drawn in parts of at most that.
  for (uint32_t quads = count / 4, done = 0; done < quads;) {
    const uint32_t part = std::min(quads - done, limit);
    // The stream offset moves on by whole quads, so the same indices serve each part: with a limit
    // of 500, 1200 quads go out as 500, 500 and 200.
    buffers->SetStreamSource(setHandle, 0, (first + 4 * done) * stride, 0);
    display->DrawIndexed(4 * part, 2 * part, 0, 0, 0, 0);
    done += part;
  }
}
