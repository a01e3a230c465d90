/*
 * Turns a template record into live interface elements, depth first. CreateFromTemplate resolves
 * layout, style and texts, asks one of the virtual Create methods for the element, fills it in,
 * hangs it under its parent and then repeats this for the child records with the new element as
 * their parent. A derived screen can swap the element class in a Create method and pick up the
 * results in the two hooks, which do nothing here.
 */
#include "engine/ui/CUITemplatesVisitor.h"

#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUIWindowFrame.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/CUIWindowImageView.h"
#include "engine/ui/CUIWindowTextButton.h"
#include "engine/ui/CUIWindowTextView.h"

CUITemplatesVisitor::~CUITemplatesVisitor() = default;

void CUITemplatesVisitor::OnElementCreated(const std::string&, CUIWindowElement*) {}
void CUITemplatesVisitor::OnButtonConfigured(const std::string&, CUIWindowButtonElement*) {}

// The Create methods return a bare new element; CreateFromTemplate hands it to the parent window,
// which deletes it with its other children.
CUIWindowElement* CUITemplatesVisitor::CreateTextButton(const std::string&, const CUIRect& rect,
                                                        CUIStyle* style, int32_t command,
                                                        const std::u16string& text) {
  return new CUIWindowTextButton(rect, style, command, text);
}

CUIWindowElement* CUITemplatesVisitor::CreateImageButton(const std::string&, const CUIRect& rect,
                                                         CUIStyle* style, int32_t command) {
  return new CUIWindowImageButton(rect, style, command);
}

CUIWindowElement* CUITemplatesVisitor::CreateTextView(const std::string&, const CUIRect& rect,
                                                      CUIStyle* style, const std::u16string& text) {
  return new CUIWindowTextView(rect, style, text);
}

CUIWindowElement* CUITemplatesVisitor::CreateImageView(const std::string&, const CUIRect& rect,
                                                       CUIStyle* style) {
  return new CUIWindowImageView(rect, style);
}

CUIWindowElement* CUITemplatesVisitor::CreateFrame(const std::string&, const CUIRect& rect, CUIStyle* style) {
  return new CUIWindowFrame(rect, style);
}

CUIWindowElement* CUITemplatesVisitor::CreateFromTemplate(const CUIWindowTemplate& record,
                                                          const std::map<int32_t, std::string>& styleNames,
                                                          const std::map<int32_t, CUIStyleImage>& images,
                                                          CUIWindow* parent, int layerOffset) {
  if (!parent || !m_desktop) return nullptr;
  // Children are laid out against the rectangle of the element just made for their parent record,
  // so a parent has to exist before its children.
  const CUIRect rect = LayoutRectangle(record.layout, parent->GetRect());
  const auto styleName = styleNames.find(record.styleId);
  if (styleName == styleNames.end()) return nullptr;
  CUIStyle* style = m_desktop->GetStyle(styleName->second);
  if (!style) return nullptr;
  // Text 0 is the caption, 1 and 2 are the tool tips. An id of -1 or a context without a table
  // leaves the string empty.
  std::u16string texts[3];
  for (int i = 0; i < 3; ++i) {
    if (record.texts[i].id == -1) continue;
    if (const CUIText* table = m_desktop->GetTextTable(record.texts[i].context))
      texts[i] = table->GetText(uint32_t(record.texts[i].id));
  }
  CUIWindowElement* element = nullptr;
  CUIWindowButtonElement* button = nullptr;
  switch (record.kind) {
    case 0:
      element = CreateFrame(record.name, rect, style);
      break;
    case 2:
      element = CreateImageView(record.name, rect, style);
      break;
    case 3:
      // The text id decides, not the text: a caption whose table is missing still gives a text
      // button, with an empty caption.
      element = record.texts[0].id == -1
                    ? CreateImageButton(record.name, rect, style, record.command)
                    : CreateTextButton(record.name, rect, style, record.command, texts[0]);
      // An override may return null or something other than a button; the cast then gives null and
      // the button steps are skipped.
      button = dynamic_cast<CUIWindowButtonElement*>(element);
      if (button) {
        button->m_parameter = record.parameter;
        button->m_toolTip = texts[1];
        button->m_toolTip2 = texts[2];
      }
      break;
    default:
      element = CreateTextView(record.name, rect, style, texts[0]);
      break;
  }
  // Stops this record and its children; the caller's loop goes on with the siblings.
  if (!element) return nullptr;
  if (record.imageId != -1) {
    const auto image = images.find(record.imageId);
    if (image != images.end()) {
      element->m_image = image->second.texture;
      element->SetImageRect(image->second.source);
    }
  }
  element->m_layer = UIElementLayer(record.layer, layerOffset);
  if (record.flags & 1) element->m_elementFlags |= kUIElementWrap;
  if (record.flags & 2) element->m_elementFlags |= kUIElementCentreImage;
  if (record.flags & 4) element->m_elementFlags |= kUIElementToggle;
  // An alignment of 3 keeps the one the element already has.
  if (record.textAlignment != 3) element->m_horizontal = record.textAlignment;
  parent->AddChild(element);
  // Called once the element is in the tree, but before a button gets its properties;
  // OnButtonConfigured follows when they are set.
  OnElementCreated(record.name, element);
  if (button) {
    for (const auto& [key, value] : record.properties) button->SetProperty(key, value);
    OnButtonConfigured(record.name, button);
  }
  for (const auto& child : record.children)
    CreateFromTemplate(*child, styleNames, images, element, layerOffset);
  return element;
}
