// The soldiers' shared assets: the animation-set table, the character resources and their body-part
// list, and the animation controller with its death ragdoll on the real physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "game/game/tactical/CAnimationSetTable.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CPlayerAnimation.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/game/tests/SoldierAssetsFixture.h"
#include "game/visual/CAnimation.h"
#include "game/visual/CAnimationTemplate.h"
#include "platform/win32/WinCrt.h"
#include "platform/win32/WinMessageBox.h"

using Game::BK::CAnimationSetTable;
using Game::BK::CCharacterResources;
using Game::BK::CPlayerAnimation;
using namespace soldier_assets;

namespace {

// Wraps records in a group of the kind the animation tests load. The records are taken by value
// and moved, so a caller may pass a temporary or keep its own copy.
CFmtTemplateGroup AnimationGroup(std::vector<CFmtTemplateRecord> records) {
  CFmtTemplateGroup g;
  g.kind = 1;
  g.records = std::move(records);
  return g;
}

// Cell indices in the order the table deletes them. It is a global because the delete hook's
// lambda captures nothing.
std::vector<int> g_deleted;

class SoldierAssetsTable : public VisualTest {};

TEST_F(SoldierAssetsTable, CellsTemplatesAndInstances) {
  // The 60 table cells (5 slots, 4 stances, 3 bodies) repeat many ids; the set reduces them to the
  // 28 distinct templates to write.
  std::set<uint32_t> ids(std::begin(CAnimationSetTable::kTemplateIds),
                         std::end(CAnimationSetTable::kTemplateIds));
  EXPECT_EQ(ids.size(), 28u);
  // One template (3609) is left out of the package.
  std::vector<CFmtTemplateRecord> records;
  // Leaves 27 records, which is also the length the pending list must have later: a template is
  // pending once, however many cells use it.
  for (uint32_t id : ids)
    if (id != 3609) records.push_back(Record(id, "set" + std::to_string(id)));
  CFmtTemplatePackage package;
  package.groups = {AnimationGroup(records)};
  ASSERT_TRUE(Load(package));

  // Emptied first, so that a repeated run in the same process starts clean.
  g_deleted.clear();
  CAnimationSetTable::s_onDelete = [](int i) { g_deleted.push_back(i); };
  {
    // The table lives in its own block because its destructor is part of the test: the hook must
    // still be set when the block ends.
    CAnimationSetTable table(*templates);
    // The index is slot * 12 + stance * 3 + body, here 36 + 9 + 1 = 46.
    EXPECT_EQ(CAnimationSetTable::Index(3, 3, 1), 46);
    EXPECT_EQ(CAnimationSetTable::kTemplateIds[46], 3609u);
    EXPECT_EQ(table.Find(3, 3, 1), nullptr);  // its template is missing
    // Slot 4 repeats the templates of slot 3, so the missing template leaves this cell empty too.
    EXPECT_EQ(table.Find(4, 3, 1), nullptr);
    // For body 2 the slot makes no difference: stances 0 and 1 share one template, and stances 2
    // and 3 another.
    for (int slot = 0; slot < 5; ++slot)
      for (int stance = 0; stance < 4; ++stance) {
        const int i = CAnimationSetTable::Index(slot, stance, 2);
        EXPECT_EQ(CAnimationSetTable::kTemplateIds[i], stance < 2 ? 4624u : 4623u) << slot << stance;
        EXPECT_EQ(table.GetTemplate(i), templates->GetAnimationTemplate(stance < 2 ? 4624 : 4623));
      }
    for (int body = 0; body < 2; ++body) {
      EXPECT_EQ(CAnimationSetTable::kTemplateIds[CAnimationSetTable::Index(0, 1, body)], 3892u);
      EXPECT_EQ(CAnimationSetTable::kTemplateIds[CAnimationSetTable::Index(0, 2, body)], 4926u);
    }
    // Slots 3 and 4 share templates, each cell with its own instance.
    for (int i = 36; i < 48; ++i) {
      // Adding 12 moves to the same stance and body in the next slot.
      EXPECT_EQ(table.GetTemplate(i), table.GetTemplate(i + 12));
      // The cells of the missing template are null in both slots, and comparing two nulls for
      // inequality would fail, so they are passed over.
      if (table.GetSets()[i]) {
        EXPECT_NE(table.GetSets()[i], table.GetSets()[i + 12]);
      }
    }
    EXPECT_NE(table.Find(1, 0, 0), nullptr);
    EXPECT_EQ(table.Find(1, 0, 0)->GetTemplate(), templates->GetAnimationTemplate(329));
    // Instances put their templates on the pending list.
    EXPECT_EQ(templates->GetPending().size(), 27u);
    // Each case puts a single coordinate just outside its range, slot 5, stance 4, body 3 and slot
    // -1, so each bound is tested on its own.
    for (auto [slot, stance, body] : {std::tuple{5, 0, 0}, {0, 4, 0}, {0, 0, 3}, {-1, 0, 0}})
      EXPECT_EQ(CAnimationSetTable::Index(slot, stance, body), -1);
  }
  CAnimationSetTable::s_onDelete = nullptr;
  std::vector<int> expected;
  for (int i = 0; i < 60; ++i)
    if (CAnimationSetTable::kTemplateIds[i] != 3609) expected.push_back(i);
  // The deletions run in ascending cell order, once per filled cell. Cells without a template
  // report nothing.
  EXPECT_EQ(g_deleted, expected);
}

// ---------------------------------------------------------------------------------------------------

class SoldierAssetsResources : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    // Every mesh request in these tests is answered with this one file, so it has to exist before
    // any resources are made.
    WriteFile("part.crf", TetrahedronFile());
  }
  // The loaders that Make returns hold a pointer to this object, so it must outlive the resources;
  // as a fixture member it outlives the tests' locals.
  RecordingLoaders loaders;
};

