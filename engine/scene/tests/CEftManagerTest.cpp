// The effects bridge: the layer's handle tables and conversions on the recording device, the creation of
// the library's manager, the search paths, frames and the dynamic buffer's reservations.
#include <cctype>
#include <cstring>
#include <vector>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspViewParameters.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"
#include "engine/scene/CDspVertexStackVertices.h"
#include "engine/scene/CEftDynamicVertexBuffer.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/tests/EftFixture.h"

namespace {

// Arrays and not pointers, so that sizeof counts the closing zero byte, which the bridge wants
// inside the given length.
const char kEftVs[] = "glsl.vs 2.0\nvoid main() { gl_Position = vec4(0.0); }\n";
const char kEftPs[] = "glsl.ps 2.0\nvoid main() { oC0 = pc[0]; }\n";

// The texture code's file requests are recorded and answered with no, so a test can see the names
// it tries.
std::vector<std::string> g_eftTextureRequests;
bool EftTextureExists(const std::string& path) {
  g_eftTextureRequests.push_back(path);
  return false;
}
bool EftTextureRead(const std::string&, std::vector<uint8_t>*) { return false; }
std::string EftLower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(EftTest, TextureSlotsAreReusedFromTheStart) {
  MakeBridge();
  // The access functions are set for the whole texture system and not for this bridge, so the test
  // takes them out again at its end.
  CDspTextures::SetFileAccess(&EftTextureExists, &EftTextureRead);
  // The same name loaded again is not shared: each load takes a slot of its own, 0 to 9 and then
  // 10.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bridge->LoadTexture("a.dds", 0), i);
  EXPECT_EQ(bridge->LoadTexture("a.dds", 0), 10);
  bridge->ReleaseTexture(3);
  EXPECT_EQ(bridge->GetTexture(3), nullptr);
  // Slot 3 is the only free one; a load fills a gap before the table grows.
  EXPECT_EQ(bridge->LoadTexture("a.dds", 0), 3);
  // Releases past the table, of -1 or of a freed slot change nothing.
  bridge->ReleaseTexture(-1);
  bridge->ReleaseTexture(99);
  bridge->ReleaseTexture(4);
  bridge->ReleaseTexture(4);
  // Eleven slots were needed at most: releasing empties a slot but does not shorten the table.
  EXPECT_EQ(bridge->GetTextures().size(), 11u);

  // The base name is loaded with the bridge's flags; a name without an extension keeps its name.
  g_eftTextureRequests.clear();
  const int32_t spark = bridge->LoadTexture("fx\\Spark.dds", 0);
  // A texture whose file is not found still gets a slot with an object in it.
  ASSERT_NE(bridge->GetTexture(spark), nullptr);
  EXPECT_EQ(bridge->GetTexture(spark)->GetFlags() & 0xFF, CEftManager::kTextureFlags);
  ASSERT_FALSE(g_eftTextureRequests.empty());
  for (const std::string& request : g_eftTextureRequests) {
    EXPECT_EQ(EftLower(request).rfind("spark", 0), 0u) << request;
    EXPECT_EQ(request.find("fx"), std::string::npos) << request;
  }
  g_eftTextureRequests.clear();
  bridge->LoadTexture("fx\\Ember", 0);
  ASSERT_FALSE(g_eftTextureRequests.empty());
  EXPECT_EQ(EftLower(g_eftTextureRequests[0]).rfind("ember", 0), 0u) << g_eftTextureRequests[0];
  CDspTextures::SetFileAccess(nullptr, nullptr);
}

TEST_F(EftTest, ShadersShareOneTableAndFailuresStoreNothing) {
  MakeBridge();
  const size_t before = bridge->GetShaders().size();  // the fake manager made none
  const int32_t vs = bridge->CreateVertexShader(0x200, kEftVs, int32_t(sizeof(kEftVs)));
  const int32_t ps = bridge->CreatePixelShader(0x200, kEftPs, int32_t(sizeof(kEftPs)));
  EXPECT_EQ(vs, int32_t(before));
  EXPECT_EQ(ps, int32_t(before + 1));
  // The display's own count is kept as well, so that a release which merely empties the bridge's
  // slot is noticed.
  const int shadersBefore = CDspShaderManagerDX9::Get()->GetShaderCount();
  // A text whose zero byte lies past the given length is refused before the display reads it; with the zero
  // byte the same assembly is created (below).
  EXPECT_EQ(bridge->CreateVertexShader(0x200, "vs_2_0\nmov oPos, v0\n", 20), -1);
  EXPECT_EQ(bridge->CreateVertexShader(0x200, "vs_2_0\nmov oPos, v0\n", 0), -1);
  EXPECT_EQ(bridge->CreatePixelShader(0x200, nullptr, 0), -1);
  // The three refusals took no slot, unlike a refused vertex buffer, which keeps one.
  EXPECT_EQ(bridge->GetShaders().size(), before + 2);
  bridge->ReleaseVertexShader(vs);
  EXPECT_EQ(CDspShaderManagerDX9::Get()->GetShaderCount(), shadersBefore - 1);
  EXPECT_EQ(bridge->GetShader(vs), -1);
  // A pixel shader takes the vertex shader's freed slot.
  EXPECT_EQ(bridge->CreatePixelShader(0x200, kEftPs, int32_t(sizeof(kEftPs))), vs);
  bridge->ReleasePixelShader(999);
  bridge->ReleasePixelShader(-1);
  EXPECT_EQ(bridge->GetShaders().size(), before + 2);
  const int32_t assembled = bridge->CreateVertexShader(0x200, "vs_2_0\nmov oPos, v0\n", 21);
  EXPECT_NE(assembled, -1);
  EXPECT_GE(bridge->GetShader(assembled), 0);
}

TEST_F(EftTest, VertexElementsAreConvertedAndBuffersChecked) {
  MakeBridge();
  // The fields are offset, size, type, usage and usage index. Types 9 and -1 turn into type 5, and
  // usages 12 and -2 into usage 8; the other codes here pass unchanged.
  const GcxVertexElement elements[] = {
      {0, 12, 2, 0, 0}, {12, 4, 4, 4, 0}, {16, 8, 1, 5, 1}, {24, 4, 9, 12, 3}, {28, 4, -1, -2, 0}};
  const int32_t handle = bridge->CreateVertexBuffer(8, elements, 5, true);
  CDspCustomVertices* vertices = bridge->GetVertexBuffer(handle);
  ASSERT_NE(vertices, nullptr);
  // The sizes add up to the stride: 12 + 4 + 8 + 4 + 4 = 32 bytes a vertex.
  EXPECT_EQ(vertices->GetStride(), 32u);
  EXPECT_EQ(vertices->GetUsage(), 9u);
  EXPECT_EQ(vertices->GetCount(), 8u);
  const std::vector<CDspVertexElement>& out = vertices->GetElements();
  ASSERT_EQ(out.size(), 5u);
  const uint32_t types[] = {2, 4, 1, 5, 5}, usages[] = {0, 4, 5, 8, 8};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(out[i].stream, 0u);
    EXPECT_EQ(out[i].offset, uint32_t(elements[i].offset));
    EXPECT_EQ(out[i].size, uint32_t(elements[i].size));
    EXPECT_EQ(out[i].typeCode, types[i]) << i;
    EXPECT_EQ(out[i].usageCode, usages[i]) << i;
    EXPECT_EQ(out[i].usageIndex, uint32_t(elements[i].usageIndex));
  }
  EXPECT_EQ(bridge->GetVertexBuffer(bridge->CreateVertexBuffer(4, elements, 1, false))->GetUsage(), 0u);

