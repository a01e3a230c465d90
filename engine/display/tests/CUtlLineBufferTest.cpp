// The debug line store on the recording device: its capacities, vertex size, identity indices,
// declaration and value.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CUtlLineBuffer.h"
#include "engine/display/tests/DisplayFixture.h"

TEST_F(DisplayTest, LineBufferHoldsItsStoresIdentityIndicesAndDeclaration) {
  ASSERT_TRUE(MakeDisplay());
  CUtlLineBuffer buffer;
  EXPECT_TRUE(buffer.GetLines().empty());
  EXPECT_EQ(buffer.GetValue(), 8u);
  ASSERT_NE(buffer.GetVertices(), nullptr);
  EXPECT_EQ(buffer.GetVertices()->GetCount(), 500000u);
  EXPECT_EQ(buffer.GetVertices()->GetStride(), 24u);
  ASSERT_NE(buffer.GetIndices(), nullptr);
  ASSERT_EQ(buffer.GetIndices()->GetCount(), 500000u);
  void* data = nullptr;
  ASSERT_TRUE(buffer.GetIndices()->Lock(&data));
  ASSERT_NE(data, nullptr);
  const auto* indices = static_cast<const uint32_t*>(data);
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < 500000; ++i) wrong += indices[i] != i ? 1 : 0;
  buffer.GetIndices()->Unlock();
  EXPECT_EQ(wrong, 0u);
  // One stream of the coloured-vertex format: the display's own declaration for it.
  ASSERT_GE(buffer.GetDeclaration(), 0);
  int same = -1;
  const uint32_t format = DspVertexFormat::kStdColored;
  ASSERT_TRUE(display->GetVertexDeclaration(&format, &format, 1, &same));
  EXPECT_EQ(buffer.GetDeclaration(), same);
}
