// The draw set-up the nine MP members share, driven by a row per member: which shaders' registers take
// the transform, the specular constant and the samplers, and how the member blends and tests alpha.
#pragma once

#include <cstdint>

class CDspContext;
class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspTexture;

struct MtlMPSampler {
  int column;   // the pixel class's column of the sampler
  int texture;  // index into the member's textures; kMtlMPLayer for the layer
  int filter;
  int address;
};

constexpr int kMtlMPLayer = -1;

struct MtlMPMember {
  enum Blend { kByOpacity, kAlwaysTested, kBlended };
  uint32_t vertexFormat;
  bool lit;              // the context reaches the pixel shader; (1, 1, 0, 0) goes to the transform
  bool layered;          // the layer (from the context's record or the member's own) and its transform
  int specularColumn;    // (colour, exponent); -1 for none
  bool exponentOnly;     // the specular constant is (exponent, 0, 0, 0)
  int firstLightColumn;  // the context's first light as one slot; -1 for none
  Blend blend;
  int samplerCount;
  MtlMPSampler samplers[4];
};

// The vertex shader's column of the texture-coordinate transform.
constexpr int kMtlMPTransformColumn = 2;

// Runs the member's draw set-up; answers the vertex shader's bits OR the member's format. textures
// holds the member's textures in lookup order (the layer at index 1), specular its (r, g, b, exponent).
uint32_t MtlMPDraw(const MtlMPMember& member, CDspGeneratedVertexShader& vertexShader,
                   CDspGeneratedPixelShader& pixelShader, CDspTexture* const* textures,
                   const float specular[4], const CDspContext* context);