TEST_F(SoldierAssetsResources, LoadsEveryFileByItsName) {
  loaders.bodies = "Resource 1 \"cap.crf\"\nCap 501 1 \"a\" \"b\" \"c\"\n";
  CCharacterResources r("D\\", nullptr, nullptr, loaders.Make());
  const std::vector<std::string>& files = r.GetRequestedFiles();
  auto has = [&](const std::string& f) { return std::find(files.begin(), files.end(), f) != files.end(); };
  // 51 male clips, 204 female ones, 6 meshes, the list, one part mesh.
  EXPECT_EQ(files.size(), 51u + 204u + 6u + 1u + 1u);
  // Samples both ends of the name patterns, the shortest and longest talk loops, single and
  // multi-variant names, and one file from each folder. The exact total above rules out extras.
  for (const char* f :
       {"D\\character\\male_portrait_talk_loop_relaxed_15frames_01.caf",
        "D\\character\\male_portrait_talk_loop_surprised_300frames_01.caf",
        "D\\character\\male_portrait_idle_loop_relaxed_03.caf",
        "D\\character\\male_portrait_hit_react_01.caf",
        "D\\character\\female_portrait_talk_loop_happy_120frames_01_17.caf",
        "D\\character\\female_portrait_attack_01_75.caf", "D\\character\\female_portrait_hit_react_03_25.caf",
        "D\\character\\m_ref_mesh.crf", "D\\character\\c_ref_mesh.crf",
        "D\\character\\female_shadowmesh_01.crf", "D\\character\\child_shadowmesh_01.crf",
        "D\\configs\\playerbodies.txt", "D\\character\\cap.crf"})
    EXPECT_TRUE(has(f)) << f;
  // The relaxed idle loops end at number 03, so the count is not padded with names that don't
  // exist.
  EXPECT_FALSE(has("D\\character\\male_portrait_idle_loop_relaxed_04.caf"));
  EXPECT_EQ(r.GetPortraitClips(0, 6, 0).size(), 10u);
  // GetPortraitClips takes body type, kind, variant, whereas PickPortraitClip takes variant, kind,
  // body type. This call asks for variant 1 of the male, which has no clips; the last of the group
  // asks for the child, which has none either.
  EXPECT_EQ(r.GetPortraitClips(0, 0, 1).size(), 0u);
  EXPECT_EQ(r.GetPortraitClips(1, 10, 3).size(), 3u);
  EXPECT_EQ(r.GetPortraitClips(2, 0, 0).size(), 0u);
  const std::vector<std::string>& textures = r.GetTextureNames();
  // The order is fixed: nine skin diffuse names at 0 to 8, then pairs of normal and third texture
  // for each body type at 9 to 14, then the four eye colours at 15 to 18.
  ASSERT_EQ(textures.size(), 9u + 6u + 4u);
  EXPECT_EQ(textures[0], "m_skin_white_01_c");
  EXPECT_EQ(textures[5], "f_skin_black_01_c");
  EXPECT_EQ(textures[9], "m_skin_01_n");
  EXPECT_EQ(textures[10], "m_skin_01_x");
  EXPECT_EQ(textures[18], "m_eyes_grey_c");
  EXPECT_EQ(r.GetToeBone(0), "Bone01_L_Toe0");
  EXPECT_EQ(r.GetToeBone(1), "Bone01_R_Toe0");
  EXPECT_NE(r.FindPart(0, 501, 0), nullptr);
}