  // More than ten elements: a slot without a buffer, and nothing written past the element table.
  std::vector<GcxVertexElement> many(11, GcxVertexElement{0, 4, 0, 5, 0});
  // The refused buffer still takes a slot: the caller gets a slot number, but the display handle
  // behind it is -1. The update that follows must then write nothing.
  const int32_t refused = bridge->CreateVertexBuffer(4, many.data(), 11, false);
  ASSERT_NE(bridge->GetVertexBuffer(refused), nullptr);
  EXPECT_EQ(bridge->GetVertexBuffer(refused)->GetHandle(), -1);
  bridge->UpdateVertexBuffer(refused, many.data(), 44);

  // Updates copy at most the buffer's bytes (ASan watches), and only into held slots.
  std::vector<uint8_t> big(4096, 0x5A);
  // The buffer holds 8 * 32 = 256 bytes and 4096 are offered; byte 255 is the last one that may be
  // written.
  bridge->UpdateVertexBuffer(handle, big.data(), int32_t(big.size()));
  void* data = nullptr;
  ASSERT_TRUE(vertices->Lock(&data));
  EXPECT_EQ(static_cast<uint8_t*>(data)[255], 0x5A);
  vertices->Unlock();
  for (int32_t bad : {-1, 99}) bridge->UpdateVertexBuffer(bad, big.data(), 16);
  bridge->ReleaseVertexBuffer(handle);
  // After the release, the update and the second release meet an empty slot and do nothing. The
  // slot then goes to the next buffer made.
  bridge->UpdateVertexBuffer(handle, big.data(), 16);
  bridge->ReleaseVertexBuffer(handle);
  EXPECT_EQ(bridge->GetVertexBuffer(handle), nullptr);
  EXPECT_EQ(bridge->CreateVertexBuffer(4, elements, 1, false), handle);

