// A display on the recording device, and readers of its log: the draws of a flush with the constants,
// sampler states and textures in force at each.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/d3d9/recording/D3D9Recording.h"

class UIRecordingTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
  }
  void TearDown() override {
    if (display) display->EndFrame();
    DisplayTest::TearDown();
  }

  // Indexes of the draw calls logged from call index from on.
  std::vector<size_t> Draws(size_t from = 0) {
    std::vector<size_t> out;
    for (size_t i = from; i < Log().calls.size(); ++i)
      if (Log().calls[i].op == D3D9Rec::Op::DrawIndexedPrimitive ||
          Log().calls[i].op == D3D9Rec::Op::DrawPrimitive)
        out.push_back(i);
    return out;
  }
  const D3D9Rec::DrawRecord& Record(size_t call) { return Log().draws[size_t(Log().calls[call].drawIndex)]; }
  // The last value uploaded to a constant register before a call (zeros when none was).
  std::vector<float> ConstantBefore(size_t call, D3D9Rec::Op op, uint32_t reg) {
    for (size_t i = call; i-- > 0;) {
      const D3D9Rec::Call& c = Log().calls[i];
      if (c.op == op && reg >= c.args[0] && reg < c.args[0] + c.args[1] && !c.data.empty())
        return std::vector<float>(c.data.begin() + 4 * (reg - c.args[0]),
                                  c.data.begin() + 4 * (reg - c.args[0]) + 4);
    }
    return {0, 0, 0, 0};
  }
  std::vector<float> VertexConstant(size_t call, uint32_t reg) {
    return ConstantBefore(call, D3D9Rec::Op::SetVertexShaderConstantF, reg);
  }
  std::vector<float> PixelConstant(size_t call, uint32_t reg) {
    return ConstantBefore(call, D3D9Rec::Op::SetPixelShaderConstantF, reg);
  }
  std::unique_ptr<CDspStdTexture> Texture(uint32_t w, uint32_t h) {
    return std::make_unique<CDspStdTexture>(w, h, 0, 1);
  }
  // The vertices of a stream's set a frame filled (read once the set is unlocked).
  template <class Vertex, class Stream>
  std::vector<Vertex> Vertices(const Stream& stream, uint32_t bufferIndex) {
    void* data = nullptr;
    const int handle = stream.GetSet(bufferIndex)->GetHandle();
    std::vector<Vertex> out;
    if (!CDspBuffer::Get()->LockVertexBufferAll(handle, &data)) return out;
    out.assign(static_cast<Vertex*>(data), static_cast<Vertex*>(data) + stream.GetCount());
    CDspBuffer::Get()->UnlockVertexBuffer(handle);
    return out;
  }
  // A sampler state as the device held it at a call (0 when never set in the log).
  DWORD SamplerBefore(size_t call, DWORD stage, DWORD type) {
    for (size_t i = call; i-- > 0;) {
      const D3D9Rec::Call& c = Log().calls[i];
      if (c.op == D3D9Rec::Op::SetSamplerState && c.args[0] == stage && c.args[1] == type) return c.args[2];
    }
    return 0;
  }
  // The size of the texture bound to a stage at a draw (0 x 0 when none).
  std::pair<UINT, UINT> TextureSize(size_t call, int stage) {
    D3D9Rec::Image* image = D3D9Rec::ImageOf(Record(call).textures[stage]);
    if (!image) return {0, 0};
    return {image->At(0, 0).width, image->At(0, 0).height};
  }
};
