// The texture manager: names and sharing, search folders, the placeholder, creation and statistics.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspStatistics.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

// The files the manager sees, by lower-cased Windows path.
std::map<std::string, std::string> g_files;

// Gives one spelling to all forms of a path, so that tests and manager may differ in case and in
// the kind of slash. The cast to uint8_t matters, as tolower is undefined for negative values.
std::string Key(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(),
                 [](char c) { return c == '/' ? '\\' : char(std::tolower(uint8_t(c))); });
  return path;
}
// Exists and Read are passed as plain function pointers and can carry no state, which is why the
// files are kept in a global.
bool Exists(const std::string& path) { return g_files.count(Key(path)) != 0; }
bool Read(const std::string& path, std::vector<uint8_t>* bytes) {
  const auto it = g_files.find(Key(path));
  // An unknown file leaves the caller's bytes as they were.
  if (it == g_files.end()) return false;
  bytes->assign(it->second.begin(), it->second.end());
  return true;
}

// Builds a file of 16 texels of one colour, for the 4 x 4 image that the writer's header describes
// by default.
std::string SmallDds(uint32_t color) {
  DdsWriter::Header h;
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i)
    texels.insert(texels.end(), reinterpret_cast<uint8_t*>(&color), reinterpret_cast<uint8_t*>(&color) + 4);
  return DdsWriter::Build(h, texels);
}

class TexturesTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    g_files.clear();
    // The hooks are set before the display is made, so file lookups go to g_files from the start.
    CDspTextures::SetFileAccess(&Exists, &Read);
    ASSERT_TRUE(MakeDisplay());
    textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
  }
  void TearDown() override {
    // The display goes first, with the hooks still in place, and only then are the hooks taken
    // away so that later tests do not use them.
    DisplayTest::TearDown();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
  int Load(const char* name) {
    // The expectation below does not stop the test, so a failed load that leaves the handle alone
    // returns -1.
    int handle = -1;
    float transform[4] = {1, 1, 0, 0};
    EXPECT_TRUE(textures->LoadFromFile(name, 0, &handle, 0, 0, transform, 26)) << name;
    return handle;
  }
  // Reads one texel as a 32-bit value, so it only suits formats of four bytes per texel. A failed
  // lock gives 0, which is also a possible colour.
  uint32_t Pixel(int handle, uint32_t x, uint32_t y) {
    CDspTextureLock lock;
    if (!textures->Lock(handle, &lock, true)) return 0;
    uint32_t v;
    std::memcpy(&v, lock.bits + size_t(y) * lock.pitch + x * 4, 4);
    textures->Unlock(handle);
    return v;
  }
  CDspTexturesDX9* textures = nullptr;
};

TEST_F(TexturesTest, FilesAreSharedByTheirBaseName) {
  g_files[Key("Textures\\Wall.DDS")] = SmallDds(0xFF112233);
  const int first = Load("Textures\\Wall.DDS");
  ASSERT_GE(first, 0);
  // No file of this name is in the table. The load works because the name is cut down to "wall",
  // which is already loaded, and it only adds a reference.
  EXPECT_EQ(Load("other\\wall.dds"), first);
  EXPECT_EQ(Load("wall.jpg"), first);  // the key ignores the extension too
  EXPECT_EQ(textures->GetRecord(first)->references, 3);
  std::string name;
  ASSERT_TRUE(textures->GetName(first, &name));
  EXPECT_EQ(name, "wall");
  EXPECT_EQ(Pixel(first, 1, 1), 0xFF112233u);
  textures->Release(first);
  textures->Release(first);
  // Three loads need three releases: the record is still there after the second and gone after the
  // third.
  EXPECT_NE(textures->GetRecord(first), nullptr);
  textures->Release(first);
  EXPECT_EQ(textures->GetRecord(first), nullptr);
  EXPECT_EQ(textures->GetCount(), 0);
}

