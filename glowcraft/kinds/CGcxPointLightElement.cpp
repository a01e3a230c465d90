/*
 * Feeds the game one running light: the bounds are a cube of the template's largest radius, and
 * each visibility check writes the colour and radius that the getters return until the next one.
 */
#include "glowcraft/kinds/CGcxPointLightElement.h"

#include "glowcraft/kinds/CGcxPointLightTemplate.h"

namespace glowcraft {

CGcxPointLightElement::CGcxPointLightElement(CGcxEffect* effect, CGcxPointLightTemplate* lightTemplate)
    : CGcxEffectElement(effect, lightTemplate), m_lightTemplate(lightTemplate) {
  RefreshBounds();
}

void CGcxPointLightElement::UpdateBounds() {
  const float r = m_lightTemplate->GetBlock().maxRadius;
  SetLocalBox(CMatBox({-r, -r, -r}, {r, r, r}));
}

bool CGcxPointLightElement::IsVisible(float, float cycleFraction, float) {
  m_lightTemplate->GetBlock().Evaluate(cycleFraction, m_color, m_radius);
  return true;
}

}  // namespace glowcraft
