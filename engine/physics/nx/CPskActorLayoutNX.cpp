/*
 * Collects the shapes and body settings of a physics actor and turns them into a platform actor
 * description on request. The Add methods append shape descriptions to two lists, primitives and
 * meshes, while the setters write into one body description. BuildDesc joins these at a given
 * pose, and both IsValid and VisitShapes work from its result, so they see the same shapes an
 * actor would get. Height fields are created in the SDK as soon as they are added and belong to
 * the layout until its destructor releases them.
 */
#include "engine/physics/nx/CPskActorLayoutNX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/CPskShapeVisitor.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/physics/nx/CPskMaterialNX.h"
#include "engine/physics/nx/CPskTriangleMeshNX.h"

namespace {

// Height field triangles whose material index equals this value are treated as holes, so a surface
// material with this index cannot be used on solid ground.
constexpr uint16_t kHoleMaterial = 8;
constexpr uint32_t kMaxHeightFieldSide = 8192;

// A null material, or one of another class, falls back to index 0 because the cast yields null.
uint16_t IndexOf(CPskMaterial* material) {
  auto* m = dynamic_cast<CPskMaterialNX*>(material);
  return m ? m->GetIndex() : 0;
}

}  // namespace

// The body description is filled in for a static layout too, but BuildDesc then leaves it out. A
// kinematic body starts with a mass of 10, while other bodies get the energy test for falling
// asleep.
CPskActorLayoutNX::CPskActorLayoutNX(NxPhysicsSDK* sdk, const std::string& name, bool isStatic,
                                     bool kinematic, uint16_t group)
    : m_static(isStatic), m_name(name) {
  m_shapes.sdk = sdk;
  m_shapes.group = group;
  m_body.solverIterationCount = 5;
  if (kinematic) {
    m_body.flags |= NX_BF_KINEMATIC;
    m_body.mass = 10;
  } else {
    m_body.flags |= NX_BF_ENERGY_SLEEP_TEST;
  }
}

// Shape descriptions hold plain pointers to these height fields, so nothing built from this layout
// may use them after this point.
CPskActorLayoutNX::~CPskActorLayoutNX() {
  for (NxHeightField* hf : m_shapes.heightFields)
    if (m_shapes.sdk) m_shapes.sdk->releaseHeightField(*hf);
}

void CPskActorLayoutNX::AddBox(CPskMaterial* material, const CMatVector3& dimensions,
                               const CMatMatrix43& pose) {
  NxShapeDesc s;
  s.type = NX_SHAPE_BOX;
  // Mirrored dimensions are accepted by dropping the sign: -2 becomes 2. The sphere and capsule
  // methods do the same with radius and height.
  s.dimensions = NxVec3{std::fabs(dimensions.x), std::fabs(dimensions.y), std::fabs(dimensions.z)};
  s.materialIndex = IndexOf(material);
  s.localPose = PskToNx(pose);
  s.group = m_shapes.group;
  m_shapes.primitives.push_back(s);
}

void CPskActorLayoutNX::AddSphere(CPskMaterial* material, float radius, const CMatMatrix43& pose) {
  NxShapeDesc s;
  s.type = NX_SHAPE_SPHERE;
  s.radius = std::fabs(radius);
  s.materialIndex = IndexOf(material);
  s.localPose = PskToNx(pose);
  s.group = m_shapes.group;
  m_shapes.primitives.push_back(s);
}

void CPskActorLayoutNX::AddCapsule(CPskMaterial* material, float radius, float height,
                                   const CMatMatrix43& pose) {
  NxShapeDesc s;
  s.type = NX_SHAPE_CAPSULE;
  s.radius = std::fabs(radius);
  s.height = std::fabs(height);
  s.materialIndex = IndexOf(material);
  s.localPose = PskToNx(pose);
  s.group = m_shapes.group;
  m_shapes.primitives.push_back(s);
}

void CPskActorLayoutNX::AddTriangleMesh(CPskTriangleMesh* mesh) {
  auto* nx = dynamic_cast<CPskTriangleMeshNX*>(mesh);
  NxShapeDesc s;
  s.type = NX_SHAPE_MESH;
  s.shapeFlags = NX_SF_FEATURE_INDICES;
  s.meshData = nx ? nx->GetNxMesh() : nullptr;  // no mesh: the body is refused when it is created
  s.group = m_shapes.group;
  m_shapes.meshes.push_back(s);
  // The owner is stored even when the cast above failed, because RemoveTriangleMesh relies on both
  // lists having the same length and order.
  m_shapes.meshOwners.push_back(mesh);
}

