/*
 * Loads what the soldiers' bodies and portraits are made of and answers lookups by body type, slot
 * and item. The long constructor runs the loading in order: portrait clips, meshes, ragdolls, skin
 * textures, then the body-part list, whose lines refer to meshes declared earlier in the same
 * text. Optional loader callbacks can replace the reading of files. Paths are built by plain
 * concatenation, so the data path must end with a separator. The getters return pointers that this
 * object keeps owning.
 */
#include "game/game/tactical/CCharacterResources.h"

#include <cstdio>
#include <limits>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspTexture.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnResource.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "platform/win32/WinCrt.h"
#include "platform/win32/WinMessageBox.h"

namespace Game::BK {

// Defined here, after the includes, because the owning pointers need the complete classes to
// delete them.
CBodyPartRecord::CBodyPartRecord() = default;
CBodyPartRecord::~CBodyPartRecord() = default;
CBodyPartRecord::CBodyPartRecord(CBodyPartRecord&&) noexcept = default;
CBodyPartRecord& CBodyPartRecord::operator=(CBodyPartRecord&&) noexcept = default;
CRagdollResource::CRagdollResource() = default;
CRagdollResource::~CRagdollResource() = default;

// The index is the body type used throughout: 0 male, 1 female, 2 child. The prefixes name meshes
// and skins, the long names below clips and shadow meshes.
const char* const CCharacterResources::kBodyPrefixes[kGenders] = {"m", "f", "c"};
const char* const CCharacterResources::kGenderNames[kGenders] = {"male", "female", "child"};
const char* const CCharacterResources::kSkinColours[3] = {"white", "brown", "black"};
const char* const CCharacterResources::kEyeTextures[4] = {"m_eyes_blue_c", "m_eyes_brown_c", "m_eyes_green_c",
                                                          "m_eyes_grey_c"};
// The index is the clip kind. kPortraitClipCounts runs parallel to this list and IsTalkLoop relies
// on positions 6 to 9, so a change of order must be made in all three.
const char* const CCharacterResources::kPortraitKindNames[kPortraitKinds] = {"idle_loop_relaxed",
                                                                             "idle_loop_injured",
                                                                             "idle_loop_angry",
                                                                             "walk",
                                                                             "run",
                                                                             "attack",
                                                                             "talk_loop_relaxed",
                                                                             "talk_loop_happy",
                                                                             "talk_loop_angry",
                                                                             "talk_loop_surprised",
                                                                             "hit_react"};
const int CCharacterResources::kPortraitClipCounts[kPortraitKinds] = {3, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3};
// Put into the talk loops' file names as text. The shortest comes first, which PickPortraitClip
// relies on for its fallback.
const char* const CCharacterResources::kTalkLengthNames[kTalkLengths] = {"15", "30",  "45",  "60",  "75",
                                                                         "90", "120", "180", "240", "300"};
// One suffix per female variant, in the order of the variant index.
const char* const CCharacterResources::kFemaleSuffixes[kVariants] = {"14", "17", "25", "75"};

namespace {

constexpr int32_t kResource = MakeKeywordCode("reso");
constexpr CBaseKeyword kBodyKeywords[] = {
    {"Resource", kResource},
    {"Legs", MakeKeywordCode("legs")},
    {"Torso", MakeKeywordCode("tors")},
    {"Glasses", MakeKeywordCode("glss")},
    {"Vest", MakeKeywordCode("vest")},
    {"Head", MakeKeywordCode("head")},
    {"Cap", MakeKeywordCode("capp")},
    {"Feet", MakeKeywordCode("feet")},
    {"Attachment", MakeKeywordCode("attc")},
    {"end", -1},
};

// Gives the slot that is the first index of m_parts. Everything else, including the resource
// keyword and the end entry, answers -1.
int SlotOfCode(int32_t code) {
  switch (code) {
    case MakeKeywordCode("capp"):
      return 0;
    case MakeKeywordCode("head"):
      return 1;
    case MakeKeywordCode("glss"):
      return 2;
    case MakeKeywordCode("tors"):
      return 3;
    case MakeKeywordCode("vest"):
      return 4;
    case MakeKeywordCode("legs"):
      return 5;
    case MakeKeywordCode("feet"):
      return 6;
    case MakeKeywordCode("attc"):
      return 7;
    default:
      return -1;
  }
}

// These kinds have one file per length in kTalkLengthNames, where the others have numbered files.
bool IsTalkLoop(int kind) { return kind >= 6 && kind <= 9; }

// A small reader over one line of the body-part list: whatever is cut or malformed fails, and the line
// is then dropped whole.
class CLineReader {
 public:
  explicit CLineReader(const std::string& line) : m_line(line) {}
  void SkipBlanks() {
    while (m_pos < m_line.size() && static_cast<signed char>(m_line[m_pos]) <= 32) ++m_pos;
  }
  // Optional sign and at least one digit; false when the value leaves the 32-bit range.
  bool ReadInt(int64_t& out) {
    // Bytes from 0x80 up are negative as signed char, so they are skipped as blanks too.
    SkipBlanks();
    bool negative = false;
    if (m_pos < m_line.size() && (m_line[m_pos] == '-' || m_line[m_pos] == '+'))
      negative = m_line[m_pos++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    while (m_pos < m_line.size() && m_line[m_pos] >= '0' && m_line[m_pos] <= '9') {
      value = value * 10 + (m_line[m_pos++] - '0');
      // Lets 2147483648 through, because with a minus sign it is the smallest valid value; the
      // last line rejects it without one. Checking after each digit also keeps the 64-bit value
      // from overflowing.
      if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
      ++digits;
    }
    // A sign alone is not a number.
    if (digits == 0) return false;
    out = negative ? -value : value;
    return out >= std::numeric_limits<int32_t>::min() && out <= std::numeric_limits<int32_t>::max();
  }
  // The character after a number, consumed whatever it is; '\0' at the end of the line.
  char TakeChar() { return m_pos < m_line.size() ? m_line[m_pos++] : '\0'; }
  // Both quotes on this line.
  bool ReadQuoted(std::string& out) {
    SkipBlanks();
    if (m_pos >= m_line.size() || m_line[m_pos] != '"') return false;
    // There is no escape character: the next quote ends the text. An empty pair of quotes succeeds
    // with an empty string.
    const size_t end = m_line.find('"', m_pos + 1);
    if (end == std::string::npos) return false;
    out = m_line.substr(m_pos + 1, end - m_pos - 1);
    m_pos = end + 1;
    return true;
  }

 private:
  // A reference, not a copy, so the string must outlive the reader.
  const std::string& m_line;
  size_t m_pos = 0;
};

// Stops in front of the line break, which the whitespace skipping of the next round consumes.
std::string RestOfLine(CUtlScriptParser& p) {
  std::string line;
  while (!p.IsAtEnd() && p.Current() != '\n') {
    line += p.Current();
    p.Next();
  }
  return line;
}

// A ragdoll or body list the data lacks is left out, with a line in the debug output: a body without its
// ragdoll keeps its pose. Clips and meshes are not checked: a missing one is the file system's fatal error.
bool Present(const std::string& path) {
  if (CFsFileSystem::Instance().FileExists(path)) return true;
  Win32::OutputDebugStringA(("Missing: " + path + "\n").c_str());
  return false;
}

}  // namespace

std::unique_ptr<CRagdollResource> LoadRagdollResource(const std::string& name, const std::string& folder,
                                                      CPskMain& physics) {
  // Both files are checked before giving up, so the debug output names each one that is absent.
  const bool layout = Present(folder + name + ".txt");
  const bool boneMap = Present(folder + name + ".bom");
  if (!layout || !boneMap) return nullptr;
  auto r = std::make_unique<CRagdollResource>();
  r->layout =
      std::make_unique<CPskRagdollLayout>(physics, ReadFileToString(folder + name + ".txt"), folder + name);
  CFsFileInput in(folder + name + ".bom", 0);
  // Bone map and binding lie one after the other in the same file, so they must be read in this
  // order.
  r->boneMap = std::make_unique<CPskRagdollBoneMap>(in);
  r->binding = std::make_unique<CPskRagdollAniSkeletonLayout>(in);
  return r;
}

// Loads nothing; the longer constructor builds on it. As this one has finished by then, an
// exception during the loading still runs the destructor, which frees the clips read so far.
CCharacterResources::CCharacterResources(CLoaders loaders) : m_loaders(std::move(loaders)) {
  m_toeBones[0] = "Bone01_L_Toe0";
  m_toeBones[1] = "Bone01_R_Toe0";
}

CCharacterResources::CCharacterResources(const std::string& dataPath, CBaseProgress* progress,
                                         CPskMain* physics, CLoaders loaders)
    : CCharacterResources(std::move(loaders)) {
  // Has to be set before LoadRagdolls, which without physics or a ragdoll loader leaves all
  // ragdolls null.
  m_physics = physics;
  LoadPortraitClips(dataPath);
  LoadBodies(dataPath);
  LoadRagdolls(dataPath);
  if (progress) progress->BeginStep(0.1f, "Player skin textures");
  Win32::OutputDebugStringA("Loading: Player skin textures\n");
  LoadSkinTextures(dataPath);
  if (progress) {
    progress->EndStep();
    progress->BeginStep(0.8f, "Player body parts");
  }
  Win32::OutputDebugStringA("Loading: Player body parts\n");
  const std::string bodies = dataPath + "configs\\playerbodies.txt";
  // Noted whether or not the file exists or a loader supplies the text.
  m_requested.push_back(bodies);
  // Without a list the text is empty: no parts are read, but ReadBodyParts still fills in the
  // occlusion settings.
  if (m_loaders.text)
    ReadBodyParts(dataPath, m_loaders.text(bodies));
  else
    ReadBodyParts(dataPath, Present(bodies) ? ReadFileToString(bodies) : std::string());
  if (progress) progress->EndStep();
}

// The clips are held as plain pointers and must be deleted by hand; meshes, ragdolls and textures
// sit in owning pointers.
CCharacterResources::~CCharacterResources() {
  for (auto& gender : m_clips)
    for (auto& kind : gender)
      for (auto& list : kind)
        for (CAniAnimation* clip : list) delete clip;
}

// The caller takes ownership. The destructor uses delete, so a clip loader must return objects
// made with new, or null.
CAniAnimation* CCharacterResources::LoadClip(const std::string& path) {
  m_requested.push_back(path);
  if (m_loaders.clip) return m_loaders.clip(path);
  return new CAniAnimation(path);
}

// The result goes straight into an owning pointer, so a resource loader must hand over ownership
// as well.
CScnResource* CCharacterResources::LoadResource(const std::string& path) {
  m_requested.push_back(path);
  if (m_loaders.resource) return m_loaders.resource(path);
  return new CScnResource(path, CScnResource::kDefaultQuality);
}

// Males fill only variant 0, females all four variants, and children get no clips, so their lists
// stay empty. One variant asks for 51 files: 11 numbered ones and 40 talk loops.
void CCharacterResources::LoadPortraitClips(const std::string& dataPath) {
  char name[512];
  for (int kind = 0; kind < kPortraitKinds; ++kind) {
    std::vector<CAniAnimation*>& male = m_clips[0][kind][0];
    if (IsTalkLoop(kind)) {
      for (const char* length : kTalkLengthNames) {
        // Gives for example male_portrait_talk_loop_happy_45frames_01.caf.
        std::snprintf(name, sizeof(name), "%scharacter\\%s_portrait_%s_%sframes_01.caf", dataPath.c_str(),
                      kGenderNames[0], kPortraitKindNames[kind], length);
        // A null from the loader is left out, so the later clips move up and the list index is not
        // the file number.
        if (CAniAnimation* clip = LoadClip(name)) male.push_back(clip);
      }
    } else {
      for (int n = 1; n <= kPortraitClipCounts[kind]; ++n) {
        std::snprintf(name, sizeof(name), "%scharacter\\%s_portrait_%s_%2.2d.caf", dataPath.c_str(),
                      kGenderNames[0], kPortraitKindNames[kind], n);
        if (CAniAnimation* clip = LoadClip(name)) male.push_back(clip);
      }
    }
  }
  for (int kind = 0; kind < kPortraitKinds; ++kind) {
    for (int variant = 0; variant < kVariants; ++variant) {
      std::vector<CAniAnimation*>& list = m_clips[1][kind][variant];
      const char* suffix = kFemaleSuffixes[variant];
      if (IsTalkLoop(kind)) {
        for (const char* length : kTalkLengthNames) {
          std::snprintf(name, sizeof(name), "%scharacter\\%s_portrait_%s_%sframes_01_%s.caf",
                        dataPath.c_str(), kGenderNames[1], kPortraitKindNames[kind], length, suffix);
          if (CAniAnimation* clip = LoadClip(name)) list.push_back(clip);
        }
      } else {
        for (int n = 1; n <= kPortraitClipCounts[kind]; ++n) {
          // The variant's suffix comes last, as in female_portrait_walk_01_14.caf.
          std::snprintf(name, sizeof(name), "%scharacter\\%s_portrait_%s_%2.2d_%s.caf", dataPath.c_str(),
                        kGenderNames[1], kPortraitKindNames[kind], n, suffix);
          if (CAniAnimation* clip = LoadClip(name)) list.push_back(clip);
        }
      }
    }
  }
}

void CCharacterResources::LoadBodies(const std::string& dataPath) {
  std::string folder = dataPath + "textures\\characters";
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  // Kept for the skin textures and body parts, which build the same path only when it is still
  // empty.
  m_textureFolder = folder;
  for (int type = 0; type < kGenders; ++type) {
    // The two meshes are named differently: the prefix gives m_ref_mesh.crf, the long name
    // male_shadowmesh_01.crf.
    m_bodyMeshes[type].reset(LoadResource(dataPath + "character\\" + kBodyPrefixes[type] + "_ref_mesh.crf"));
    m_shadowMeshes[type].reset(
        LoadResource(dataPath + "character\\" + kGenderNames[type] + "_shadowmesh_01.crf"));
  }
}

void CCharacterResources::LoadRagdolls(const std::string& dataPath) {
  const std::string folder = dataPath + "configs\\";
  // A ragdoll loader takes precedence. Otherwise physics is needed, and without it no path is
  // noted as requested.
  auto load = [&](const char* name) -> std::unique_ptr<CRagdollResource> {
    if (m_loaders.ragdoll) return m_loaders.ragdoll(name, folder);
    if (!m_physics) return nullptr;
    m_requested.push_back(folder + name + ".txt");
    m_requested.push_back(folder + name + ".bom");
    return LoadRagdollResource(name, folder, *m_physics);
  };
  // One death ragdoll serves every body type, while the living ones are chosen by type: 01 male,
  // 02 female, 03 child.
  m_deathRagdoll = load("ragdoll01");
  m_aliveRagdolls[0] = load("ragdollalive01");
  m_aliveRagdolls[1] = load("ragdollalive02");
  m_aliveRagdolls[2] = load("ragdollalive03");
}

// Makes 19 textures: nine diffuse ones by body type and colour, such as f_skin_brown_01_c, two
// more per body type, and four for the eyes.
void CCharacterResources::LoadSkinTextures(const std::string& dataPath) {
  if (m_textureFolder.empty()) m_textureFolder = dataPath + "textures\\characters\\";
  char name[256];
  auto texture = [&](const char* file) {
    // A missing file only leaves the texture flagged as failed.
    m_textureNames.push_back(file);
    return std::make_unique<CDspStdTexture>((m_textureFolder + file).c_str(), 0, 0, 26);
  };
  for (int type = 0; type < kGenders; ++type)
    for (int colour = 0; colour < 3; ++colour) {
      std::snprintf(name, sizeof(name), "%s_skin_%s_01_c", kBodyPrefixes[type], kSkinColours[colour]);
      m_skinDiffuse[type][colour] = texture(name);
    }
  for (int type = 0; type < kGenders; ++type) {
    std::snprintf(name, sizeof(name), "%s_skin_01_n", kBodyPrefixes[type]);
    m_skinNormal[type] = texture(name);
    std::snprintf(name, sizeof(name), "%s_skin_01_x", kBodyPrefixes[type]);
    m_skinThird[type] = texture(name);
  }
  for (int i = 0; i < 4; ++i) m_eyes[i] = texture(kEyeTextures[i]);
}

void CCharacterResources::ReadBodyParts(const std::string& dataPath, const std::string& text) {
  if (m_textureFolder.empty()) m_textureFolder = dataPath + "textures\\characters\\";
  CUtlScriptParser p(text);
  while (p.SkipWhitespace(false) && p.SkipComments(false)) {
    if (p.IsAtEnd()) break;
    std::string word;
    p.ReadIdentifier(word);
    // Dropping the line also moves the parser on; staying at the same character would repeat this
    // round forever.
    if (word.empty()) {
      // Not a keyword: the line is dropped.
      p.SkipLine(false);
      continue;
    }
    const int32_t code = FindKeyword(kBodyKeywords, word);
    // Taken before the keyword is judged, so a line that is unknown or rejected below is already
    // consumed and the next round starts on a fresh one.
    const std::string line = RestOfLine(p);
    if (code == kResource) {
      CLineReader r(line);
      int64_t id = 0;
      std::string file;
      if (!r.ReadInt(id) || !r.ReadQuoted(file) || file.empty()) continue;
      // A repeated id keeps the first resource: the parts already read point at it.
      if (m_resources.count(int32_t(id))) continue;
      // A line such as Resource 5 "legs.crf" loads character\legs.crf under id 5. A null from the
      // loader is stored too: the id then counts as taken, and parts naming it are dropped.
      m_resources[int32_t(id)].reset(LoadResource(dataPath + "character\\" + file));
      continue;
    }
    // The word end also gives -1, so such a line is skipped and does not stop the reading.
    const int slot = SlotOfCode(code);
    if (slot >= 0) ReadBodyPartLine(slot, line, m_textureFolder);
  }
  // The settings for soldiers inside a see-through building.
  m_occlusion.flags = 0x3D;
  // These values do not depend on the list and are set even when it is empty.
  m_occlusion.raiseOnly = false;
  m_occlusion.depthMode = 9;
  m_occlusion.colorWriteMask = 14;
  m_occlusion.listBlendMode = 3;
  m_occlusion.blendMode = 7;
  m_occlusion.alphaTest = 0;
  m_occlusion.alphaReference = 0.5f;
  m_occlusion.blendFactor = 0.45f;
  m_occlusion.cullMode = 2;
  m_occlusion.depthBias = 0.0f;
  m_occlusion.slopeDepthBias = 0.0f;
}

// Reads one part: item number, optional f for female, resource id and the quoted texture names.
// All checks come before the first texture is made, so a dropped line loads nothing.
void CCharacterResources::ReadBodyPartLine(int slot, const std::string& line,
                                           const std::string& textureFolder) {
  CLineReader r(line);
  int64_t item = 0, resource = 0;
  if (!r.ReadInt(item)) return;
  // The f must follow the number directly: in 12f it is taken here, while in 12 f the blank is
  // taken instead and the next ReadInt fails on the f.
  const bool female = r.TakeChar() == 'f';
  // Female parts share the map under negative keys: item 0 becomes -2 and item 12 becomes -14,
  // while -1 stays -1. FindPart must use the same formula. The 64-bit type lets the range check
  // below see a result that would not fit.
  const int64_t key = female ? -item - 2 : item;
  if (key < std::numeric_limits<int32_t>::min() || key > std::numeric_limits<int32_t>::max()) return;
  if (!r.ReadInt(resource)) return;
  std::string names[4];
  // Only the head, slot 1, has a fourth texture.
  const int count = slot == 1 ? 4 : 3;
  for (int i = 0; i < count; ++i)
    if (!r.ReadQuoted(names[i])) return;
  // The first line of a key wins; a resource must come before the parts that use it.
  if (m_parts[slot].count(int32_t(key))) return;
  auto resourceIt = m_resources.find(int32_t(resource));
  if (resourceIt == m_resources.end() || !resourceIt->second) return;
  CBodyPartRecord record;
  // A plain pointer: m_resources owns the mesh, and several parts may share it.
  record.resource = resourceIt->second.get();
  record.diffuse = std::make_unique<CDspTexture>((textureFolder + names[0]).c_str(), 0, 0, 0, 26);
  record.normal = std::make_unique<CDspTexture>((textureFolder + names[1]).c_str(), 0, 0, 0, 26);
  record.third = std::make_unique<CDspTexture>((textureFolder + names[2]).c_str(), 0, 0, 0, 26);
  // Stays null for slots other than the head, and for a head whose fourth name is empty.
  if (!names[3].empty())
    record.fourth = std::make_unique<CDspStdTexture>((textureFolder + names[3]).c_str(), 0, 0, 26);
  m_parts[slot].emplace(int32_t(key), std::move(record));
}

// Body type 1 looks under the female key, while males and children share the plain item number.
// The pointer leads into m_parts, and null means that no such part was read.
const CBodyPartRecord* CCharacterResources::FindPart(int slot, int32_t itemId, int bodyType) const {
  if (slot < 0 || slot >= kSlots) return nullptr;
  int64_t key = itemId;
  if (bodyType == 1) key = -int64_t(itemId) - 2;
  // Only the lower end can be passed: item 2147483647 would give -2147483649, while the largest
  // possible result, 2147483646, still fits.
  if (key < std::numeric_limits<int32_t>::min()) return nullptr;
  auto it = m_parts[slot].find(int32_t(key));
  return it == m_parts[slot].end() ? nullptr : &it->second;
}

CScnResource* CCharacterResources::FindResource(int32_t id) const {
  auto it = m_resources.find(id);
  return it == m_resources.end() ? nullptr : it->second.get();
}

const std::vector<CAniAnimation*>& CCharacterResources::GetPortraitClips(int gender, int kind,
                                                                         int variant) const {
  // Static, so that the returned reference stays valid after the call.
  static const std::vector<CAniAnimation*> kNone;
  if (gender < 0 || gender >= kGenders || kind < 0 || kind >= kPortraitKinds || variant < 0 ||
      variant >= kVariants)
    return kNone;
  return m_clips[gender][kind][variant];
}

// Picks at random for negative seconds, otherwise the longest clip that is shorter than the wanted
// time. The parameters run variant, kind, gender, the reverse of GetPortraitClips.
const CAniAnimation* CCharacterResources::PickPortraitClip(int variant, int kind, int gender,
                                                           float seconds) const {
  const std::vector<CAniAnimation*>& list = GetPortraitClips(gender, kind, variant);
  if (list.empty()) return nullptr;
  if (seconds < 0) return list[size_t(Game::BK::CInterfaceRandom::Next()) % list.size()];
  const CAniAnimation* choice = list[0];
  // The first clip is the starting choice even if it is too long. Its difference is then negative,
  // no other clip can beat it, and it is returned.
  float difference = seconds - (choice ? choice->GetClipDuration() : 0.0f);
  for (size_t i = 1; i < list.size(); ++i) {
    if (!list[i]) continue;
    const float length = list[i]->GetClipDuration();
    // With clips of 1, 2 and 4 seconds and 3 wanted, the difference falls from 2 to 1 and the
    // second clip wins. A later clip of exactly the wanted length is passed over.
    if (length < seconds && seconds - length < difference) {
      choice = list[i];
      difference = seconds - length;
    }
  }
  return choice;
}

CScnResource* CCharacterResources::GetBodyMesh(int bodyType) const {
  return bodyType >= 0 && bodyType < kGenders ? m_bodyMeshes[bodyType].get() : nullptr;
}

CScnResource* CCharacterResources::GetShadowMesh(int bodyType) const {
  return bodyType >= 0 && bodyType < kGenders ? m_shadowMeshes[bodyType].get() : nullptr;
}

// Bones are looked up by the checksum of their name. A body type out of range, or a mesh without a
// skeleton, gives -1.
int32_t CCharacterResources::FindBone(int bodyType, const std::string& name) const {
  const CScnResource* mesh = GetBodyMesh(bodyType);
  if (!mesh || !mesh->GetSkeleton()) return -1;
  return mesh->GetSkeleton()->FindBone(CAniSkeleton::NameChecksum(name));
}

// Null also for a valid body type whose ragdoll could not be loaded, so callers must check.
const CRagdollResource* CCharacterResources::GetAliveRagdoll(int bodyType) const {
  return bodyType >= 0 && bodyType < kGenders ? m_aliveRagdolls[bodyType].get() : nullptr;
}

CDspStdTexture* CCharacterResources::GetSkinDiffuse(int bodyType, int skinColour) const {
  if (bodyType < 0 || bodyType >= kGenders || skinColour < 0 || skinColour >= 3) return nullptr;
  return m_skinDiffuse[bodyType][skinColour].get();
}
CDspStdTexture* CCharacterResources::GetSkinNormal(int bodyType) const {
  return bodyType >= 0 && bodyType < kGenders ? m_skinNormal[bodyType].get() : nullptr;
}
CDspStdTexture* CCharacterResources::GetSkinThird(int bodyType) const {
  return bodyType >= 0 && bodyType < kGenders ? m_skinThird[bodyType].get() : nullptr;
}
// The index follows kEyeTextures: 0 blue, 1 brown, 2 green, 3 grey.
CDspStdTexture* CCharacterResources::GetEyeTexture(int index) const {
  return index >= 0 && index < 4 ? m_eyes[index].get() : nullptr;
}

}  // namespace Game::BK