TEST_F(SoldierAssetsResources, BodyPartKeysResourcesAndOcclusion) {
  // Given loaders alone, the constructor loads nothing, so ReadBodyParts can be tested by itself.
  CCharacterResources r(loaders.Make());
  // A copy, not a reference, so it keeps the values from before the list is read.
  const CMtlMaterialModifierParams before = r.GetOcclusionParams();
  EXPECT_EQ(before, CMtlMaterialModifierParams{});
  EXPECT_EQ(before.depthMode, 3u);
  EXPECT_FLOAT_EQ(before.blendFactor, 1.0f);
  // The text mixes good lines with each rule of the list: a part ahead of its resource, a repeated
  // resource id, a keyword in small letters, the f suffix for female items, and the item Head 3
  // given twice with different meshes.
  r.ReadBodyParts("D\\",
                  "// parts\n"
                  "Torso 7 1 \"x\" \"y\" \"z\"\n"  // before its resource: skipped
                  "Resource 1 \"first.crf\"\n"
                  "Resource 1 \"second.crf\"\n"  // a repeated id keeps the first
                  "Resource 2 \"head.crf\"\n"
                  "torso 12f 1 \"t_c\" \"t_n\" \"t_x\"\n"
                  "Head 3 2 \"h_c\" \"h_n\" \"h_x\" \"h_o\"\n"
                  "Head 3 1 \"g_c\" \"g_n\" \"g_x\" \"\"\n"
                  "Head 4 1 \"g_c\" \"g_n\" \"g_x\" \"\"\n"
                  "Vest 502 2 \"v_c\" \"v_n\" \"v_x\"\n");
  // The repeated id is rejected before its mesh is loaded: second.crf is never asked for.
  ASSERT_EQ(loaders.resources.size(), 2u);
  EXPECT_EQ(loaders.resources[0], "D\\character\\first.crf");
  EXPECT_EQ(loaders.resources[1], "D\\character\\head.crf");
  // Resource 1 does appear later in the text, but a skipped part is not taken up again.
  EXPECT_EQ(r.FindPart(3, 7, 0), nullptr);
  ASSERT_EQ(r.GetParts(3).size(), 1u);
  // Female items have negative keys, -id - 2, so 12f is stored as -12 - 2 = -14. Item 0f becomes
  // -2, which keeps it apart from -1, the value that stands for no item in SetPart.
  EXPECT_EQ(r.GetParts(3).begin()->first, -14);
  // The last argument is the body type. An item listed with the suffix is found for type 1 only,
  // not for types 0 and 2.
  ASSERT_NE(r.FindPart(3, 12, 1), nullptr);
  EXPECT_EQ(r.FindPart(3, 12, 0), nullptr);
  EXPECT_EQ(r.FindPart(3, 12, 2), nullptr);
  EXPECT_EQ(r.FindPart(3, 12, 1)->resource, r.FindResource(1));
  const Game::BK::CBodyPartRecord* head = r.FindPart(1, 3, 0);
  ASSERT_NE(head, nullptr);
  // Had the second Head 3 line won, this would be resource 1; the first definition is the one that
  // stays.
  EXPECT_EQ(head->resource, r.FindResource(2));
  EXPECT_NE(head->fourth, nullptr);
  EXPECT_EQ(r.FindPart(1, 4, 0)->fourth, nullptr);
  EXPECT_NE(r.FindPart(4, 502, 0), nullptr);
  EXPECT_EQ(r.FindResource(3), nullptr);
  // Reading a body list also fills in the occlusion parameters, which were at their defaults
  // before.
  const CMtlMaterialModifierParams& p = r.GetOcclusionParams();
  EXPECT_EQ(p.flags, 0x3Du);
  EXPECT_FALSE(p.raiseOnly);
  // Compared as one vector, so that a failure shows all six values together.
  EXPECT_EQ(std::vector<uint32_t>(
                {p.depthMode, p.colorWriteMask, p.listBlendMode, p.blendMode, p.alphaTest, p.cullMode}),
            std::vector<uint32_t>({9, 14, 3, 7, 0, 2}));
  EXPECT_FLOAT_EQ(p.alphaReference, 0.5f);
  EXPECT_FLOAT_EQ(p.blendFactor, 0.45f);
  EXPECT_EQ(p.depthBias, 0.0f);
  EXPECT_EQ(p.slopeDepthBias, 0.0f);
}

TEST_F(SoldierAssetsResources, BadLinesAreSkippedWithoutAReport) {
  const std::string good =
      "Resource 1 \"a.crf\"\nCap 501 1 \"c\" \"n\" \"x\"\nHead 9f 1 \"c\" \"n\" \"x\" \"o\"\n"
      "Attachment 700 1 \"c\" \"n\" \"x\"\n";
  // Every cut of the text reads what stands before the cut and nothing broken.
  int cutsWithResource = 0;
  // The bound is inclusive: cut 0 gives an empty text and the last cut the whole one. A fresh
  // object each time keeps one cut's parts out of the next.
  for (size_t cut = 0; cut <= good.size(); ++cut) {
    // Counts the cuts that contain the resource line up to its closing quote, since only those may
    // load a mesh. The comparison adds 1 or 0.
    cutsWithResource += good.substr(0, cut).find("Resource 1 \"a.crf\"") != std::string::npos;
    CCharacterResources r(loaders.Make());
    r.ReadBodyParts("", good.substr(0, cut));
    // The text has one line for each of the slots 0, 1 and 7, so more than three parts would mean
    // that a fragment was taken for a part.
    EXPECT_LE(r.GetParts(0).size() + r.GetParts(1).size() + r.GetParts(7).size(), 3u);
  }
  CCharacterResources r(loaders.Make());
  // Several numbers are chosen to look valid if they were cut to 32 bits: 4294967297 would become
  // 1 and 4294967296 would become 0. The female key of 2147483647 would be -2147483649, one below
  // the smallest 32-bit value.
  r.ReadBodyParts("",
                  "Resource 1 \"a.crf\"\n"
                  "Sleeves 3 1 \"c\" \"n\" \"x\"\n"       // unknown keyword
                  "Cap 5 1 \"c\" \"n \"x\"\n"             // a missing quote
                  "Cap 6 1 \"c\" \"n\"\n"                 // a name short
                  "Cap 4294967297 1 \"c\" \"n\" \"x\"\n"  // past 32 bits
                  "Cap 7 99999999999 \"c\" \"n\" \"x\"\n"
                  "Legs 2147483647f 1 \"c\" \"n\" \"x\"\n"  // its female key leaves 32 bits
                  "Resource 4294967296 \"b.crf\"\n"
                  "Resource 2 \"unterminated\n"
                  "Feet x 1 \"c\" \"n\" \"x\"\n"
                  "#$%\n"
                  "/* open comment \"Cap 9 1 \"c\" \"n\" \"x\"\n"
                  "Cap 8 1 \"c\" \"n\" \"x\"\n");
  // This covers Cap 8 as well. Its own line is well formed, but it stands inside the comment that
  // is never closed and so is swallowed with the rest of the text.
  EXPECT_EQ(r.GetParts(0).size(), 0u);
  EXPECT_EQ(r.GetParts(5).size(), 0u);
  EXPECT_EQ(r.GetParts(6).size(), 0u);
  // The recorder is shared by all the objects of this test, so it holds one load per complete cut
  // plus the one good resource of the second text. The resource with the oversized id and the
  // unterminated one load nothing.
  EXPECT_EQ(loaders.resources.size(), size_t(cutsWithResource) + 1u);
  EXPECT_EQ(r.FindResource(2), nullptr);
  // The occlusion parameters are set even when nearly every line is rejected.
  EXPECT_EQ(r.GetOcclusionParams().flags, 0x3Du);
}

