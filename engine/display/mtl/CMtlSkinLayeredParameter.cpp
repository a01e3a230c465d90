/*
 * Keeps five texture slots and four colour vectors, with one flag deciding whether the slots are
 * deleted here. The release runs both on destruction and before a slot is replaced, and it sets
 * the flag so that a second run does nothing.
 */
#include "engine/display/mtl/CMtlSkinLayeredParameter.h"

#include "engine/display/CDspTexture.h"

// The colour array has no initialiser of its own, so it must be filled here.
CMtlSkinLayeredParameter::CMtlSkinLayeredParameter() { ResetColours(); }

CMtlSkinLayeredParameter::~CMtlSkinLayeredParameter() { ReleaseOwnedLayers(); }

void CMtlSkinLayeredParameter::ReleaseOwnedLayers() {
  if (m_borrowed) return;
  for (CDspTexture*& texture : m_layers) {
    delete texture;
    texture = nullptr;
  }
  m_borrowed = true;
}

void CMtlSkinLayeredParameter::SetLayer(int index, CDspTexture* texture) {
  if (index < 0 || index >= kLayerCount) return;
  // No slot may keep pointing at a released texture.
  ReleaseOwnedLayers();
  m_layers[index] = texture;
}

void CMtlSkinLayeredParameter::ResetColours() {
  const float colours[4][4] = {{0.58f, 0.2f, 0.24f, 1.0f},
                               {1.0f, 0.71f, 0.32f, 1.0f},
                               {0.87f, 0.91f, 0.96f, 1.0f},
                               {3.0f, 15.0f, 0.1f, 0.2f}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) m_colours[i][k] = colours[i][k];
}