// Removes the first entry for the mesh, so a mesh added twice needs two calls. An unknown mesh
// changes nothing.
void CPskActorLayoutNX::RemoveTriangleMesh(CPskTriangleMesh* mesh) {
  auto it = std::find(m_shapes.meshOwners.begin(), m_shapes.meshOwners.end(), mesh);
  if (it == m_shapes.meshOwners.end()) return;
  // The index is taken before the erase, which invalidates the iterator, and then finds the
  // matching entry in the parallel list.
  const size_t k = size_t(it - m_shapes.meshOwners.begin());
  m_shapes.meshOwners.erase(it);
  m_shapes.meshes.erase(m_shapes.meshes.begin() + std::ptrdiff_t(k));
}

// Turns a block of 6-byte samples into a platform height field and adds a shape for it. countA
// counts the columns along z and countB the rows along x. On a false return the layout is
// unchanged.
bool CPskActorLayoutNX::AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t countA,
                                       uint32_t countB, const void* samples, uint32_t sampleBytes,
                                       const CMatVector3& scale, float verticalExtent) {
  if (!m_shapes.sdk || !samples || countA < 2 || countB < 2 || countA > kMaxHeightFieldSide ||
      countB > kMaxHeightFieldSide)
    return false;
  // Writing the test as a negation also rejects a NaN row scale. Columns may run backwards, but
  // rows may not.
  if (!(scale.x > 0) || scale.z == 0 || !std::isfinite(scale.x) || !std::isfinite(scale.y) ||
      !std::isfinite(scale.z))
    return false;
  // A negative column scale runs the columns towards -z: stored mirrored, from the far end.
  const bool mirrored = scale.z < 0;
  // The product is formed in 64 bits, so large counts cannot wrap round and pass the size test.
  if (uint64_t(countA) * countB * 6 > sampleBytes) return false;
  const uint32_t rows = countB, columns = countA;
  std::vector<NxHeightFieldSample> grid(size_t(rows) * columns);
  const auto* src = static_cast<const uint8_t*>(samples);
  for (uint32_t i = 0; i < rows; ++i) {
    for (uint32_t j = 0; j < columns; ++j) {
      // The source stores one whole column after another, the grid one row after another. With
      // countA 3 and countB 2, cell i 0, j 1 reads record 1 * 2 + 0 = 2 at byte 12. Mirrored, cell
      // i 0, j 0 reads column 2, which is record 4 at byte 24.
      const uint32_t source = mirrored ? columns - 1 - j : j;
      const uint8_t* rec = src + (size_t(source) * countB + i) * 6;
      NxHeightFieldSample& s = grid[size_t(i) * columns + j];
      // Bytes 0 and 1 hold the height, copied because the record may not be aligned, and byte 2
      // holds the material slot. The other three bytes are not read.
      std::memcpy(&s.height, rec, 2);
      const uint8_t slot = rec[2];
      // The slot selects from the caller's list, and a slot past its end gives material 0. The
      // index has just 7 bits here, so 130 would become 2.
      const uint8_t material = slot < materials.size() ? uint8_t(IndexOf(materials[slot]) & 0x7F) : 0;
      // The top bit is the tessellation flag that picks the cell's diagonal. Setting it where i +
      // j is odd makes the diagonals alternate like a chessboard: material 3 is stored as 131 in
      // odd cells and as 3 in even ones.
      s.materialIndex0 = uint8_t(material | (((i + j) & 1u) << 7));
      s.materialIndex1 = material;
    }
  }
  NxHeightFieldDesc desc;
  desc.nbRows = rows;
  desc.nbColumns = columns;
  desc.samples = grid.data();
  desc.sampleStride = sizeof(NxHeightFieldSample);
  desc.thickness = 0;
  desc.verticalExtent = verticalExtent;
  NxHeightField* hf = m_shapes.sdk->createHeightField(desc);
  if (!hf) return false;
  m_shapes.heightFields.push_back(hf);
  NxShapeDesc s;
  s.type = NX_SHAPE_HEIGHTFIELD;
  s.heightField = hf;
  s.heightScale = scale.y;
  s.rowScale = scale.x;
  // The shape gets a positive column scale, and the shift below puts the field back in place. With
  // 5 columns and a scale of -2, the origin moves to z -8, which is where source column 4, now
  // stored first, belongs.
  s.columnScale = mirrored ? -scale.z : scale.z;
  if (mirrored) s.localPose.t.z = float(columns - 1) * scale.z;
  s.materialIndexHighBits = 0;
  s.holeMaterial = kHoleMaterial;
  s.shapeFlags = 0;
  s.group = m_shapes.group;
  m_shapes.primitives.push_back(s);
  return true;
}