// Keeps the paths of severity 0 reports in arrival order, so that they can be compared with the
// order of the requests.
struct FatalReports {
  std::vector<std::string> paths;
  static void Record(void* context, uint32_t, uint32_t severity, const std::string& path) {
    if (severity == 0) static_cast<FatalReports*>(context)->paths.push_back(path);
  }
};

TEST_F(SoldierAssetsResources, MissingClipsAndMeshesAreFatalMissingRagdollsAreLeftOut) {
  // The file system's own loaders over data that holds none of the files.
  Win32::ClearMessageSinks();
  // Declared outside the block because the file system keeps a raw pointer to it until the
  // callback is cleared.
  FatalReports reports;
  CFsFileSystem::Instance().SetErrorCallback(&reports, &FatalReports::Record);
  std::vector<std::string> requested;
  {
    // Empty loaders select the file system's own, and the real physics lets the ragdoll files be
    // asked for as well.
    CCharacterResources r("bin_win32\\", nullptr, physics, CCharacterResources::CLoaders());
    // Copied, because the list is needed after r has been destroyed.
    requested = r.GetRequestedFiles();
    for (int type = 0; type < 3; ++type) EXPECT_EQ(r.GetAliveRagdoll(type), nullptr);
    EXPECT_EQ(r.GetDeathRagdoll(), nullptr);
  }
  CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
  // Every clip and mesh, in the order asked for, reaches the fatal path; the ragdolls and the body list
  // are left out with a debug line each.
  std::vector<std::string> fatal, tolerated;
  for (const std::string& path : requested) {
    // The last four characters are the extension. Clips and meshes are fatal when absent; all else
    // counts as tolerated.
    const std::string ext = path.substr(path.size() - 4);
    (ext == ".caf" || ext == ".crf" ? fatal : tolerated).push_back(path);
  }
  EXPECT_EQ(fatal.size(), 51u + 204u + 6u);
  // Equality covers order and number: every missing clip or mesh is reported exactly once, as it
  // is requested.
  EXPECT_EQ(reports.paths, fatal);
  std::vector<std::string> missing;
  // "Missing: " has 9 characters and the line ends in a newline, so the path has size - 10
  // characters. "Missing: a.txt\n" is 15 long and yields the 5 characters of "a.txt".
  for (const std::string& line : Win32::GetDebugOutput())
    if (line.rfind("Missing: ", 0) == 0) missing.push_back(line.substr(9, line.size() - 10));
  // Both lists are sorted because only their contents matter here, not the order of the debug
  // lines.
  std::sort(missing.begin(), missing.end());
  std::sort(tolerated.begin(), tolerated.end());
  // Four ragdolls, three alive and one for death, with two files each, plus the body list.
  EXPECT_EQ(tolerated.size(), 4u * 2u + 1u);
  EXPECT_EQ(missing, tolerated);
}

TEST_F(SoldierAssetsResources, PortraitClipPicksTheClosestShorterClip) {
  CCharacterResources::CLoaders l = loaders.Make();
  const float lengths[3] = {0.5f, 1.0f, 1.5f};
  // The counter runs on across all clips. Any three in a row hold all three lengths, so the idle
  // set of three always contains 0.5, 1.0 and 1.5.
  int n = 0;
  // Talk loops of the male variant get 0.5, 1.0, 1.5 s, in that order, and so on.
  l.clip = [&](const std::string&) { return Clip(lengths[n++ % 3]); };
  CCharacterResources r(l);
  // Has to be called explicitly, because this constructor loads nothing. The lambda above refers
  // to n and lengths, which are both still in scope.
  r.LoadPortraitClips("");
  const struct {
    float seconds;
    float expected;
  } cases[] = {{1.2f, 1.0f}, {0.3f, 0.5f}, {2.0f, 1.5f}, {0.5f, 0.5f}, {1.01f, 1.0f}};
  // The pick is the longest clip that is not longer than the request: 1.2 gives 1.0, and an exact
  // 0.5 gives 0.5. When every clip is longer, as for 0.3, the shortest is taken instead.
  for (const auto& c : cases) {
    const CAniAnimation* clip = r.PickPortraitClip(0, 0, 0, c.seconds);  // idle: 0.5, 1.0, 1.5
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->GetClipDuration(), c.expected) << c.seconds;
  }
  // Sets without clips and arguments out of range both answer null, so callers must check the
  // result.
  EXPECT_EQ(r.PickPortraitClip(1, 0, 0, 1.0f), nullptr);  // male variants 1..3 are empty
  EXPECT_EQ(r.PickPortraitClip(0, 0, 2, 1.0f), nullptr);  // no child clips
  EXPECT_EQ(r.PickPortraitClip(0, 11, 0, 1.0f), nullptr);
  EXPECT_EQ(r.PickPortraitClip(-1, 0, 0, 1.0f), nullptr);
  // Negative seconds: the screens' own pick, which leaves the rules' sequence and the level's presentation
  // where they stood.
  Win32::srand(5);
  // The next value of each generator is noted first, then all of them are put back to the same
  // state. If the pick drew from the rules' or the presentation sequence, the values compared at
  // the end would be one step further on.
  const int rulesNext = Win32::rand();
  Game::BK::CPresentationRandom::Restart();
  const int presentationNext = Game::BK::PresentationRand();
  Game::BK::CInterfaceRandom::Restart();
  // The remainder is taken by 3 because the idle set has three clips.
  const int expected = Game::BK::CInterfaceRandom::Next() % 3;
  Game::BK::CInterfaceRandom::Restart();
  Game::BK::CPresentationRandom::Restart();
  Win32::srand(5);
  EXPECT_EQ(r.PickPortraitClip(0, 0, 0, -1.0f), r.GetPortraitClips(0, 0, 0)[size_t(expected)]);
  EXPECT_EQ(Win32::rand(), rulesNext);
  EXPECT_EQ(Game::BK::PresentationRand(), presentationNext);
}

