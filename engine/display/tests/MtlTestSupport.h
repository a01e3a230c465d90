// What the CMtl family tests share: textures from DDS bytes held in memory, materials read from streams
// written with tools/materialwriter through the registered factory, and a display on the recording device.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/DisplayFixture.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace mtl_test {

inline std::map<std::string, std::string>& Files() {
  static std::map<std::string, std::string> files;
  return files;
}
inline bool FileExists(const std::string& path) { return Files().count(path) != 0; }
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
    const uint32_t c = i == 0 && firstTexel ? firstTexel : color;
    texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&c),
                  reinterpret_cast<const uint8_t*>(&c) + 4);
  }
  return DdsWriter::Build(header, texels);
}

// Field by field: whether two descriptions are the same.
inline ::testing::AssertionResult SameDescription(const CDspMaterialDescription& a,
                                                  const CDspMaterialDescription& b) {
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

class MtlTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Files().clear();
    CDspTextures::SetFileAccess(&FileExists, &FileRead);
    ASSERT_TRUE(MakeDisplay());
    display->AddMaterialCallbacks(&factory);
    rs = CDspRenderStateDX9::Get();
  }
  void TearDown() override {
    if (CDspMain::Get()) CDspMain::Get()->RemoveMaterialCallbacks(&factory);
    DisplayTest::TearDown();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
  // The material of the stream, through CDspMaterial::Read and the factory.
  std::unique_ptr<CDspMaterial> Make(const CMaterialStreamWriter& writer) {
    const std::vector<uint8_t> bytes = writer.Write();
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    std::unique_ptr<CDspMaterial> made(CDspMaterial::Read(stream));
    EXPECT_FALSE(stream.HasFailed());
    return made;
  }
  template <class T>
  std::unique_ptr<T> MakeAs(const CMaterialStreamWriter& writer) {
    std::unique_ptr<CDspMaterial> made = Make(writer);
    T* as = dynamic_cast<T*>(made.get());
    EXPECT_NE(as, nullptr);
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
