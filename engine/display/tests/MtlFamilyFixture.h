// What the CMtl family tests share: materials made by the factory from written streams, a display on the
// recording device with a screen view, DDS fixture files and an environment set of chosen records (the
// parts of MtlTestSupport.h under the names these tests use).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace mtl_family {

// The fixture files are the family tests' shared ones.
using mtl_test::FileExists;
using mtl_test::FileRead;
using mtl_test::Files;

// A 4 x 4 DDS of one ARGB colour.
inline std::string SolidDds(uint32_t color) { return mtl_test::Dds(color); }

// The factory's material of the written stream (standing behind its type code).
inline std::unique_ptr<CDspMaterial> Make(const CMaterialStreamWriter& writer) {
  return mtl_test::FactoryMaterial(writer);
}

using mtl_test::EnvironmentSet;

class FamilyTest : public mtl_test::ViewDisplayTest {
 protected:
  void SetUp() override {
    ViewDisplayTest::SetUp();
    rs = CDspRenderStateDX9::Get();
  }
  // Register (sampler) of column of the shader's current variant, -1 when absent.
  static int Reg(const CDspGeneratedShader* shader, int column) {
    const int32_t* row = shader ? shader->GetCurrentRow() : nullptr;
    return row ? row[column] : -1;
  }
  static const float* PixelAt(int reg) { return D3D9Rec::CurrentState()->pixelConstants[reg]; }
  static const float* VertexAt(int reg) { return D3D9Rec::CurrentState()->vertexConstants[reg]; }
  // The pixel shader forgets its variant after the draw set-up; the test reads the record it had.
  static int PixelReg(const CDspGeneratedShader* shader, int variantIndex, int column) {
    const int32_t* row = shader->GetConstantRow(variantIndex);
    return row ? row[column] : -1;
  }

  CDspRenderStateDX9* rs = nullptr;
};

inline void ExpectVector(const float* v, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(v[0], x);
  EXPECT_FLOAT_EQ(v[1], y);
  EXPECT_FLOAT_EQ(v[2], z);
  EXPECT_FLOAT_EQ(v[3], w);
}

}  // namespace mtl_family