// ---------------------------------------------------------------------------------------------------

class SoldierAssetsController : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    // The lengths fall on both sides of the blend limits, so that some requests get half the clip
    // and others the fixed maximum.
    const struct {
      const char* part;
      float seconds;
    } clips[] = {{"idle", 0.4f},      {"walk", 2.0f},   {"run", 0.4f},          {"singleshoot", 1.6f},
                 {"autoshoot", 0.8f}, {"reload", 0.6f}, {"idle_relaxed", 3.0f}, {"death_loop", 1.0f}};
    std::vector<CFmtTemplatePart> parts;
    for (const auto& c : clips) {
      const std::vector<uint8_t> bytes = ClipBytes(c.seconds);
      // Each part name is also its file name, so the package's reference resolves to the clip
      // written here.
      WriteFile(std::string(c.part) + ".caf", std::string(bytes.begin(), bytes.end()));
      parts.push_back({c.part, 0, {std::string(c.part) + ".caf"}});
    }
    CFmtTemplatePackage package;
    package.groups = {AnimationGroup({Record(1, "soldier", parts)})};
    ASSERT_TRUE(Load(package));
    // The instance has to exist before ResolveAndLoad, because creating it is what puts its
    // template on the pending list.
    set = std::make_unique<Visual::CAnimation>(templates->GetAnimationTemplate(1));
    ResolveAndLoad();
    // A vector of exactly 60 sets: reading past it is caught.
    sets.assign(60, set.get());
    // A chain of three bones: -1 marks the root, and each later bone hangs from the one before it.
    skeleton = std::make_unique<CAniSkeleton>(std::vector<int32_t>{-1, 0, 1});
    pose = std::make_unique<CAniSkeletonPose>(*skeleton);
    shadow = std::make_unique<CAniSkeletonPose>(*skeleton);
  }
  void TearDown() override {
    // The set goes before the base fixture takes the templates down. sets then holds stale
    // pointers, but nothing reads it afterwards.
    set.reset();
    VisualTest::TearDown();
  }
  // A new controller starts with an armament and stance outside the table and would pick nothing,
  // so both are set here. Which valid cell they select doesn't matter, as all 60 point to the same
  // set.
  std::unique_ptr<CPlayerAnimation> Controller(const CCharacterResources* resources = nullptr) {
    auto c = std::make_unique<CPlayerAnimation>(sets.data(), resources, nullptr, 0);
    c->SetArmament(1);
    c->SetStance(2);
    return c;
  }
  std::unique_ptr<Visual::CAnimation> set;
  std::vector<Visual::CAnimation*> sets;
  std::unique_ptr<CAniSkeleton> skeleton;
  // Declared after the skeleton, so both poses are destroyed before the skeleton they were built
  // on.
  std::unique_ptr<CAniSkeletonPose> pose, shadow;
  CMatMatrix43 transform;
};

