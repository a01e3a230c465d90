// The vertex kinds of the interface renderer and its elements, and the stream that fills one of two
// alternating vertex sets of a kind per frame.
#pragma once

#include <cstdint>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspVertices.h"

struct CUITextureVertex {
  int16_t x, y;  // pixels
  uint32_t colour;
  int16_t u, v;  // texels
};
struct CUIFontVertex {
  int16_t x, y;
  uint32_t colour;
  uint32_t mask;  // the page channel of the glyph, as a colour
  int16_t u, v;
};
struct CUILineVertex {
  int16_t x, y;
  uint32_t colour;
};
struct CUITextureVertex3D {
  float x, y, z;  // x, y fractions of the target; z the projective weight
  uint32_t colour, colour2;
  float u, v;  // texels
};
struct CUIVideoVertex {
  float x, y, z;
  float u, v;  // 0..1 over the texture
};
static_assert(sizeof(CUITextureVertex) == 12 && sizeof(CUIFontVertex) == 16 && sizeof(CUILineVertex) == 8 &&
              sizeof(CUITextureVertex3D) == 28 && sizeof(CUIVideoVertex) == 20);

class CUITextureVertices : public CDspVerticesOf<0x06008000> {
 public:
  using Vertex = CUITextureVertex;
  using CDspVerticesOf::CDspVerticesOf;
};
class CUIFontVertices : public CDspVerticesOf<0x06018000> {
 public:
  using Vertex = CUIFontVertex;
  using CDspVerticesOf::CDspVerticesOf;
};
class CUILineVertices : public CDspVerticesOf<0x02008000> {
 public:
  using Vertex = CUILineVertex;
  using CDspVerticesOf::CDspVerticesOf;
};
class CUITextureVertices3D : public CDspVerticesOf<0x00038001> {
 public:
  using Vertex = CUITextureVertex3D;
  using CDspVerticesOf::CDspVerticesOf;
};
class CUIVideoVertices : public CDspVerticesOf<0x00020001> {
 public:
  using Vertex = CUIVideoVertex;
  using CDspVerticesOf::CDspVerticesOf;
};

// Two sets of capacity vertices (usage 11); the buffer index picks the set a frame fills, so the set
// being filled is never the one drawn last frame.
template <class Vertices>
class CUIVertexStream {
 public:
  using Vertex = typename Vertices::Vertex;
  static constexpr uint32_t kUsage = 11;

  explicit CUIVertexStream(uint32_t capacity) : m_capacity(capacity) {
    if (CDspMain* display = CDspMain::Get())
      display->GetVertexDeclarationForFormat(Vertices::kFormat, Vertices::kFormat, &m_declaration);
    for (Vertices*& set : m_sets) set = new Vertices(capacity, kUsage);
  }
  ~CUIVertexStream() {
    Reset();
    for (Vertices* set : m_sets) delete set;
  }
  CUIVertexStream(const CUIVertexStream&) = delete;
  CUIVertexStream& operator=(const CUIVertexStream&) = delete;

  // A whole-set lock without discard; the count starts at 0. False when the set cannot be locked.
  bool Lock(uint32_t bufferIndex) {
    if (m_write) return true;
    Vertices* set = m_sets[bufferIndex & 1];
    void* data = nullptr;
    m_count = 0;
    if (set->GetHandle() < 0 || !set->LockWithDiscard(false, &data) || !data) return false;
    m_locked = set;
    m_write = static_cast<Vertex*>(data);
    return true;
  }
  bool IsLocked() const { return m_write != nullptr; }
  // Stores the vertex while there is room; false when it was dropped.
  bool Append(const Vertex& vertex) {
    if (!m_write || m_count >= m_capacity) return false;
    m_write[m_count++] = vertex;
    return true;
  }
  // Room for n more vertices, taken; null when the stream is not locked or lacks the room. Capacities are
  // multiples of a primitive's vertices, so a primitive is stored whole or dropped whole.
  Vertex* Reserve(uint32_t n) {
    if (!m_write || m_count + n > m_capacity) return nullptr;
    Vertex* out = m_write + m_count;
    m_count += n;
    return out;
  }
  void Unlock() {
    if (m_locked) m_locked->Unlock();
    m_locked = nullptr;
    m_write = nullptr;
  }
  // Count 0, both sets unlocked, no write pointer.
  void Reset() {
    Unlock();
    for (Vertices* set : m_sets)
      if (set->IsLocked()) set->Unlock();
    m_count = 0;
  }

  Vertices* GetSet(uint32_t bufferIndex) const { return m_sets[bufferIndex & 1]; }
  int GetDeclaration() const { return m_declaration; }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetCapacity() const { return m_capacity; }

 private:
  Vertices* m_sets[2] = {};
  Vertices* m_locked = nullptr;
  Vertex* m_write = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity;
  int m_declaration = -1;
};
