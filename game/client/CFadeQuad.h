// The full-screen black quad that fades the picture to black and back.
#pragma once

#include <cstdint>
#include <memory>

class CDspIndices;
class CDspMonoColorMaterial;
class CDspVertices;
class CDspView;

namespace Client {

class CFadeQuad {
 public:
  enum EState : int32_t { kIdle = 0, kFadingIn = 1, kOpaque = 2, kFadingOut = 3 };

  CFadeQuad();
  ~CFadeQuad();

  void Update(float seconds);
  // Draws over whatever the view holds with its mono-colour material; nothing while idle or without a
  // view. The view's own constants go up again with its next world transform.
  void Draw(CDspView* view);

  // The material's alpha: blend mode 3 while below 1, else 0.
  void SetAlpha(float alpha) {
    m_alpha = alpha;
    m_blendMode = alpha < 1.0f ? 3 : 0;
  }
  float GetAlpha() const { return m_alpha; }
  int GetBlendMode() const { return m_blendMode; }
  int GetDrawCount() const { return m_draws; }

  float m_colour[3] = {0.0f, 0.0f, 0.0f};
  float m_elapsed = 0.0f;
  int32_t m_state = kIdle;
  float m_fadeInDuration = 0.0f;
  float m_fadeOutDelay = 0.0f;
  float m_fadeOutDuration = 0.0f;
  // Two triangles over corners just outside the clip-space square, so the quad covers the screen.
  static const uint16_t kIndices[6];
  static const float kPositions[4][3];

 private:
  float m_alpha = 0.0f;
  int m_blendMode = 3;
  int m_draws = 0;
  std::unique_ptr<CDspMonoColorMaterial> m_material;
  std::unique_ptr<CDspVertices> m_vertices;
  std::unique_ptr<CDspIndices> m_indices;
  int m_declaration = -1;
};

}  // namespace Client