void CPskActorLayoutNX::SetMass(float mass) {
  if (!m_static) m_body.mass = mass;
}

void CPskActorLayoutNX::SetMassPosition(const CMatVector3& position) {
  if (!m_static) m_body.massLocalPose.t = PskToNx(position);
}

// Density goes into the actor description rather than the body, so unlike the mass it is also kept
// for a static layout.
void CPskActorLayoutNX::SetDensity(float density) { m_density = density; }

void CPskActorLayoutNX::SetAngularDamping(float value) {
  if (!m_static) m_body.angularDamping = value;
}

void CPskActorLayoutNX::SetLinearDamping(float value) {
  if (!m_static) m_body.linearDamping = value;
}

void CPskActorLayoutNX::FreezeRotation(int axis) {
  static const uint32_t kFlags[3] = {NX_BF_FROZEN_ROT_X, NX_BF_FROZEN_ROT_Y, NX_BF_FROZEN_ROT_Z};
  // An axis outside 0..2 is ignored. Calls add up, so freezing axis 0 and then axis 2 locks both.
  if (!m_static && axis >= 0 && axis < 3) m_body.flags |= kFlags[axis];
}

void CPskActorLayoutNX::SetKinematic(bool kinematic) {
  if (m_static) return;
  if (kinematic)
    m_body.flags |= NX_BF_KINEMATIC;
  else
    m_body.flags &= ~uint32_t(NX_BF_KINEMATIC);
}

NxActorDesc CPskActorLayoutNX::BuildDesc(const CMatMatrix43& pose) const {
  NxActorDesc desc;
  desc.globalPose = PskToNx(pose);
  desc.density = m_density;
  desc.flags = 0;
  desc.group = m_shapes.group;
  desc.shapes = m_shapes.primitives;
  desc.shapes.insert(desc.shapes.end(), m_shapes.meshes.begin(), m_shapes.meshes.end());
  // The description points at this layout's own body data, so it must not outlive the layout, and
  // later setter calls show through it. A null body is what makes the actor static.
  desc.body = m_static ? nullptr : &m_body;
  return desc;
}

bool CPskActorLayoutNX::IsValid() { return BuildDesc(CMatMatrix43()).isValid(); }

// Reports the shapes in the order of BuildDesc, each with its pose relative to the actor, since
// the description is built at the default pose.
void CPskActorLayoutNX::VisitShapes(CPskShapeVisitor& visitor) {
  const NxActorDesc desc = BuildDesc(CMatMatrix43());
  for (const NxShapeDesc& s : desc.shapes) {
    const CMatMatrix43 pose = PskFromNx(s.localPose);
    switch (s.type) {
      case NX_SHAPE_BOX:
        visitor.VisitBox(s.materialIndex, pose, PskFromNx(s.dimensions));
        break;
      case NX_SHAPE_SPHERE:
        visitor.VisitSphere(s.materialIndex, pose, s.radius);
        break;
      case NX_SHAPE_CAPSULE:
        visitor.VisitCapsule(s.materialIndex, pose, s.radius, s.height);
        break;
      case NX_SHAPE_HEIGHTFIELD: {
        const NxHeightField& hf = *s.heightField;
        std::vector<float> heights;
        hf.saveCells(heights);
        for (float& h : heights) h *= s.heightScale;
        // The extents count the gaps between samples, not the samples: 5 rows with a scale of 2
        // span 8. The heights were already multiplied by the height scale, which is also passed on
        // as the y component.
        const CMatVector3 size(s.rowScale * float(hf.getNbRows() - 1), s.heightScale,
                               s.columnScale * float(hf.getNbColumns() - 1));
        visitor.VisitHeightField(s.materialIndex, pose, heights, size, hf.getNbRows(), hf.getNbColumns());
        break;
      }
      case NX_SHAPE_MESH: {
        // A mesh whose cast failed in AddTriangleMesh has no data and is left out.
        if (!s.meshData) break;
        CPskTriangleMeshNX view(m_shapes.sdk, s.meshData, false);
        std::vector<CMatVector3> vertices;
        std::vector<int32_t> indices;
        view.GetVertices(vertices);
        view.GetIndices(indices);
        visitor.VisitTriangleMesh(s.materialIndex, pose, vertices, indices);
        break;
      }
      default:
        break;
    }
  }
}
