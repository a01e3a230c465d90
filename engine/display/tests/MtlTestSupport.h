// What the material tests share, on the recording device and on the GL face: textures from DDS bytes held
// in memory, quads in clip space, materials read from streams written with tools/materialwriter, an
// environment set of chosen records, and displays on the recording device.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/DisplayFixture.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace mtl_test {

// The in-memory file store, path to raw bytes, behind every fixture texture. A static local of an
// inline function is one object for the whole program, so all test sources that include this
// header share it. FilesDisplayTest::SetUp empties it and hands FileExists and FileRead to
// CDspTextures, so a test must add its files after that set-up has run.
inline std::map<std::string, std::string>& Files() {
  static std::map<std::string, std::string> files;
  return files;
}
inline bool FileExists(const std::string& path) { return Files().count(path) != 0; }
// A missing path returns false and leaves bytes untouched; a hit replaces whatever bytes held.
inline bool FileRead(const std::string& path, std::vector<uint8_t>* bytes) {
  const auto it = Files().find(path);
  if (it == Files().end()) return false;
  bytes->assign(it->second.begin(), it->second.end());
  return true;
}

// A size x size DDS of one ARGB colour, one texel of which may differ.
inline std::string Dds(uint32_t color, uint32_t size = 4, uint32_t firstTexel = 0) {
  DdsWriter::Header header;
  header.width = size;
  header.height = size;
  std::vector<uint8_t> texels;
  for (uint32_t i = 0; i < size * size; ++i) {
    // A firstTexel of 0 means that no texel differs, so a first texel of transparent black can't
    // be asked for this way.
    const uint32_t c = i == 0 && firstTexel ? firstTexel : color;
    // Copies the colour in memory order: on a little-endian machine 0xFF4080C0 becomes C0 80 40
    // FF, which the default masks of DdsWriter::Header read back as the same ARGB value.
    texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&c),
                  reinterpret_cast<const uint8_t*>(&c) + 4);
  }
  return DdsWriter::Build(header, texels);
}

// One quad (or, with one triangle, its upper-left half) of a vertex set, which it owns.
class QuadMesh : public CDspMesh {
 public:
  // The default indices expect the vertices as top left, top right, bottom left, bottom right; the
  // triangles 0 1 2 and 2 1 3 share the diagonal from 1 to 2. With one triangle all six indices
  // are still stored, and only the count given to CDspMesh shrinks.
  explicit QuadMesh(CDspVertices* vertices, uint32_t triangles = 2)
      : QuadMesh(vertices, std::vector<uint16_t>{0, 1, 2, 2, 1, 3}, triangles) {}
  // Any triangle list over the vertices.
  QuadMesh(CDspVertices* vertices, const std::vector<uint16_t>& indices, uint32_t triangles)
      : CDspMesh(vertices->GetCount(), 1, triangles), m_v(vertices) {
    m_i = std::make_unique<CDspStdIndices>(uint32_t(indices.size()), 0);
    void* data = nullptr;
    // The copy writes 16-bit indices for the whole list, so the buffer is created with exactly
    // indices.size() entries.
    m_i->Lock(&data);
    std::memcpy(data, indices.data(), indices.size() * sizeof(uint16_t));
    m_i->Unlock();
  }
  CDspVertices* GetVertices(uint32_t) const override { return m_v.get(); }
  CDspIndices* GetIndices() const override { return m_i.get(); }

 private:
  std::unique_ptr<CDspVertices> m_v;
  std::unique_ptr<CDspIndices> m_i;
};

// A standard-format quad (position, normal towards the viewer, uv) from (l, t) to (r, b) at depth z.
inline QuadMesh* StdQuad(float l, float t, float r, float b, float z) {
  auto* v = new CDspStdVertices(4, 0);
  // Each row is one vertex of eight floats: three of position, three of normal, two of uv. The
  // rows are copied as one block, so they must match the vertex layout byte for byte, and their
  // order must suit the default indices of QuadMesh.
  const float rows[4][8] = {{l, t, z, 0, 0, -1, 0, 0},
                            {r, t, z, 0, 0, -1, 1, 0},
                            {l, b, z, 0, 0, -1, 0, 1},
                            {r, b, z, 0, 0, -1, 1, 1}};
  void* data = nullptr;
  v->Lock(&data);
  std::memcpy(data, rows, sizeof(rows));
  v->Unlock();
  // The mesh takes over the vertices, and the caller takes over the mesh.
  return new QuadMesh(v);
}

// Clip space is world space: identity view-projection.
inline void SetIdentityCamera() {
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // Fills four vertex constants from register 3, one matrix row each (c3 to c6).
  CDspVertexStateDX9::Get()->SetConstants(&identity[0][0], 3, 4);
}

// The factory's material of the written stream (standing behind its type code), without the display.
inline std::unique_ptr<CDspMaterial> FactoryMaterial(const CMaterialStreamWriter& writer) {
  const std::vector<uint8_t> bytes = writer.Write();
  CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), true, false);
  uint16_t code = 0;
  // Takes the type code off the stream first, because Create gets the code separately and reads on
  // from the data behind it.
  stream >> code;
  CMtlMaterialCallbacks factory;
  return std::unique_ptr<CDspMaterial>(factory.Create(code, stream));
}

class EnvironmentSet : public CDspEnvironmentSet {
 public:
  // An unlisted number gives null. The pointer leads into the map and stays valid when other
  // records are added, until its own record is erased.
  const CDspEnvironmentRecord* GetRecord(int number) const override {
    const auto it = records.find(number);
    return it == records.end() ? nullptr : &it->second;
  }
  // The default stands in only for an absent key; a key stored with a null texture returns null.
  CDspTexture* FindLightMap(uint32_t key, CDspTexture* defaultTexture) const override {
    const auto it = lightMaps.find(key);
    return it == lightMaps.end() ? defaultTexture : it->second;
  }
  std::map<int, CDspEnvironmentRecord> records;
  std::map<uint32_t, CDspTexture*> lightMaps;
};