TEST_F(TexturesTest, SearchFoldersAndExtensions) {
  textures->SetSearchDirectory("maps", 0);
  // The missing backslash at the end is added, so the folder can be put straight in front of a
  // file name.
  EXPECT_EQ(textures->GetSearchDirectory(0), "maps\\");
  g_files[Key("maps\\wall.dds")] = SmallDds(0xFF0000FF);
  // There is no textures\wall.png. The folder and extension asked for are dropped, and
  // maps\wall.dds is found from the base name.
  const int wall = Load("textures\\wall.png");
  EXPECT_FALSE(textures->IsPlaceholder(wall));
  EXPECT_EQ(Pixel(wall, 0, 0), 0xFF0000FFu);

  // A JPG of our own for a name without extension.
  IDirect3DTexture9* source = nullptr;
  // The texels are never written, as the test only looks at the size and at whether the file is
  // found.
  ASSERT_EQ(
      display->GetDevice()->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &source, nullptr),
      D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  source->GetSurfaceLevel(0, &surface);
  ID3DXBuffer* jpg = nullptr;
  ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&jpg, D3DXIFF_JPG, surface, nullptr, nullptr), D3D_OK);
  // The length is given explicitly because JPG data contains zero bytes that would end a C string.
  // The string keeps its own copy, so the buffer can be released.
  g_files[Key("brick.jpg")] = std::string(static_cast<char*>(jpg->GetBufferPointer()), jpg->GetBufferSize());
  jpg->Release();
  surface->Release();
  source->Release();
  std::string path;
  ASSERT_TRUE(textures->ResolvePath("Brick", &path));
  EXPECT_EQ(path, "brick.jpg");
  const int brick = Load("brick");
  EXPECT_FALSE(textures->IsPlaceholder(brick));
  EXPECT_EQ(textures->GetRecord(brick)->width, 8u);
}

TEST_F(TexturesTest, MissingFilesGiveThePlaceholder) {
  const int first = Load("nothing.dds");
  const int second = Load("gone\\nothing");
  // Different missing names share a single placeholder texture, whatever folder or extension they
  // ask for.
  EXPECT_EQ(first, second);
  EXPECT_TRUE(textures->IsPlaceholder(first));
  EXPECT_EQ(textures->GetRecord(first)->references, 3);  // its own and two callers
  EXPECT_EQ(Pixel(first, 0, 4), 0xFFFF00FFu);            // row 4, column 0: magenta
  // The placeholder is a checkerboard with squares of 4 texels: one step across from magenta is
  // green, and so is the square diagonal to that one, at (0, 0).
  EXPECT_EQ(Pixel(first, 4, 4), 0xFF00FF00u);
  EXPECT_EQ(Pixel(first, 0, 0), 0xFF00FF00u);
  EXPECT_TRUE(Win32::GetMessageBoxes().empty());
  // A file that is there but cannot be read is an error, not a missing file: the load fails, no
  // placeholder is given and the handle stays as it was.
  g_files[Key("broken.dds")] = "DDS not really";
  int handle = -1;
  EXPECT_FALSE(textures->LoadFromFile("broken.dds", 0, &handle, 0, 0, nullptr, 26));
  EXPECT_EQ(handle, -1);
}

TEST_F(TexturesTest, CreationStatisticsAndKinds) {
  CDspStatistics* stats = CDspStatistics::Get();
  // Other textures may already be counted, so only the differences from this value are checked.
  const uint32_t before = stats->textureBytes;
  int video = -1, system = -1;
  ASSERT_TRUE(textures->Create(0, 256, 256, 0, &video, 0, 1));
  // One level of 256 * 256 texels at 4 bytes each.
  EXPECT_EQ(stats->textureBytes - before, 262144u);
  ASSERT_TRUE(textures->Create(0, 256, 256, 0x04, &system, 0, 1));
  // The flag 0x04 puts the texture into system memory, which does not count towards the texture
  // bytes.
  EXPECT_EQ(stats->textureBytes - before, 262144u);
  EXPECT_EQ(stats->largestTextureArea, 65536u);
  textures->Release(video);
  textures->Release(system);
  EXPECT_EQ(stats->textureBytes, before);

  CDspRendertargetTexture surface(64, 64, 0, false, true);
  const CDspTexturesDX9::Record* record = textures->GetRecord(surface.GetHandle());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, 4);
  EXPECT_TRUE(record->flags & 0x200);
  CDspDepthTexture depth(64, 64);
  EXPECT_EQ(textures->GetRecord(depth.GetHandle())->formatCode, display->GetPreferredDepthFormatCode());

  Log().Clear();
  CDspRendertargetTexture target(16, 16, 0, false, false);
  // The count is taken after the target exists, so only IsOpaque could raise it.
  const size_t created = Log().Count(D3D9Rec::Op::CreateResource);
  EXPECT_FALSE(textures->IsOpaque(target.GetHandle()));
  EXPECT_EQ(Log().Count(D3D9Rec::Op::CreateResource), created);  // no temporary texture
}

