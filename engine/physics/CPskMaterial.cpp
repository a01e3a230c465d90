/*
 * Stores friction and restitution and applies each change at once; a static friction call with
 * (0.5, -1) stores 0.5 for both directions.
 */
#include "engine/physics/CPskMaterial.h"

void CPskMaterial::SetStaticFriction(float value, float second) {
  m_staticFriction = value;
  m_staticFrictionV = second == -1.0f ? value : second;
  Apply();
}

void CPskMaterial::SetDynamicFriction(float value, float second) {
  m_dynamicFriction = value;
  m_dynamicFrictionV = second == -1.0f ? value : second;
  Apply();
}

void CPskMaterial::SetRestitution(float value) {
  m_restitution = value;
  Apply();
}
