// What a screen derives from to show a template: it receives every element the template makes by its
// record name, and may make its own element classes in place of the standard ones.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowTemplate.h"

class CUIDesktop;
class CUIWindowButtonElement;
class CUIWindowElement;

class CUITemplatesVisitor {
 public:
  explicit CUITemplatesVisitor(CUIDesktop* desktop) : m_desktop(desktop) {}
  virtual ~CUITemplatesVisitor();

  virtual void OnElementCreated(const std::string& name, CUIWindowElement* element);
  virtual void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button);
  virtual CUIWindowElement* CreateTextButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                             int32_t command, const std::u16string& text);
  virtual CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                              int32_t command);
  virtual CUIWindowElement* CreateTextView(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                           const std::u16string& text);
  virtual CUIWindowElement* CreateImageView(const std::string& name, const CUIRect& rect, CUIStyle* style);
  virtual CUIWindowElement* CreateFrame(const std::string& name, const CUIRect& rect, CUIStyle* style);

  // Makes the record's element under parent with its children; null (and nothing made) when the
  // record's style is unknown or a creation gives none.
  CUIWindowElement* CreateFromTemplate(const CUIWindowTemplate& record,
                                       const std::map<int32_t, std::string>& styleNames,
                                       const std::map<int32_t, CUIStyleImage>& images, CUIWindow* parent,
                                       int layerOffset);

  CUIDesktop* GetDesktop() const { return m_desktop; }

 protected:
  CUIDesktop* m_desktop;
};
