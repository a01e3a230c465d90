/*
 * Exercises positioned reads on a ten-byte temporary file: a read that crosses the end, one that
 * starts past it, and one on an invalid handle. The test opens the handle, lends it to the request
 * and closes it itself once Finish has been called.
 */
#include "code_shared/base/CBaseOverlappedRequest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/win32/WinFile.h"

namespace {

TEST(CBaseOverlappedRequestTest, ReadsPiecesAtOffsets) {
  const std::string path = Win32::CreateTempFile(Win32::GetTempPath(), "overlapped");
  ASSERT_FALSE(path.empty());
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("0123456789", f);
    std::fclose(f);
  }
  const int handle = Win32::OpenFileShared(path);
  ASSERT_GE(handle, 0);
  CBaseOverlappedRequest request(handle);
  char buffer[8] = {};
  // Offset 6 of ten bytes leaves 4, so a request for 8 succeeds with a short count.
  request.SetOffset(6);
  EXPECT_TRUE(request.Read(buffer, 8));
  EXPECT_EQ(request.GetBytesRead(), 4u);  // the end of the file is no failure
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_FALSE(request.HasFailed());
  request.SetOffset(20);
  EXPECT_TRUE(request.Read(buffer, 8));
  EXPECT_EQ(request.GetBytesRead(), 0u);
  request.Finish();
  Win32::CloseFile(handle);
  std::remove(path.c_str());

  // Only here does the failure flag rise: -1 is no handle, while reading at offset 20 above
  // succeeded with zero bytes.
  CBaseOverlappedRequest closed(-1);
  EXPECT_FALSE(closed.Read(buffer, 1));
  EXPECT_TRUE(closed.HasFailed());
}

}  // namespace