TEST_F(SoldierAssetsController, KindNamesAndDerivedTables) {
  EXPECT_STREQ(CPlayerAnimation::kKindNames[0], "");
  // Kinds 13 and 14 play the same part, so a name cannot be turned back into a kind; tests that
  // care must compare the kind.
  EXPECT_STREQ(CPlayerAnimation::kKindNames[13], "autoshoot");
  EXPECT_STREQ(CPlayerAnimation::kKindNames[14], "autoshoot");
  EXPECT_STREQ(CPlayerAnimation::kKindNames[42], "pick_lock");
  EXPECT_STREQ(CPlayerAnimation::kKindNames[44], "pick_lock");
  EXPECT_STREQ(CPlayerAnimation::kKindNames[50], "neutral_to_ladder");
  EXPECT_STREQ(CPlayerAnimation::kKindNames[26], "death_loop");
  // Each list ends in -1 because the loops go one index past the last valid one, to check that an
  // index out of range gives -1 and not a neighbouring value.
  const int attack[] = {12, 13, 14, -1}, locomotion[] = {1, 8, 9, 10, 11, -1}, idle[] = {1, 3, 4, 5, 26, -1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CPlayerAnimation::AttackKind(i), attack[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CPlayerAnimation::LocomotionKind(i), locomotion[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CPlayerAnimation::IdleKind(i), idle[i]);
  EXPECT_EQ(CPlayerAnimation::LocomotionKind(-1), -1);
}

TEST_F(SoldierAssetsController, NothingIsPickedBeforeTheFirstNotifications) {
  CPlayerAnimation c(sets.data(), nullptr, nullptr, 0);
  // 5 and 4 are one past the last slot and the last stance, so every lookup fails until both
  // notifications have arrived.
  EXPECT_EQ(c.GetArmament(), 5);
  EXPECT_EQ(c.GetStance(), 4);
  c.StartIdle(0);
  c.StartAttack(0);
  c.StartLocomotion(1);
  EXPECT_EQ(c.GetPending(), nullptr);
  // Updating with neither a current nor a pending animation has to be harmless.
  c.Update(0.1f, true, pose.get(), transform, shadow.get(), 0, 0);
  for (auto [slot, stance, body] : {std::tuple{5, 0, 0}, {0, 4, 0}, {0, 0, 3}, {-1, 0, 0}, {0, -1, 0}})
    EXPECT_EQ(CPlayerAnimation::PickAnimation(1, sets.data(), slot, stance, body), nullptr);
  // Kinds run from 0 to 50, so 51 is the first outside the name table.
  EXPECT_EQ(CPlayerAnimation::PickAnimation(51, sets.data(), 0, 0, 0), nullptr);
  EXPECT_EQ(CPlayerAnimation::PickAnimation(0, sets.data(), 0, 0, 0), nullptr);  // the empty name
  // Slot 4, stance 3, body 2 is index 48 + 9 + 2 = 59, the last cell, which shows that the upper
  // bounds are not too tight.
  EXPECT_NE(CPlayerAnimation::PickAnimation(1, sets.data(), 4, 3, 2), nullptr);
}

TEST_F(SoldierAssetsController, RequestsSetModeAndBlendTime) {
  // The blend time is half the clip's length up to a limit. Attacks stop at 0.5, so 1.6 s gives
  // 0.5 and 0.8 s gives 0.4. Locomotion and idle stop at 0.3, so the 2.0 s walk gives 0.3 and the
  // 0.4 s idle gives 0.2.
  const struct {
    const char* what;
    int arg;
    int kind, mode;
    float blend;
  } cases[] = {
      {"attack", 0, 12, 0, 0.5f},                                   // 1.6 s: 0.5
      {"attack", 1, 13, 0, 0.4f},                                   // 0.8 s: half
      {"attack", 2, 14, 0, 0.4f},     {"action", 16, 16, 0, 0.3f},  // reload 0.6 s
      {"locomotion", 1, 8, 1, 0.3f},                                // walk 2.0 s: 0.3
      {"locomotion", 0, 1, 1, 0.2f},                                // idle 0.4 s: half
      {"locomotion", 3, 10, 1, 0.2f}, {"idle", 0, 1, 2, 0.2f},
      {"idle", 1, 3, 2, 0.3f},   // idle_relaxed 3.0 s
      {"idle", 4, 26, 2, 0.3f},  // death_loop 1.0 s
  };
  for (const auto& t : cases) {
    // A new controller for each row, because a request can depend on what is already playing.
    auto c = Controller();
    const std::string what = t.what;
    if (what == "attack") c->StartAttack(t.arg);
    if (what == "action") c->StartAction(t.arg);
    if (what == "locomotion") c->StartLocomotion(t.arg);
    if (what == "idle") c->StartIdle(t.arg);
    EXPECT_EQ(c->GetCurrentKind(), t.kind) << what << t.arg;
    ASSERT_NE(c->GetPending(), nullptr) << what << t.arg;
    EXPECT_EQ(c->GetMode(), t.mode) << what << t.arg;
    EXPECT_FLOAT_EQ(c->GetBlendTime(), t.blend) << what << t.arg;
  }
  // A missing part leaves the current animation playing.
  auto c = Controller();
  c->StartLocomotion(1);
  // A step of zero seconds is enough to turn the pending animation into the current one, and the
  // tests below use it for that too.
  c->Update(0.0f, true, pose.get(), transform, shadow.get(), 0, 0);
  const CAniAnimation* walking = c->GetCurrentAnimation();
  c->StartAction(33);  // door_open_kick: not in the set
  // The request is dropped when it is made, so the next update has nothing to switch to and goes
  // on with the walk.
  EXPECT_EQ(c->GetPending(), nullptr);
  c->Update(0.5f, true, pose.get(), transform, shadow.get(), 0, 0);
  EXPECT_EQ(c->GetCurrentAnimation(), walking);
}

TEST_F(SoldierAssetsController, LocomotionRate) {
  // Most speeds are worked back from the wanted rate: stride * factor * 36 * rate. For stance 2
  // and w 2 rate 1 is 0.19 * 1.2 * 36 = 8.208. A speed of 20 would then give 2.44 and is held at
  // 1.2, while 2 would give 0.24 and is held at 0.6.
  const struct {
    int stance, w;
    float speed, rate;
  } cases[] = {
      {2, 2, 20.0f, 1.2f},
      {2, 2, 2.0f, 0.6f},
      {2, 2, 0.19f * 1.2f * 36.0f, 1.0f},
      {2, 1, 0.4f * 0.5f * 36.0f * 1.1f, 1.1f},  // column 1, factor 0.5
      {2, 4, 0.25f * 36.0f * 0.9f, 0.9f},        // column 2
      {0, 3, 0.25f * 36.0f * 0.7f, 0.7f},        // column 0
      {3, 0, 0.35f * 36.0f * 1.15f, 1.15f},
  };
  for (const auto& t : cases) {
    auto c = Controller();
    // The stance is set before the locomotion starts, as it takes part in the choice of the
    // reference speed.
    c->SetStance(t.stance);
    c->StartLocomotion(1);
    c->SetLocomotionRate(t.w, t.speed);
    // A tolerance is needed because the speed is multiplied up in the table and divided down again
    // in the code.
    EXPECT_NEAR(c->GetPlayback().speed, t.rate, 1e-5f) << t.stance << " " << t.w << " " << t.speed;
  }
  // An action plays at its own rate.
  auto c = Controller();
  c->StartAction(12);
  // Written here so that the value is known; the call that follows must leave it as it is while an
  // action is the current kind.
  c->GetPlayback().speed = 1.0f;
  c->SetLocomotionRate(2, 20.0f);
  EXPECT_EQ(c->GetPlayback().speed, 1.0f);
  // A pending clip starts at rate 1.
  c->StartLocomotion(1);
  // An odd value left over from the previous clip, which the switch to the pending one has to
  // overwrite.
  c->GetPlayback().speed = 0.7f;
  c->Update(0.0f, true, pose.get(), transform, shadow.get(), 0, 0);
  EXPECT_EQ(c->GetPlayback().speed, 1.0f);
}

TEST_F(SoldierAssetsController, SameLocomotionDoesNotRestartAndIdleRepicks) {
  auto c = Controller();
  c->StartLocomotion(1);
  c->Update(0.0f, true, pose.get(), transform, shadow.get(), 0, 0);
  // The update consumed the pending clip, so a pending one after the next request can only come
  // from that request.
  EXPECT_EQ(c->GetPending(), nullptr);
  EXPECT_TRUE(c->GetPlayback().looping);
  c->StartLocomotion(1);
  EXPECT_EQ(c->GetPending(), nullptr);
  // Without this, the same locomotion is ignored so that a walk does not jump back to its first
  // frame at each call. SetRestart lets the next request through.
  c->SetRestart();
  c->StartLocomotion(1);
  EXPECT_NE(c->GetPending(), nullptr);

  auto idle = Controller();
  idle->StartIdle(0);
  idle->Update(0.0f, true, pose.get(), transform, shadow.get(), 0, 0);
  // Idles play once and are picked again on ending, whereas locomotion loops.
  EXPECT_FALSE(idle->GetPlayback().looping);
  EXPECT_EQ(idle->GetPending(), nullptr);
  // The new idle takes three updates: this one runs past the end and stops playback, the next sees
  // it stopped and requests an idle, and the third starts it.
  idle->Update(0.5f, true, pose.get(), transform, shadow.get(), 0, 1);  // past its 0.4 s
  EXPECT_FALSE(idle->GetPlayback().playing);
  idle->Update(0.01f, true, pose.get(), transform, shadow.get(), 0, 2);
  EXPECT_NE(idle->GetPending(), nullptr);
  idle->Update(0.01f, true, pose.get(), transform, shadow.get(), 0, 3);
  EXPECT_TRUE(idle->GetPlayback().playing);
  EXPECT_EQ(idle->GetCurrentKind(), 1);
  // An action that ended stays on its last frame.
  auto action = Controller();
  action->StartAction(16);
  action->Update(0.0f, true, pose.get(), transform, shadow.get(), 0, 0);
  // The reload lasts 0.6 s, so a step of one second ends it. Unlike an idle, it requests nothing
  // afterwards.
  action->Update(1.0f, true, pose.get(), transform, shadow.get(), 0, 1);
  action->Update(0.1f, true, pose.get(), transform, shadow.get(), 0, 2);
  EXPECT_EQ(action->GetPending(), nullptr);
  const CAniAnimation* clip = nullptr;
  // Starts at -1 so that the later zero is known to have been written by GetCurrent.
  float time = -1;
  EXPECT_TRUE(action->GetCurrent(clip, time));
  EXPECT_NEAR(time, 0.6f, 1e-4f);
  auto none = Controller();
  // When nothing plays, the call returns false and also clears both outputs, so they do not keep
  // the values of the previous query.
  EXPECT_FALSE(none->GetCurrent(clip, time));
  EXPECT_EQ(clip, nullptr);
  EXPECT_EQ(time, 0.0f);
}

TEST_F(SoldierAssetsController, PoseRefreshIsStaggeredAndCopiedToTheShadow) {
  auto c = Controller();
  c->StartLocomotion(1);
  CMatMatrix43 marker;
  // A translation the clip never produces, so its presence in the shadow pose tells whether the
  // copy took place.
  marker.translation = {7, 7, 7};
  // id 1: visible every third frame ((1 + frame) % 3 == 0), hidden every fifth.
  const struct {
    // Frame 2 gives (1 + 2) % 3 = 0 and is posed when visible. The same frame hidden gives 3 % 5
    // and is not, but frame 4 gives 5 % 5 = 0. The last two rows have a step of zero or nearly so
    // and are posed although their frames are not due.
    bool visible;
    float seconds;
    uint32_t frame;
    bool posed;
  } cases[] = {{true, 0.02f, 0, false}, {true, 0.02f, 1, false},  {true, 0.02f, 2, true},
               {true, 0.02f, 5, true},  {false, 0.02f, 2, false}, {false, 0.02f, 4, true},
               {false, 0.0f, 1, true},  {true, 1e-8f, 0, true}};
  for (const auto& t : cases) {
    // Reset before each row, since an earlier copy would have replaced the marker.
    shadow->SetLocalTransform(1, marker);
    EXPECT_EQ(c->Update(t.seconds, t.visible, pose.get(), transform, shadow.get(), 1, t.frame), t.posed)
        << t.visible << " " << t.frame;
    CMatMatrix43 copied, source;
    shadow->GetLocalTransform(copied, 1);
    pose->GetLocalTransform(source, 1);
    // The marker must survive exactly when Update reports that it did not pose.
    EXPECT_EQ(copied.translation == marker.translation, !t.posed) << t.frame;
    if (t.posed) {
      EXPECT_EQ(copied.translation, source.translation);
    }
  }
}

TEST_F(SoldierAssetsController, DeathRagdollFallsAndSettles) {
  // Filled by the ragdoll loader from the binding, so that the body's skeleton has the bones the
  // ragdoll expects. It is read only after LoadRagdolls has run.
  std::vector<int32_t> parents;
  CCharacterResources::CLoaders l;
  l.ragdoll = [&](const std::string& name, const std::string&) {
    return SampleRagdoll(*physics, name, &parents);
  };
  CCharacterResources resources(l);
  resources.LoadRagdolls("");
  ASSERT_NE(resources.GetDeathRagdoll(), nullptr);
  CAniSkeleton body(parents);
  CAniSkeletonPose bodyPose(body);
  // Something to land on: without ground the ragdoll would fall on and never come to rest.
  physics->CreateStaticActor(0, 0, 1, 0, physics->CreateMaterial("ground"));
  CMatMatrix43 at;
  at.translation = {0, 2, 0};

  // Zone 7 pushes body 0 (the torso); zone 0 the head.
  for (auto [zone, body] : {std::pair{7, "torso"}, {0, "head"}, {3, "lowLeg_Rt"}}) {
    // A new controller for each zone, so that each push acts on a ragdoll in its starting pose.
    CPlayerAnimation c(sets.data(), &resources, nullptr, 0);
    c.StartDeathRagdoll(CMatVector3(4000, 0, 0), zone, &bodyPose, at);
    ASSERT_NE(c.GetDeathRagdoll(), nullptr);
    EXPECT_FLOAT_EQ(c.GetDeathRagdoll()->m_blendTime, 0.1f);
    EXPECT_FLOAT_EQ(c.GetSleepCountdown(), 1.2f);
    // One step turns the push into velocity while it is still concentrated in the body that was
    // hit.
    physics->Simulate(1.0f / 60.0f);
    const std::vector<CPskActor*>& bodies = c.GetDeathRagdoll()->m_ragdoll->GetBodies();
    size_t fastest = 0;
    // The push is along +x, so the body with the greatest x velocity is the one that received it.
    for (size_t i = 0; i < bodies.size(); ++i)
      if (bodies[i]->GetLinearVelocity().x > bodies[fastest]->GetLinearVelocity().x) fastest = i;
    EXPECT_EQ(int(fastest), resources.GetDeathRagdoll()->layout->FindBodyIndex(body)) << zone;
  }

  CPlayerAnimation c(sets.data(), &resources, nullptr, 0);
  // No push this time: the ragdoll moves only by falling, which keeps the settling part of the
  // test simple.
  c.StartDeathRagdoll(CMatVector3(0, 0, 0), 1, &bodyPose, at);
  const int torso = resources.GetDeathRagdoll()->layout->FindBodyIndex("torso");
  float t = 0;
  bool restarted = false;
  // The controller drops its ragdoll once it has settled, which ends the loop. The limit of 20
  // simulated seconds keeps a ragdoll that never rests from hanging the test.
  while (c.GetDeathRagdoll() && t < 20.0f) {
    physics->Simulate(1.0f / 60.0f);
    // Starts from the original transform in each frame, so an untouched result can be told from
    // one that FollowRagdoll wrote.
    CMatMatrix43 follow = at;
    // The time and the torso position are read before the call, because they are the values it
    // decides with.
    const float before = c.GetRagdollTime();
    const CMatVector3 torsoAt =
        c.GetDeathRagdoll()->m_ragdoll->GetBodies()[size_t(torso)]->m_pose.translation;
    c.FollowRagdoll(follow);
    if (before <= 0.1f) {
      EXPECT_EQ(follow.translation, at.translation);  // not before 0.1 s
    } else {
      EXPECT_EQ(follow.translation, torsoAt);
      EXPECT_EQ(c.GetDeathRagdoll()->m_rootPose.translation, torsoAt);
      // Remembers whether the still time was at zero in any frame after the first 0.1 s, as a
      // single look at the end would miss it.
      restarted |= c.GetStillTime() == 0.0f;
    }
    // Read after FollowRagdoll, so that only the change made by Update is measured: one frame's
    // length.
    const float countdown = c.GetSleepCountdown();
    // Update reports a new pose in every frame of the fall, whatever the frame number, and accepts
    // a null shadow pose.
    EXPECT_TRUE(c.Update(1.0f / 60.0f, true, &bodyPose, follow, nullptr, 0, 0));
    EXPECT_NEAR(c.GetSleepCountdown(), countdown - 1.0f / 60.0f, 1e-5f);
    t += 1.0f / 60.0f;
  }
  EXPECT_TRUE(restarted);  // the fall moved it more than 0.008 a frame
  EXPECT_EQ(c.GetDeathRagdoll(), nullptr);
  EXPECT_TRUE(c.IsSettled());
  // Shows that the loop ended by settling and not by the time limit.
  EXPECT_LT(t, 20.0f);
  // Settled: the pose is frozen and nothing plays.
  c.StartLocomotion(1);
  // A locomotion request made after settling must not bring the body back to life.
  EXPECT_FALSE(c.Update(0.1f, true, &bodyPose, at, nullptr, 0, 0));
}

TEST_F(SoldierAssetsController, WithoutADeathRagdollTheBodyKeepsItsPose) {
  // With empty loaders and no load call there are no ragdolls at all.
  CCharacterResources resources{CCharacterResources::CLoaders{}};
  auto c = Controller(&resources);
  c->StartLocomotion(1);
  c->Update(0.0f, true, pose.get(), transform, shadow.get(), 0, 0);
  c->StartDeathRagdoll(CMatVector3(1, 0, 0), 1, pose.get(), transform);
  EXPECT_EQ(c->GetDeathRagdoll(), nullptr);
  // The controller goes straight to the settled state, so the body stays in the pose it had when
  // it died.
  EXPECT_TRUE(c->IsSettled());
  // A step of zero would otherwise force a new pose, so false here shows that being settled comes
  // first.
  EXPECT_FALSE(c->Update(0.0f, true, pose.get(), transform, shadow.get(), 0, 0));
}

}  // namespace
