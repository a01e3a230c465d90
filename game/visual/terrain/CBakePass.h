// What the colour and the normal bake have in common: each record's patch drawn as its grid into the
// scratch target at its rectangle, with the layer placement, mask and rectangle constants, then its
// decals painted and the rectangle copied into the page with its border.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CDspGeneratedVertexShader;
class CDspPixelShaderSelect;
class CDspView;

namespace PatchGround {

class CBakeAtlas;
class CBakeEdgeDilation;
class CBakeOverlayShaders;
class CBakeRecord;
class CBuffer;
class CLayerMaskManager;
class CTextureManager;

// The sampler stages of the bake pixel shaders: four layers, the layer mask, the masks of layers 1 to 3.
struct CBakeSamplers {
  int layers[4] = {-1, -1, -1, -1};
  int layerMask = -1;
  int masks[3] = {-1, -1, -1};
};

class CBakePass {
 public:
  CBakePass(CBakeAtlas* atlas, CBakeOverlayShaders* overlays, CBuffer* buffer, float sampleSpacing);
  virtual ~CBakePass();
  CBakePass(const CBakePass&) = delete;
  CBakePass& operator=(const CBakePass&) = delete;

  // The five vertex registers of a record: layer placements (4), rotations (4), grid, layer mask and the
  // rectangle's placement in clip units.
  struct Constants {
    float placement[4][4];
    float rotation[4][4];
    float grid[4];
    float mask[4];
    float rect[4];
  };
  static Constants BuildConstants(const CBakeRecord& record, const CLayerMaskManager* masks,
                                  const CBakeAtlas& atlas, float sampleSpacing);

  const CBakeSamplers& GetSamplers() const { return m_samplers; }

 protected:
  // Bakes every record in order; false when the scratch view cannot begin (or begin again).
  bool RunRecords(const std::vector<CBakeRecord*>& records, const CLayerMaskManager* masks,
                  const CTextureManager* textures, CBakeEdgeDilation& dilation, float heightRange);
  // The pass's shaders and samplers, and (colour) its states again.
  virtual void ApplyShaders() = 0;
  virtual bool IsNormalPass() const = 0;
  // Paints the record's decals; rect as GetRectEx without half texel or border.
  virtual void DrawOverlays(const CBakeRecord& record, const float rect[4]) = 0;
  void ReadSamplers(const int32_t* row, int layer0, int layerMask, int mask1);
  void SetSamplerStates();

  CBakeAtlas* m_atlas;
  CBakeOverlayShaders* m_overlays;
  CBuffer* m_buffer;
  float m_sampleSpacing;
  CBakeSamplers m_samplers;
  CDspGeneratedVertexShader* m_vertexShader = nullptr;  // the pass's own
};

}  // namespace PatchGround