TEST_F(TexturesTest, FullChainFlagMakesEveryLevel) {
  // 0x80 asks for a full chain: the texture gets it, so its level count is what the record says.
  const struct {
    uint32_t flags;
    uint32_t levels;
  } cases[] = {{0, 1}, {0x80, 9}};
  for (const auto& c : cases) {
    int handle = -1;
    ASSERT_TRUE(textures->Create(0, 256, 256, c.flags, &handle, 0, 1)) << c.flags;
    const CDspTexturesDX9::Record* record = textures->GetRecord(handle);
    ASSERT_NE(record, nullptr);
    // Halving 256 down to 1 takes 8 steps, which makes 9 levels.
    EXPECT_EQ(record->texture->GetLevelCount(), c.levels) << c.flags;
    textures->Release(handle);
  }
}

TEST_F(TexturesTest, SetTextureMinusOneUnbindsTheStage) {
  int handle = -1;
  ASSERT_TRUE(textures->Create(0, 16, 16, 0, &handle, 0, 1));
  // Kept only to compare with what the stage holds; the manager's handle keeps the texture alive
  // until the release at the end.
  IDirect3DBaseTexture9* bound = textures->GetRecord(handle)->texture;
  textures->SetTexture(2, handle);
  EXPECT_EQ(D3D9Rec::CurrentState()->textures[2], bound);
  textures->SetTexture(2, 4321);  // an unused handle changes nothing
  EXPECT_EQ(D3D9Rec::CurrentState()->textures[2], bound);
  textures->SetTexture(2, -1);  // no texture: the stage shows none rather than the last one
  EXPECT_EQ(D3D9Rec::CurrentState()->textures[2], nullptr);
  textures->Release(handle);
}

TEST_F(TexturesTest, OpacityIsComputedAgainAfterAWritingLock) {
  CDspStdTexture texture(4, 4, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(texture.Lock(&lock, false));
  // A row is 4 texels of 4 bytes, and rows are found by the pitch, which may be more than 16.
  for (uint32_t y = 0; y < 4; ++y) std::memset(lock.bits + size_t(y) * lock.pitch, 0xFF, 16);
  texture.Unlock();
  EXPECT_TRUE(textures->IsOpaque(texture.GetHandle()));
  ASSERT_TRUE(texture.Lock(&lock, false));
  // The fourth byte of a texel is its alpha, so one texel of sixteen is no longer opaque. The
  // earlier answer of true must not be used again after this lock.
  lock.bits[3] = 0x10;
  texture.Unlock();
  EXPECT_FALSE(textures->IsOpaque(texture.GetHandle()));
}

TEST_F(TexturesTest, QuietOutOfMemoryAndFailedCreation) {
  // The scripted failure stays in place, so both creations below run into it and differ only in
  // the quiet setting.
  D3D9Rec::CurrentDeviceScript()->failingCalls["CreateTexture"] = D3DERR_OUTOFVIDEOMEMORY;
  int handle = -1;
  textures->SetQuietOutOfMemory(true);
  EXPECT_FALSE(textures->Create(0, 64, 64, 0, &handle, 0, 1));
  EXPECT_TRUE(Win32::GetMessageBoxes().empty());
  textures->SetQuietOutOfMemory(false);
  EXPECT_FALSE(textures->Create(0, 64, 64, 0, &handle, 0, 1));
  // Exactly one box, so the quiet failure before it has added none.
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text, "(D3DERR_OUTOFVIDEOMEMORY) 'Create texture'\n");
}

