// A named volume template: its material, how its slices lie (across local x, y or z, or facing the
// viewer), how many there are, the day/night variants it shows in, and the slice geometry in the unit
// cube that its instances stretch to their boxes.
//
// Record (the stream's byte order): string name; u16 material type code; u8 kind; u16 slice count;
// u32 variant mask; u32 counts of vectors, scalars, integers and texture names; the vectors (3 f32
// each), scalars (f32), integers (u32) and names (strings). Values beyond the parameter record's
// room are read and dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/base/CBaseReferenceable.h"
#include "game/visual/volumefx/CMaterial.h"
#include "game/visual/volumefx/CRef.h"
#include "game/visual/volumefx/CTemplateDspMaterial.h"
#include "game/visual/volumefx/CVertices.h"

class CBaseStreamIn;
class CDspStdIndices;

namespace Visual::VolumeFX {

class CMaterialFactory;

class CTemplate : public CBaseReferenceable {
 public:
  // Slices of the view-facing kind take 6 vertices each, and 16-bit indices reach 65,535.
  static constexpr uint32_t kMaxSlices = 65535 / 6;
  static constexpr uint32_t kViewFacing = 3;

  // Reads the record and makes the material and the geometry. A record cut short, with counts beyond
  // the bytes left or a value that is not finite leaves the template not valid (and the stream failed
  // when it was cut short). A record asking for more slices than sliceAllowance is read whole but makes
  // neither material nor geometry: it is refused.
  CTemplate(CBaseStreamIn& in, CMaterialFactory* factory, uint32_t sliceAllowance = kMaxSlices);
  ~CTemplate() override;

  bool IsValid() const { return m_valid; }
  bool IsRefused() const { return m_refused; }
  // Draws the stack of slices of the volume, farthest first.
  void Render(CDspView& view, CDspContext* context, const CVolumeRecord& record);
  CDspMaterial* GetDspMaterial() { return &m_dspMaterial; }
  void AddMaterialToRenderList(CScnList& list, CDspContext* context, const CVolumeRecord& record);

  // The camera's forward axis in the volume's frame, of unit length ((0, 0, 1) where it has none).
  static CMatVector3 LocalViewDirection(const CDspView& view, const CVolumeRecord& record);
  // The view-facing slices of a box of the size seen along f: n x 6 positions in the unit cube into out;
  // answers the box's extent along the view.
  static float ViewSlices(const CMatVector3& size, const CMatVector3& f, uint32_t n, CMatVector3* out);
  // Puts the points of a convex polygon in order around their centroid, turning about the normal; drops
  // near-duplicates first and answers how many points are left.
  static int SortPolygon(CMatVector3* points, const CMatVector3& normal, int count);

  const std::string& GetName() const { return m_name; }
  uint16_t GetTypeCode() const { return m_typeCode; }
  uint32_t GetKind() const { return m_kind; }
  uint32_t GetSliceCount() const { return m_sliceCount; }
  uint32_t GetVariantMask() const { return m_variantMask; }
  CMaterial* GetMaterial() const { return m_material.Get(); }
  const CMaterialParameters& GetParameters() const { return m_parameters; }
  CVertices* GetVertices() const { return m_vertices.get(); }
  CDspStdIndices* GetIndices() const { return m_indices.get(); }
  // What the last Render wrote for the view-facing kind and found as thickness.
  float GetLastThickness() const { return m_lastThickness; }

 private:
  bool Read(CBaseStreamIn& in);
  void CreateGeometry();
  float BuildViewSlices(const CDspView& view, const CVolumeRecord& record);

  CMaterialFactory* m_factory;
  uint16_t m_typeCode = 0;
  CRef<CMaterial> m_material;
  CMaterialParameters m_parameters;
  std::string m_name;
  uint32_t m_kind = 0;
  uint32_t m_sliceCount = 0;
  uint32_t m_variantMask = 0;
  std::unique_ptr<CVertices> m_vertices;
  std::unique_ptr<CDspStdIndices> m_indices;
  CTemplateDspMaterial m_dspMaterial;
  int m_declaration = -1;
  bool m_valid = false;
  bool m_refused = false;
  float m_lastThickness = 0.0f;
};

}  // namespace Visual::VolumeFX