  // Index sets: 16-bit, usage 11 when dynamic; updates copy at most the set's count.
  const int32_t dynamicIndices = bridge->CreateIndexBuffer(6, true);
  const int32_t staticIndices = bridge->CreateIndexBuffer(4, false);
  ASSERT_NE(bridge->GetIndexBuffer(dynamicIndices), nullptr);
  EXPECT_EQ(bridge->GetIndexBuffer(dynamicIndices)->GetUsage(), 11u);
  EXPECT_EQ(bridge->GetIndexBuffer(dynamicIndices)->GetIndexSize(), 0u);
  EXPECT_EQ(bridge->GetIndexBuffer(staticIndices)->GetUsage(), 0u);
  const std::vector<uint16_t> indices(500, 7);
  // 500 indices are offered to a set of 4, so index 3 is the last that may be filled.
  bridge->UpdateIndexBuffer(staticIndices, indices.data(), uint16_t(indices.size()));
  CDspStdIndices* set = bridge->GetIndexBuffer(staticIndices);
  ASSERT_TRUE(set->Lock(&data));
  EXPECT_EQ(static_cast<uint16_t*>(data)[3], 7);
  set->Unlock();
  EXPECT_FALSE(set->IsLocked());
  bridge->UpdateIndexBuffer(-1, indices.data(), 4);
  bridge->UpdateIndexBuffer(50, indices.data(), 4);
  bridge->ReleaseIndexBuffer(50);
}

TEST_F(EftTest, CreationFlagsScaleAndSingleton) {
  MakeBridge();
  EXPECT_EQ(GcxFake::Manager().flags, 0x37u);
  // The scale stays with the bridge: the library is told 1 while the bridge keeps 10.
  EXPECT_EQ(GcxFake::Manager().scale, 1.0f);
  EXPECT_EQ(bridge->GetScale(), 10.0f);
  // A second Create keeps the first bridge, and the library's manager is not made again.
  CEftManager::Create(true, 3.0f);
  EXPECT_EQ(CEftManager::Get(), bridge);
  EXPECT_EQ(GcxFake::Manager().creations, 1);
  ASSERT_NE(bridge->GetDynamicBuffer(), nullptr);
  EXPECT_EQ(bridge->GetDynamicBuffer()->GetSize(), CEftManager::kDynamicBufferSize);
  // The library gives back what it holds through the layer while the tables are still there.
  const int32_t sharedVertices = 0;
  ASSERT_NE(bridge->GetVertexBuffer(sharedVertices), nullptr);
  CEftManager::Destroy();
  EXPECT_EQ(CEftManager::Get(), nullptr);
  EXPECT_EQ(GcxFake::Manager().releases, 1);
  // The fixture's pointer named the destroyed bridge and must not be used again.
  bridge = nullptr;
}

