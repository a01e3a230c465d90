// The tutorial's two windows: the current step's text, and the report of a completed or failed step.
#pragma once

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Client::Interface {

class CDesktop;

// Elements are bound by name but addressed by their index in the names table, so the order of the
// names matters: index 1 must be the text.
class CTutorialMainWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  CTutorialMainWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId, const char* const* names,
                      uint32_t count);
  ~CTutorialMainWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  bool Update(CUIControls& input, float seconds) override;
  void ShowStep(int step);
  void FadeOut();

  CElementTable& GetElements() { return m_elements; }
  const CUIFade& GetFade() const { return m_fade; }

 protected:
  void FadeIn();

  CDesktop* m_owner;
  CElementTable m_elements;
  // Update advances it and hides the window once it has faded out.
  CUIFade m_fade;
};

// Needs two more names, the success and failure marks at indexes 2 and 3; each report shows one
// and hides the other.
class CTutorialResultWindow : public CTutorialMainWindow {
 public:
  CTutorialResultWindow(CDesktop* desktop, const CUIRect& rect);
  void ShowResult(int step, bool success);
};

}  // namespace Client::Interface
