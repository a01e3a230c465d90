// What every soldier's body shares: the talking heads' portrait clips, the body and shadow meshes of the
// three body types, the death and alive ragdolls, the skin and eye textures, the clothing parts of
// "configs\playerbodies.txt" and the material-modifier settings for soldiers inside a see-through
// building. Loaded once at start-up; only looked up afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/mtl/CMtlMaterialModifierParams.h"

class CAniAnimation;
class CBaseProgress;
class CDspStdTexture;
class CDspTexture;
class CPskMain;
class CPskRagdollAniSkeletonLayout;
class CPskRagdollBoneMap;
class CPskRagdollLayout;
class CScnResource;

namespace Game::BK {

// One clothing part: its mesh (an entry of the resource map) and its textures.
struct CBodyPartRecord {
  CScnResource* resource = nullptr;
  std::unique_ptr<CDspTexture> diffuse;
  std::unique_ptr<CDspTexture> normal;
  std::unique_ptr<CDspTexture> third;
  std::unique_ptr<CDspStdTexture> fourth;  // only heads that name one
  CBodyPartRecord();
  ~CBodyPartRecord();
  CBodyPartRecord(CBodyPartRecord&&) noexcept;
  CBodyPartRecord& operator=(CBodyPartRecord&&) noexcept;
};

// A ragdoll's physics layout with the bone table and skeleton binding of its ".bom" file.
struct CRagdollResource {
  std::unique_ptr<CPskRagdollLayout> layout;
  std::unique_ptr<CPskRagdollBoneMap> boneMap;
  std::unique_ptr<CPskRagdollAniSkeletonLayout> binding;
  CRagdollResource();
  ~CRagdollResource();
};

// folder + name + ".txt" into the layout, then folder + name + ".bom" opened once for the bone table and
// the binding. When either file is missing the ragdoll is left out (null), with a line in the debug output.
std::unique_ptr<CRagdollResource> LoadRagdollResource(const std::string& name, const std::string& folder,
                                                      CPskMain& physics);

class CCharacterResources {
 public:
  static constexpr int kSlots = 8;  // 0 cap, 1 head, 2 glasses, 3 torso, 4 vest, 5 legs, 6 feet, 7 attachment
  static constexpr int kGenders = 3;
  static constexpr int kPortraitKinds = 11;
  static constexpr int kVariants = 4;
  static constexpr int kTalkLengths = 10;

  static const char* const kBodyPrefixes[kGenders];
  static const char* const kGenderNames[kGenders];
  static const char* const kSkinColours[3];
  static const char* const kEyeTextures[4];
  static const char* const kPortraitKindNames[kPortraitKinds];
  static const int kPortraitClipCounts[kPortraitKinds];
  static const char* const kTalkLengthNames[kTalkLengths];
  static const char* const kFemaleSuffixes[kVariants];

  // How files become objects; the defaults read them through the file system (a missing clip or mesh is
  // its fatal error, a missing ragdoll or body list is left out). Tests put their own.
  struct CLoaders {
    std::function<CAniAnimation*(const std::string& path)> clip;
    std::function<CScnResource*(const std::string& path)> resource;
    std::function<std::unique_ptr<CRagdollResource>(const std::string& name, const std::string& folder)>
        ragdoll;
    std::function<std::string(const std::string& path)> text;
  };

  // Nothing loaded: the pieces load one by one (tests).
  explicit CCharacterResources(CLoaders loaders = {});
  // dataPath ends with a separator. Without physics there are no ragdolls.
  CCharacterResources(const std::string& dataPath, CBaseProgress* progress, CPskMain* physics,
                      CLoaders loaders = {});
  ~CCharacterResources();
  CCharacterResources(const CCharacterResources&) = delete;
  CCharacterResources& operator=(const CCharacterResources&) = delete;

  // The loading steps, in the order the full constructor runs them.
  void LoadPortraitClips(const std::string& dataPath);
  void LoadBodies(const std::string& dataPath);
  void LoadRagdolls(const std::string& dataPath);
  void LoadSkinTextures(const std::string& dataPath);
  // The body-part list; the occlusion settings take their final values at its end.
  void ReadBodyParts(const std::string& dataPath, const std::string& text);

  // Key = the item id, or -id - 2 for body type 1; no fall-back from a female key to the plain one.
  const CBodyPartRecord* FindPart(int slot, int32_t itemId, int bodyType) const;
  // The mesh of a "Resource" line; null when the id has none.
  CScnResource* FindResource(int32_t id) const;
  // seconds < 0: a random clip; otherwise the first clip, replaced by a later one that is shorter than
  // the seconds and closer to them. Null for an empty list or indices out of range.
  const CAniAnimation* PickPortraitClip(int variant, int kind, int gender, float seconds) const;
  const std::vector<CAniAnimation*>& GetPortraitClips(int gender, int kind, int variant) const;

  CScnResource* GetBodyMesh(int bodyType) const;
  CScnResource* GetShadowMesh(int bodyType) const;
  // The bone of the body type's skeleton by name, -1 when absent.
  int32_t FindBone(int bodyType, const std::string& name) const;
  const CRagdollResource* GetDeathRagdoll() const { return m_deathRagdoll.get(); }
  const CRagdollResource* GetAliveRagdoll(int bodyType) const;
  CDspStdTexture* GetSkinDiffuse(int bodyType, int skinColour) const;
  CDspStdTexture* GetSkinNormal(int bodyType) const;
  CDspStdTexture* GetSkinThird(int bodyType) const;
  CDspStdTexture* GetEyeTexture(int index) const;
  const CMtlMaterialModifierParams& GetOcclusionParams() const { return m_occlusion; }
  const std::map<int32_t, CBodyPartRecord>& GetParts(int slot) const { return m_parts[slot & 7]; }
  const std::string& GetToeBone(int side) const { return m_toeBones[side & 1]; }
  // Every file name the loading asked for, in order (the start-up check lists them).
  const std::vector<std::string>& GetRequestedFiles() const { return m_requested; }
  // The skin and eye textures' names, in the order they were made.
  const std::vector<std::string>& GetTextureNames() const { return m_textureNames; }

 private:
  CAniAnimation* LoadClip(const std::string& path);
  CScnResource* LoadResource(const std::string& path);
  void ReadBodyPartLine(int slot, const std::string& line, const std::string& textureFolder);

  CLoaders m_loaders;
  std::vector<CAniAnimation*> m_clips[kGenders][kPortraitKinds][kVariants];
  std::map<int32_t, std::unique_ptr<CScnResource>> m_resources;
  std::map<int32_t, CBodyPartRecord> m_parts[kSlots];
  std::unique_ptr<CDspStdTexture> m_skinDiffuse[kGenders][3];
  std::unique_ptr<CDspStdTexture> m_skinNormal[kGenders];
  std::unique_ptr<CDspStdTexture> m_skinThird[kGenders];
  std::unique_ptr<CDspStdTexture> m_eyes[4];
  std::unique_ptr<CScnResource> m_bodyMeshes[kGenders];
  std::unique_ptr<CScnResource> m_shadowMeshes[kGenders];
  std::unique_ptr<CRagdollResource> m_deathRagdoll;
  std::unique_ptr<CRagdollResource> m_aliveRagdolls[kGenders];
  CMtlMaterialModifierParams m_occlusion;
  std::string m_textureFolder;
  std::string m_toeBones[2];
  std::vector<std::string> m_requested;
  std::vector<std::string> m_textureNames;
  CPskMain* m_physics = nullptr;
};

}  // namespace Game::BK