TEST_F(TexturesTest, ATextureBeyondAFullTableIsRefusedAndFreedOnce) {
  CDspStatistics* stats = CDspStatistics::Get();
  std::vector<int> handles;
  int handle = -1;
  while (textures->Create(0, 4, 4, 0, &handle, 0, 1)) {
    handles.push_back(handle);
    // Ends the test if the table never refuses, where the loop would otherwise not stop.
    ASSERT_LE(handles.size(), size_t(CDspTexturesDX9::kCapacity));
  }
  // The table refused one: nothing of it stays counted, and the sanitizers see it freed once.
  const uint32_t textureCount = stats->textures;
  const uint32_t bytes = stats->textureBytes;
  // The loop leaves the handle of the last texture that fitted, so it is reset to show that a
  // refused creation writes none.
  handle = -1;
  EXPECT_FALSE(textures->Create(0, 4, 4, 0, &handle, 0, 1));
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(stats->textures, textureCount);
  EXPECT_EQ(stats->textureBytes, bytes);
  for (int h : handles) textures->Release(h);
  // Once the others are released, their places in the table can be used again.
  EXPECT_TRUE(textures->Create(0, 4, 4, 0, &handle, 0, 1));
  textures->Release(handle);
}

TEST_F(TexturesTest, DefaultPoolFileTexturesComeBackAfterAReset) {
  g_files[Key("glow.dds")] = SmallDds(0xFF445566);
  int handle = -1;
  // The flag 0x08 asks for the default pool. Direct3D 9 requires such resources to be released
  // before a device reset, and their contents are lost, so the manager has to load the file again.
  ASSERT_TRUE(textures->LoadFromFile("glow.dds", 0x08, &handle, 0, 0, nullptr, 26));
  D3D9Rec::Script* live = D3D9Rec::CurrentDeviceScript();
  live->presentResults = {D3DERR_DEVICELOST};
  // The answers are given out in turn: the frame can begin, and once Present has reported the loss
  // the device says that it can be reset.
  live->cooperativeResults = {D3D_OK, D3DERR_DEVICENOTRESET};
  ASSERT_TRUE(display->BeginFrame());
  EXPECT_FALSE(display->EndFrame());
  // The same handle has to lead to the new texture, so callers need not know about the reset.
  const CDspTexturesDX9::Record* record = textures->GetRecord(handle);
  ASSERT_NE(record->texture, nullptr);
  D3DSURFACE_DESC desc;
  record->texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 4u);
}

TEST_F(TexturesTest, SavedImagesLoadAgain) {
  CDspStdTexture texture(8, 4, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(texture.Lock(&lock, false));
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      // Every texel gets its own colour, red from x and green from y, so swapped rows or columns
      // would show.
      const uint32_t c = 0xFF000000u | (x * 30) << 16 | (y * 60) << 8;
      std::memcpy(lock.bits + size_t(y) * lock.pitch + x * 4, &c, 4);
    }
  texture.Unlock();
  const struct {
    int fileFormat;
    int formatCode;
  } cases[] = {{3, 26}, {5, 26}, {0, 26}, {5, 2}};  // PNG, DDS, BMP, DDS converted to R5G6B5
  for (const auto& c : cases) {
    CBaseMemoryStreamOut out;
    ASSERT_TRUE(textures->SaveToStream(texture.GetHandle(), c.fileFormat, out, true, c.formatCode, false, 0))
        << c.fileFormat;
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    CDspStdTexture back(in, 0, 0, 26, true, 0);
    ASSERT_FALSE(back.HasFailed()) << c.fileFormat;
    EXPECT_EQ(back.GetDescription().width, 8u);
    // A request for 26 comes back as code 0, while an explicit 2 is kept.
    EXPECT_EQ(int(back.GetDescription().formatCode), c.formatCode == 26 ? 0 : 2);
    if (c.formatCode == 26) {
      // Texel (7, 3) has red 7 * 30 = 210 and green 3 * 60 = 180. Alpha is masked out, and the
      // R5G6B5 case is left out because Pixel reads four bytes per texel.
      EXPECT_EQ(Pixel(back.GetHandle(), 7, 3) & 0xFFFFFF, (210u << 16) | (180u << 8)) << c.fileFormat;
    }
  }
}

