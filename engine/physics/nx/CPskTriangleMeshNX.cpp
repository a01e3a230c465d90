/*
 * Reads a cooked mesh's counts, page bounds, indices and vertices out of the platform object, and
 * supplies the memory stream that cooked data is read from. Without a platform mesh the counts are
 * zero and the two list getters append nothing. Stream reads go through Take, which holds the one
 * bounds check.
 */
#include "engine/physics/nx/CPskTriangleMeshNX.h"

#include <algorithm>
#include <cstring>

#include "engine/physics/nx/CPskMemoryReadBufferNX.h"

namespace {

// Room for n more elements, growing to at least twice the capacity when they do not fit.
template <typename T>
void MakeRoom(std::vector<T>& v, size_t n) {
  // Reserving the exact size would reallocate again and again over many appends. With 90 elements,
  // capacity 100 and n = 20 it reserves 200, not 110.
  if (v.size() + n > v.capacity()) v.reserve(std::max(v.capacity() * 2, v.size() + n));
}

}  // namespace

CPskTriangleMeshNX::~CPskTriangleMeshNX() {
  if (m_owns && m_mesh && m_sdk) m_sdk->releaseTriangleMesh(*m_mesh);
}

uint32_t CPskTriangleMeshNX::GetTriangleCount() { return m_mesh ? m_mesh->getTriangleCount() : 0; }
uint32_t CPskTriangleMeshNX::GetVertexCount() { return m_mesh ? m_mesh->getVertexCount() : 0; }
uint32_t CPskTriangleMeshNX::GetPageCount() { return m_mesh ? m_mesh->getPageCount() : 0; }

CMatBox CPskTriangleMeshNX::GetPageBounds(uint32_t page) {
  if (!m_mesh || page >= m_mesh->getPageCount())
    return CMatBox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1));
  const NxBounds3& b = m_mesh->getPageBounds(page);
  return CMatBox(CMatVector3(b.min.x, b.min.y, b.min.z), CMatVector3(b.max.x, b.max.y, b.max.z));
}

void CPskTriangleMeshNX::GetIndices(std::vector<int32_t>& out) {
  if (!m_mesh) return;
  const uint32_t width = m_mesh->getIndexWidth(), stride = m_mesh->getTriangleStride();
  // An unknown index width is refused before the output changes; what the caller already had in it
  // stays.
  if (width != 1 && width != 2 && width != 4) return;
  const uint32_t count = m_mesh->getTriangleCount();
  MakeRoom(out, size_t(count) * 3);
  const auto* base = static_cast<const uint8_t*>(m_mesh->getIndices());
  for (uint32_t t = 0; t < count; ++t) {
    // Triangles are stepped by the stride, which may exceed three indices; memcpy below reads the
    // wider ones without needing alignment.
    const uint8_t* tri = base + size_t(t) * stride;
    for (int k = 0; k < 3; ++k) {
      if (width == 1) {
        out.push_back(tri[k]);
      } else if (width == 2) {
        uint16_t v;
        std::memcpy(&v, tri + 2 * k, 2);
        out.push_back(v);
      } else {
        uint32_t v;
        std::memcpy(&v, tri + 4 * k, 4);
        out.push_back(int32_t(v));
      }
    }
  }
}

void CPskTriangleMeshNX::GetVertices(std::vector<CMatVector3>& out) {
  if (!m_mesh) return;
  const uint32_t count = m_mesh->getVertexCount(), stride = m_mesh->getVertexStride();
  MakeRoom(out, count);
  const auto* base = reinterpret_cast<const uint8_t*>(m_mesh->getVertices());
  for (uint32_t v = 0; v < count; ++v) {
    float p[3];
    std::memcpy(p, base + size_t(v) * stride, sizeof p);
    out.emplace_back(p[0], p[1], p[2]);
  }
}

// --- Memory stream --------------------------------------------------------------------------------

bool CPskMemoryReadBufferNX::Take(void* out, uint32_t size) const {
  // A failed read moves the position to the end, so later reads give zeros too. With 3 bytes left,
  // a dword read returns 0 and drops the 3, and the next byte read is 0 as well. Comparing the
  // bytes left avoids forming a pointer past the end.
  if (m_failed || uint64_t(m_end - m_position) < size) {
    std::memset(out, 0, size);
    m_failed = true;
    m_position = m_end;
    return false;
  }
  std::memcpy(out, m_position, size);
  m_position += size;
  return true;
}

uint8_t CPskMemoryReadBufferNX::readByte() const { return TakeValue<uint8_t>(); }
uint16_t CPskMemoryReadBufferNX::readWord() const { return TakeValue<uint16_t>(); }
uint32_t CPskMemoryReadBufferNX::readDword() const { return TakeValue<uint32_t>(); }
float CPskMemoryReadBufferNX::readFloat() const { return TakeValue<float>(); }
double CPskMemoryReadBufferNX::readDouble() const { return TakeValue<double>(); }
void CPskMemoryReadBufferNX::readBuffer(void* buffer, uint32_t size) const { Take(buffer, size); }
