// The buffer manager: lock flags by pool, handle reuse, sizes and strides.
#include "engine/display/CDspStatistics.h"
#include "engine/display/dx9/CDspBufferDX9.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// The 0x02 bit is in none of the requested flags, yet the record must carry it for 0x08 and 0x18,
// and the D3D buffer must then be write-only too; 0x04 gives the same result as 0.
TEST_F(DisplayTest, LockFlagsFollowThePool) {
  ASSERT_TRUE(MakeDisplay());
  auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get());
  const struct {
    uint32_t flags;
    DWORD lockFlags;
    bool writeOnly;
  } cases[] = {
      {0x00, 0, false}, {0x08, D3DLOCK_DISCARD, true}, {0x18, D3DLOCK_NOOVERWRITE, true}, {0x04, 0, false}};
  for (const auto& c : cases) {
    int handle = -1;
    ASSERT_TRUE(buffers->CreateVertexBuffer(64, c.flags, 16, &handle));
    const CDspBufferDX9::VertexRecord* record = buffers->GetVertexRecord(handle);
    EXPECT_EQ(record->lockFlags, c.lockFlags) << c.flags;
    EXPECT_EQ((record->flags & 0x02) != 0, c.writeOnly) << c.flags;
    D3DVERTEXBUFFER_DESC desc;
    record->buffer->GetDesc(&desc);
    EXPECT_EQ((desc.Usage & D3DUSAGE_WRITEONLY) != 0, c.writeOnly);
    buffers->ReleaseVertexBuffer(handle);
  }
}

TEST_F(DisplayTest, BuffersReuseTheLowestFreeRecord) {
  ASSERT_TRUE(MakeDisplay());
  CDspBuffer* buffers = CDspBuffer::Get();
  int a = -1, b = -1, again = -1;
  ASSERT_TRUE(buffers->CreateVertexBuffer(64, 0, 16, &a));
  ASSERT_TRUE(buffers->CreateVertexBuffer(64, 0, 16, &b));
  buffers->ReleaseVertexBuffer(a);
  // The freed record is taken again even for another size, 32 instead of 64 bytes.
  ASSERT_TRUE(buffers->CreateVertexBuffer(32, 0, 16, &again));
  EXPECT_EQ(again, a);
  buffers->ReleaseVertexBuffer(a);
  buffers->ReleaseVertexBuffer(a);  // a released handle does nothing
  // Starts non-null, so the check below proves that the failed lock itself cleared it.
  void* data = &data;
  EXPECT_FALSE(buffers->LockVertexBuffer(a, &data, 0, 0, false));
  EXPECT_EQ(data, nullptr);
  // Only b is left, with its 64 bytes. Had the second release counted as well, no buffer and 32
  // bytes would remain.
  EXPECT_EQ(CDspStatistics::Get()->vertexBuffers, 1u);
  EXPECT_EQ(CDspStatistics::Get()->vertexBufferBytes, 64u);
}

TEST_F(DisplayTest, IndexBufferSizesAndStreamStrides) {
  ASSERT_TRUE(MakeDisplay());
  auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get());
  int indices = -1, vertices = -1;
  ASSERT_TRUE(buffers->CreateIndexBuffer(300, 1, 0, &indices));
  // 300 indices of 4 bytes each make 1200 bytes, and three to a triangle make 100 triangles.
  EXPECT_EQ(buffers->GetIndexRecord(indices)->byteSize, 1200u);
  EXPECT_EQ(buffers->GetIndexRecord(indices)->triangleCount, 100u);
  EXPECT_EQ(buffers->GetIndexRecord(indices)->format, D3DFMT_INDEX32);
  ASSERT_TRUE(buffers->CreateVertexBuffer(96, 0, 24, &vertices));
  // No stride is passed, so the 24 seen on stream 1 has to come from the buffer's creation.
  ASSERT_TRUE(buffers->SetStreamSource(vertices, 1, 0, 0));
  EXPECT_EQ(D3D9Rec::CurrentState()->streams[1].stride, 24u);
  // Set only now because the vertex buffer above had to succeed. A failing creation must return
  // false and show exactly one message box naming the error.
  D3D9Rec::CurrentDeviceScript()->failingCalls["CreateVertexBuffer"] = D3DERR_OUTOFVIDEOMEMORY;
  int failed = -1;
  EXPECT_FALSE(buffers->CreateVertexBuffer(96, 0, 24, &failed));
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text, "(D3DERR_OUTOFVIDEOMEMORY) 'Failed to create vertex buffer'\n");
}

}  // namespace