TEST_F(TexturesTest, CopyPicksTheDeviceOperationByPoolAndKind) {
  int system = -1, managed = -1, video = -1, video2 = -1, target = -1, systemTarget = -1;
  ASSERT_TRUE(textures->Create(0, 8, 8, 0x04, &system, 0, 1));
  ASSERT_TRUE(textures->Create(0, 8, 8, 0, &managed, 0, 1));
  ASSERT_TRUE(textures->Create(0, 8, 8, 0x08, &video, 0, 1));
  ASSERT_TRUE(textures->Create(0, 8, 8, 0x08, &video2, 0, 1));
  ASSERT_TRUE(textures->Create(0, 8, 8, 0x20, &target, 0, 1));
  ASSERT_TRUE(textures->Create(0, 8, 8, 0x04, &systemTarget, 0, 1));
  const struct {
    int source, target;
    D3D9Rec::Op op;  // Clear: done by D3DX on locked surfaces
  } cases[] = {{system, video, D3D9Rec::Op::UpdateSurface},
               {video, video2, D3D9Rec::Op::StretchRect},
               {target, systemTarget, D3D9Rec::Op::GetRenderTargetData},
               {managed, system, D3D9Rec::Op::Clear}};
  for (const auto& c : cases) {
    // Clearing the log for each case makes the counts below belong to this one copy.
    Log().Clear();
    EXPECT_TRUE(textures->Copy(c.source, c.target, 0, 0, 0)) << int(c.op);
    // Clear is not in this list, so for the managed source all three counts have to be 0.
    for (D3D9Rec::Op op :
         {D3D9Rec::Op::UpdateSurface, D3D9Rec::Op::StretchRect, D3D9Rec::Op::GetRenderTargetData})
      EXPECT_EQ(Log().Count(op), op == c.op ? 1u : 0u) << int(c.op);
  }
  // A copy that reaches past the target is cut back to it.
  int small = -1;
  ASSERT_TRUE(textures->Create(0, 4, 4, 0, &small, 0, 1));
  // At (2, 2) only 2 x 2 of the 8 x 8 source fit into the 4 x 4 target, which still counts as a
  // copy. At x = 5 nothing fits, so the next call fails.
  EXPECT_TRUE(textures->Copy(managed, small, 2, 2, 0));
  EXPECT_FALSE(textures->Copy(managed, small, 5, 0, 0));
}

TEST_F(TexturesTest, LevelSkipLoadsSmallerLevels) {
  DdsWriter::Header h;
  h.width = h.height = 8;
  h.mipCount = 4;
  // The levels 8 x 8, 4 x 4, 2 x 2 and 1 x 1 with 4 bytes per texel.
  std::vector<uint8_t> data((64 + 16 + 4 + 1) * 4, 0x7F);
  const std::string file = DdsWriter::Build(h, data);
  CBaseMemoryStreamIn stream(file.data(), uint32_t(file.size()), false, false);
  int handle = -1;
  ASSERT_TRUE(textures->LoadFromStream(stream, uint32_t(file.size()), 0, &handle, 1, 0, 26));
  // Skipping one level makes the 4 x 4 level the first, so three of the four are left.
  EXPECT_EQ(textures->GetRecord(handle)->width, 4u);
  EXPECT_EQ(textures->GetRecord(handle)->levelCount, 3);
  // The stream ends after 10 bytes while the size passed on is that of the whole file; the load
  // has to fail rather than read past the end.
  CBaseMemoryStreamIn shortStream(file.data(), 10, false, false);
  EXPECT_FALSE(textures->LoadFromStream(shortStream, uint32_t(file.size()), 0, &handle, 0, 0, 26));
}

}  // namespace
