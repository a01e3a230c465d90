// Checks a saved rules object: read back into a fresh object it saves the same bytes, and every shorter
// copy of the record fails to read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/strategic/CFileObject.h"

namespace LogicTest {

inline std::vector<uint8_t> SaveRecord(Logic::BK::CFileObject& object) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(Logic::BK::WriteObject(out, object));
  const uint8_t* bytes = static_cast<const uint8_t*>(out.GetBuffer());
  return std::vector<uint8_t>(bytes, bytes + out.GetPosition());
}

// makeFresh() answers a new object of the same kind, owned by the caller (unique_ptr).
template <typename FMake>
void ExpectRoundTripAndCuts(Logic::BK::CFileObject& object, FMake makeFresh) {
  const std::vector<uint8_t> saved = SaveRecord(object);
  {
    auto fresh = makeFresh();
    CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
    ASSERT_TRUE(Logic::BK::ReadObject(in, *fresh));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(SaveRecord(*fresh), saved);
  }
  for (size_t size = 0; size < saved.size(); ++size) {
    auto fresh = makeFresh();
    CBaseMemoryStreamIn in(saved.data(), uint32_t(size), false, false);
    EXPECT_FALSE(Logic::BK::ReadObject(in, *fresh) && !in.HasFailed()) << "cut at " << size;
  }
}

}  // namespace LogicTest
