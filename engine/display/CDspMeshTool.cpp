// Working copies of the mesh tool.
#include "engine/display/CDspMeshTool.h"

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"

namespace DspMeshToolDetail {

// The cast is unchecked: the source must really be a Kind, which ForKind derives from the format
// alone. The caller owns the copy.
template <class Kind>
CDspVertices* CopyAs(const CDspVertices& source) {
  return new Kind(static_cast<const Kind&>(source));
}

template <class Kind>
CDspVertices* MakeAs(uint32_t count) {
  return new Kind(count, 0);
}

// Calls f.template operator()<Kind>() for the kind of the format; null for another format.
template <class F>
CDspVertices* ForKind(uint32_t format, F&& f) {
  // The format is compared as a whole, so a combination of bits that is not listed gives null even
  // if each bit is known. A new vertex kind needs a case here before it can be copied or made.
  switch (format) {
    case DspVertexFormat::kSimple:
      return f.template operator()<CDspSimpleVertices>();
    case DspVertexFormat::kRigidSkinned:
      return f.template operator()<CDspRigidSkinnedVertices>();
    case DspVertexFormat::kSkinned:
      return f.template operator()<CDspSkinnedVertices>();
    case DspVertexFormat::kTangentFrame:
      return f.template operator()<CDspTangentVertices>();
    case DspVertexFormat::kColor:
      return f.template operator()<CDspColorVertices>();
    case DspVertexFormat::kScreen:
      return f.template operator()<CDspScreenVertices>();
    case DspVertexFormat::kUV:
      return f.template operator()<CDspUVVertices>();
    case DspVertexFormat::kStd:
      return f.template operator()<CDspStdVertices>();
    case DspVertexFormat::kStdColored:
      return f.template operator()<CDspStdColoredVertices>();
    case DspVertexFormat::k2ndUV:
      return f.template operator()<CDsp2ndUVVertices>();
    case DspVertexFormat::kSingleScalar:
      return f.template operator()<CDspSingleScalarVertices>();
    case DspVertexFormat::kCompressed16Byte:
      return f.template operator()<CDspCompressed16ByteVertices>();
    case DspVertexFormat::kCompressed32Byte:
      return f.template operator()<CDspCompressed32ByteVertices>();
    default:
      return nullptr;
  }
}

}  // namespace DspMeshToolDetail

CDspVertices* CDspMeshTool::CopyVertices(const CDspVertices& source) {
  return DspMeshToolDetail::ForKind(source.GetFormat(),
                                    [&]<class Kind>() { return DspMeshToolDetail::CopyAs<Kind>(source); });
}

CDspVertices* CDspMeshTool::MakeVertices(uint32_t format, uint32_t count) {
  return DspMeshToolDetail::ForKind(format,
                                    [&]<class Kind>() { return DspMeshToolDetail::MakeAs<Kind>(count); });
}

// Either source may be null, and its working set then stays null too; so does the vertex set when
// the format has no case in ForKind. The sources are kept as plain pointers and are not deleted
// here.
CDspMeshTool::CDspMeshTool(CDspIndices* indices, CDspVertices* vertices)
    : m_sourceIndices(indices), m_sourceVertices(vertices) {
  if (vertices) m_vertices.reset(CopyVertices(*vertices));
  if (indices) {
    // A nonzero index size selects the big index class, and the cast relies on that flag matching
    // the object's real type.
    if (indices->GetIndexSize())
      m_indices = std::make_unique<CDspBigIndices>(static_cast<const CDspBigIndices&>(*indices));
    else
      m_indices = std::make_unique<CDspStdIndices>(static_cast<const CDspStdIndices&>(*indices));
  }
}

// Defined here because the header only declares the set classes, and deleting them needs their
// full types. Sets already taken by the caller are no longer held.
CDspMeshTool::~CDspMeshTool() = default;

// Frees the previous working set, so pointers from GetVertices must not be used afterwards.
// Without a source set nothing changes.
void CDspMeshTool::CreateVertices(uint32_t count) {
  if (m_sourceVertices) m_vertices.reset(MakeVertices(m_sourceVertices->GetFormat(), count));
}
