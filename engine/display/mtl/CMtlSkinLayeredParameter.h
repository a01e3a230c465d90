// The skin material's textures and its fixed colours: read from a stream it owns the textures, built
// in code it borrows them.
#pragma once

#include <cstdint>

class CDspTexture;

class CMtlSkinLayeredParameter {
 public:
  enum Layer { kDiffuse, kTranslucencySpecular, kNormal, kOverlayA, kOverlayB, kLayerCount };

  CMtlSkinLayeredParameter();
  virtual ~CMtlSkinLayeredParameter();

  // The first call on a parameter that owns its textures releases them all (every slot is emptied)
  // and leaves the textures to the caller from then on. An index outside 0..4 changes nothing.
  void SetLayer(int index, CDspTexture* texture);
  // Puts the four fixed colour vectors back.
  void ResetColours();

  CDspTexture* GetLayer(int index) const {
    return index >= 0 && index < kLayerCount ? m_layers[index] : nullptr;
  }
  bool TexturesBorrowed() const { return m_borrowed; }
  // Hemoglobin, melanin, neutral and the skin terms, four floats each, as the pixel shader takes them.
  const float* GetColours() const { return &m_colours[0][0]; }

 protected:
  void ReleaseOwnedLayers();

  CDspTexture* m_layers[kLayerCount] = {};
  bool m_borrowed = true;
  // Hemoglobin, melanin, neutral, skin terms: one array, uploaded as four registers at once.
  float m_colours[4][4];
};