TEST_F(EftTest, CreationFlagsFollowTheShaderVersionsAndTheOption) {
  // This display refuses devices below shader model 2.0; without one the versions read 0.
  CEftManager::Create(true, 10.0f);
  ASSERT_NE(CEftManager::Get(), nullptr);
  // Against the 0x37 of a bridge with a display, the bits 0x24 are missing because the shader
  // versions read 0, and 0x80000 comes in with the option.
  EXPECT_EQ(GcxFake::Manager().flags, 0x13u | 0x80000u);
  EXPECT_TRUE(CEftManager::Get()->GetOption());
}

TEST_F(EftTest, SearchPaths) {
  MakeBridge();
  bridge->AddSearchPath("fx");
  bridge->AddSearchPath("");
  bridge->AddSearchPath("data\\effects\\");
  // The empty first entry is there before a path is added. The path fx gains a backslash, the
  // empty path stays empty, and a path already ending in a backslash gains no second one.
  const std::vector<std::string> expected = {"", "fx\\", "", "data\\effects\\"};
  EXPECT_EQ(bridge->GetSearchPaths(), expected);

  WriteFile("Both.fx", 10);
  WriteFile("fx/Both.fx", 10);
  WriteFile("fx/Only.fx", 10);
  std::string path;
  // The empty path is searched first, so the file in the root wins over the one in fx.
  ASSERT_TRUE(bridge->FindEffectFile("Both.fx", &path));
  EXPECT_EQ(path, "Both.fx");
  ASSERT_TRUE(bridge->FindEffectFile("Only.fx", &path));
  EXPECT_EQ(path, "fx\\Only.fx");
  EXPECT_FALSE(bridge->FindEffectFile("Missing.fx", &path));
  EXPECT_EQ(bridge->LoadEffectTemplate("Missing.fx"), nullptr);
  // Names from data stay below the search paths.
  WriteFile("../outside.fx", 4);
  // The file above the folder does exist, and fx\..\Both.fx would lead back to a real one, so
  // these two are refused for their names and not for being missing.
  for (const char* name : {"..\\outside.fx", "fx\\..\\Both.fx", "\\etc\\passwd", "/etc/passwd", "C:\\x.fx"})
    EXPECT_FALSE(bridge->FindEffectFile(name, &path)) << name;
  std::filesystem::remove("../outside.fx");

  // A template is made with the name it was asked for.
  CEftEffectTemplate* found = bridge->LoadEffectTemplate("Only.fx");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(GcxFake::CountLog("LoadFile Only.fx -> 10"), 1u);
  delete found;
}