// Field by field: whether two descriptions are the same.
inline ::testing::AssertionResult SameDescription(const CDspMaterialDescription& a,
                                                  const CDspMaterialDescription& b) {
  // The list sizes are compared here so that the loops below can index b by the length of a. Once
  // same turns false, every later loop is skipped.
  bool same = a.name == b.name && a.vertexFormat == b.vertexFormat && a.vertexPacking == b.vertexPacking &&
              a.help == b.help && a.secondaryUVSet == b.secondaryUVSet &&
              a.lightmapFlagBit == b.lightmapFlagBit && a.textures.size() == b.textures.size() &&
              a.colors.size() == b.colors.size() && a.scalars.size() == b.scalars.size() &&
              a.choices.size() == b.choices.size() && a.flags.size() == b.flags.size();
  for (size_t i = 0; same && i < a.textures.size(); ++i)
    same = a.textures[i].name == b.textures[i].name && a.textures[i].code == b.textures[i].code;
  for (size_t i = 0; same && i < a.colors.size(); ++i)
    same = a.colors[i].name == b.colors[i].name && a.colors[i].code == b.colors[i].code &&
           a.colors[i].defaultColor[0] == b.colors[i].defaultColor[0] &&
           a.colors[i].defaultColor[1] == b.colors[i].defaultColor[1] &&
           a.colors[i].defaultColor[2] == b.colors[i].defaultColor[2];
  for (size_t i = 0; same && i < a.scalars.size(); ++i)
    same = a.scalars[i].name == b.scalars[i].name && a.scalars[i].code == b.scalars[i].code &&
           a.scalars[i].minimum == b.scalars[i].minimum && a.scalars[i].maximum == b.scalars[i].maximum &&
           a.scalars[i].defaultValue == b.scalars[i].defaultValue;
  for (size_t i = 0; same && i < a.choices.size(); ++i) {
    // The option counts must agree before the inner loop reads both lists side by side.
    same =
        a.choices[i].name == b.choices[i].name && a.choices[i].options.size() == b.choices[i].options.size();
    for (size_t k = 0; same && k < a.choices[i].options.size(); ++k)
      same = a.choices[i].options[k].name == b.choices[i].options[k].name &&
             a.choices[i].options[k].value == b.choices[i].options[k].value;
  }
  for (size_t i = 0; same && i < a.flags.size(); ++i)
    same = a.flags[i].name == b.flags[i].name && a.flags[i].bit == b.flags[i].bit &&
           a.flags[i].defaultValue == b.flags[i].defaultValue;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "descriptions of " << a.name << " and " << b.name << " differ";
}

// A display on the recording device that reads its textures from Files().
class FilesDisplayTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Files().clear();
    // The file functions are installed before the display is made.
    CDspTextures::SetFileAccess(&FileExists, &FileRead);
    ASSERT_TRUE(MakeDisplay());
  }
  void TearDown() override {
    // The display is released first, while the file functions are still in place.
    DisplayTest::TearDown();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
};

// The same with a screen view begun in a frame.
class ViewDisplayTest : public FilesDisplayTest {
 protected:
  void SetUp() override {
    FilesDisplayTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only; without this check the
    // lines below could use a null display.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
  }
  void TearDown() override {
    // The view must go before the base TearDown releases the display. It is still null if set-up
    // stopped early.
    if (view) view->Release();
    FilesDisplayTest::TearDown();
  }

  CDspView* view = nullptr;
};

// Registers its own factory with the display, so that CDspMaterial::Read can build the materials
// from complete streams, type code included.
class MtlTest : public FilesDisplayTest {
 protected:
  void SetUp() override {
    FilesDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    display->AddMaterialCallbacks(&factory);
    rs = CDspRenderStateDX9::Get();
  }
  void TearDown() override {
    // The display holds a pointer to this fixture's member, so it is withdrawn before the base
    // releases the display. Get() is asked again because a failed set-up may have left no display.
    if (CDspMain::Get()) CDspMain::Get()->RemoveMaterialCallbacks(&factory);
    FilesDisplayTest::TearDown();
  }
  // The material of the stream, through CDspMaterial::Read and the factory.
  std::unique_ptr<CDspMaterial> Make(const CMaterialStreamWriter& writer) {
    const std::vector<uint8_t> bytes = writer.Write();
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    std::unique_ptr<CDspMaterial> made(CDspMaterial::Read(stream));
    // This check doesn't stop the test, so the material is returned even when the stream has
    // failed.
    EXPECT_FALSE(stream.HasFailed());
    return made;
  }
  template <class T>
  std::unique_ptr<T> MakeAs(const CMaterialStreamWriter& writer) {
    std::unique_ptr<CDspMaterial> made = Make(writer);
    T* as = dynamic_cast<T*>(made.get());
    EXPECT_NE(as, nullptr);
    // Ownership moves only when the cast succeeds. For another type, made still deletes the
    // material and the caller gets null along with the failed expectation.
    if (as) made.release();
    return std::unique_ptr<T>(as);
  }
  DWORD Sampler(int stage, D3DSAMPLERSTATETYPE type) const {
    return D3D9Rec::CurrentState()->samplerStates[stage][type];
  }

  CMtlMaterialCallbacks factory;
  CDspRenderStateDX9* rs = nullptr;
};

}  // namespace mtl_test
