// The base of the volume materials: the parameter record, shared by counted references (a template holds
// one). While the render list collects, a material may hand the list what it needs (the fog kind its fog
// volume); when the list reaches a volume, the material sets up the draw of its slice stack.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseReferenceable.h"
#include "code_shared/base/CBaseSmallObject.h"
#include "game/visual/volumefx/CMaterialDescription.h"
#include "game/visual/volumefx/CMaterialParameters.h"
#include "game/visual/volumefx/CVolumeRecord.h"

class CDspContext;
class CDspView;
class CScnList;

namespace Visual::VolumeFX {

class CMaterial : public CBaseReferenceable, public CBaseSmallObject {
 public:
  // The type codes of the three kinds.
  static constexpr uint16_t kColorCode = 0x434D;
  static constexpr uint16_t kTexture2DCode = 0x5432;
  static constexpr uint16_t kFogCode = 0x5646;

  // Starts with one reference, the creator's.
  explicit CMaterial(const CMaterialParameters& parameters)
      : CBaseReferenceable(1), m_parameters(parameters) {}
  ~CMaterial() override = default;

  virtual void AddToRenderList(CScnList& list, CDspContext* context, const CVolumeRecord& record);
  // thickness: world units through the volume along the view (or the slice axis); slices: how many
  // slices the stack has. False: nothing is to be drawn.
  virtual bool BeginDraw(CDspView& view, const CDspContext* context, const CVolumeRecord& record,
                         float thickness, uint32_t slices, const CMatVector3& sliceFactors) = 0;
  virtual void EndDraw() = 0;
  virtual void Describe(CMaterialDescription& description) const = 0;

  const CMaterialParameters& GetParameters() const { return m_parameters; }

  // The alpha of each of n slices that together let through what the opacity leaves of the thickness.
  // Colour kind: opacity per metre, transmittance held in [1e-6, 1].
  static float ColorSliceAlpha(float opacity, float thickness, uint32_t slices);
  // Texture kind: transmittance held in [1e-4, 1], lowered further above full opacity; the alpha is
  // kept within [0, 1].
  static float TextureSliceAlpha(float opacity, float thickness, uint32_t slices);

 protected:
  // The draw states of the slices: alpha blending without alpha test, depth test without writes, no
  // culling; and the states restored after them.
  static void SetSliceStates();
  static void RestoreStates();

  CMaterialParameters m_parameters;
};

}  // namespace Visual::VolumeFX