TEST_F(EftTest, FramesHandTheCameraOverAndLockTheBuffer) {
  MakeBridge();
  CDspViewParameters camera;
  CMatMatrix43 world;
  world.SetLookAt({1, 2, 3}, {1, 2, -10}, {0, 1, 0});
  camera.SetView(world);
  BuildPerspectiveProjection(camera.projection, 1.0f, 1.5f, 1.0f, 100.0f);
  ASSERT_TRUE(display->BeginFrame());
  EXPECT_TRUE(bridge->BeginFrame(camera));
  const GcxFake::ManagerState& library = GcxFake::Manager();
  EXPECT_EQ(library.cameraCalls, 1);
  // The library gets the inverse camera. Its rotation is nine floats row by row, so index 3 is row
  // 1's x and index 8 is row 2's z; in the projection's sixteen, 14 = 3 * 4 + 2 is m[3][2].
  EXPECT_EQ(library.translation[0], camera.inverseCamera.translation.x);
  EXPECT_EQ(library.translation[2], camera.inverseCamera.translation.z);
  EXPECT_EQ(library.rotation[3], camera.inverseCamera.rotation.row[1].x);
  EXPECT_EQ(library.rotation[8], camera.inverseCamera.rotation.row[2].z);
  EXPECT_EQ(library.projection[0], camera.projection.m[0][0]);
  EXPECT_EQ(library.projection[14], camera.projection.m[3][2]);
  CEftDynamicVertexBuffer* buffer = bridge->GetDynamicBuffer();
  EXPECT_TRUE(buffer->IsLocked());
  EXPECT_TRUE(buffer->GetBuffer(0)->IsLocked());
  EXPECT_EQ(buffer->GetBuffer(0)->GetUsage(), 27u);
  // With a stride of 1 byte the count is the buffer's size in bytes.
  EXPECT_EQ(buffer->GetBuffer(0)->GetStride(), 1u);
  EXPECT_EQ(buffer->GetBuffer(0)->GetCount(), CEftManager::kDynamicBufferSize);
  EXPECT_EQ(buffer->GetBuffer(1), nullptr);

  // Reservations: 3 particles' quads fit; one that would exactly fill the buffer does not.
  CDspVertexStackVertices stack(buffer);
  void* at = nullptr;
  // Three quads of 4 vertices at 16 bytes move the write offset to 192, where the next successful
  // reservation starts.
  ASSERT_TRUE(stack.Reserve(12, &at));
  EXPECT_EQ(stack.GetCount(), 12u);
  EXPECT_EQ(stack.GetStreamOffset(), 0u);
  EXPECT_EQ(stack.GetHandle(), buffer->GetBuffer(0)->GetHandle());
  EXPECT_EQ(buffer->GetWriteOffset(), 12u * 16u);
  const uint32_t rest = (CEftManager::kDynamicBufferSize - buffer->GetWriteOffset()) / 16;
  // Here rest is the number of whole vertices left. A failed reservation nulls the pointer it
  // hands out but keeps the count of the last good one.
  EXPECT_FALSE(stack.Reserve(rest, &at));
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(stack.GetCount(), 12u);  // the last reservation stays
  ASSERT_TRUE(stack.Reserve(rest - 1, &at));
  EXPECT_EQ(stack.GetStreamOffset(), 12u * 16u);

  bridge->EndFrame();
  EXPECT_FALSE(buffer->IsLocked());
  EXPECT_FALSE(buffer->GetBuffer(0)->IsLocked());
  // Reservations work only between BeginFrame and EndFrame, while the buffer is locked.
  EXPECT_FALSE(stack.Reserve(1, &at));
  // The next frame starts at the front again.
  EXPECT_TRUE(bridge->BeginFrame(camera));
  ASSERT_TRUE(stack.Reserve(1, &at));
  EXPECT_EQ(stack.GetStreamOffset(), 0u);
  bridge->EndFrame();
}

TEST_F(EftTest, AFailedLockLeavesTheFrameWithoutReservations) {
  MakeBridge();
  // Creation is made to fail only while the dynamic buffers are rebuilt, which leaves the bridge
  // with nothing it can lock.
  D3D9Rec::CurrentDeviceScript()->failingCalls["CreateVertexBuffer"] = E_FAIL;
  bridge->CreateDynamicBuffers(4096);
  D3D9Rec::CurrentDeviceScript()->failingCalls.clear();
  CDspViewParameters camera;
  EXPECT_FALSE(bridge->BeginFrame(camera));
  CDspVertexStackVertices stack(bridge->GetDynamicBuffer());
  void* at = nullptr;
  EXPECT_FALSE(stack.Reserve(4, &at));
  EXPECT_EQ(stack.GetHandle(), -1);
  // EndFrame is called after a failed BeginFrame too and must cope with a buffer that was never
  // locked.
  bridge->EndFrame();
}

}  // namespace
