/*
 * Renders an animated head with its cap and glasses into a texture. SetCharacter picks the skin,
 * eyes, model and pose and then calls SetHeadGear; SetLighting rebuilds the drawing context.
 * Render first settles which face clip plays, then advances the playback, evaluates the pose and
 * draws head, cap and glasses in that order. All of them share the context, the pose and the
 * gender, so SetCharacter has to come before a separate SetHeadGear, and Render draws nothing
 * until a head model, a pose and a skin exist.
 */
#include "game/client/interface/elements/CPortraitRenderer.h"

#include <strings.h>

#include "engine/display/CDspLight.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/CMtlSkinLayered.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnSkinning.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

// The skin material with its colour block open to the per-character variation.
class CPortraitSkin : public CMtlSkinLayered {
 public:
  using CMtlSkinLayered::CMtlSkinLayered;
  float (&Colours())[4][4] { return m_colours; }
  const float (&Colours() const)[4][4] { return m_colours; }
};

constexpr int kNeutralRow = 2;                 // "Translucency Neutral"
constexpr int kScalarRow = 3;                  // 3, 15, 0.1, 0.2
constexpr uint32_t kClearColour = 0x00505050;  // red, green, blue 80; alpha 0

struct SPointLight {
  float colour[3];
  CMatVector3 position;
  float range;
};

// Only the first lightCount entries of lights are used; the last preset has one light and leaves
// the second entry empty.
struct SPreset {
  float colour0[3], colour1[3], directional[3];
  float yaw, pitch;
  SPointLight lights[2];
  int lightCount;
};

const SPreset kPresets[4] = {
    {{0.5255f, 0.5412f, 0.6902f},
     {0.3294f, 0.3059f, 0.2549f},
     {0.5356f, 0.4159f, 0.2999f},
     -0.345f,
     0.459998f,
     {{{0.174f, 0.9114f, 0.9114f}, {16.059687f, 21.399994f, -3.229738f}, 134.40025f},
      {{0.2617f, 0.2617f, 0.2617f}, {-0.561404f, 16.86049f, -2.582176f}, 70.0f}},
     2},
    {{0.1059f * 1.5f, 0.1098f * 1.5f, 0.1529f * 1.5f},
     {0.2157f * 1.5f, 0.2392f * 1.5f, 0.2431f * 1.5f},
     {0.2279f, 0.2887f, 0.3027f},
     -0.345f,
     0.365001f,
     {{{0.1078f, 0.1645f, 0.8343f}, {26.095514f, 18.999989f, -12.124942f}, 34.35015f},
      {{0.1692f, 0.2279f, 0.3343f}, {3.999988f, 31.960495f, -34.75012f}, 48.50006f}},
     2},
    {{0.02f, 0.02f, 0.02f},
     {0.0588f, 0.202f, 0.0627f},
     {0.2054f, 0.4284f, 0.3255f},
     0.26f,
     0.530001f,
     {{{0.0712f, 0.3564f, 0.1012f}, {2.588707f, 14.200002f, -14.165408f}, 37.000206f},
      {{0.1505f, 0.3564f, 0.1166f}, {6.899984f, 0.96053f, -8.32616f}, 41.850327f}},
     2},
    {{0.5255f, 0.5412f, 0.6902f},
     {0.3294f, 0.3059f, 0.2549f},
     {0.86f * 0.82f, 0.8229f * 0.82f, 0.7657f * 0.82f},
     0.3f,
     0.34f,
     {{{0.3299f, 0.3584f, 0.514f}, {14.640986f, 19.099997f, -6.336451f}, 22.700167f}, {}},
     1},
};

// Talk kinds are the ones whose request carries a length in seconds that several clips may have to
// fill.
bool IsTalk(int kind) { return kind >= 6 && kind <= 9; }

// The material group whose range holds the sub-mesh; null when none does.
const CDspMaterialGroup* GroupOf(const CDspMeshFile& file, uint32_t subMesh) {
  for (uint32_t g = 0; g < file.GetMaterialGroupCount(); ++g) {
    const CDspMaterialGroup& group = file.GetMaterialGroup(g);
    // The range is half open: first 2 with count 3 holds sub-meshes 2, 3 and 4.
    if (subMesh >= group.firstSubMesh && subMesh < uint32_t(group.firstSubMesh) + group.subMeshCount)
      return &group;
  }
  return nullptr;
}

bool NamedAs(const CDspMaterialGroup& group, const char* name) {
  // The name field may fill its array with no terminator, so it is copied into a zeroed buffer one
  // byte longer before the string compare.
  char own[sizeof(group.name) + 1] = {};
  for (size_t i = 0; i < sizeof(group.name) && group.name[i]; ++i) own[i] = group.name[i];
  return strcasecmp(own, name) == 0;
}

}  // namespace

// The first draw becomes the highest byte. As each byte is at most 254, the result runs from 0 to
// about 0.996 and never reaches 1.
float CPortraitRandom::UnitFloat() {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | uint32_t(Next() % 255);
  return float(double(bits) * (1.0 / 4294967296.0));
}

CPortraitCharacter CPortraitCharacter::From(const Logic::BK::CWorldCharacter& character,
                                            const Logic::BK::CConfigDatabase& database) {
  const Logic::BK::CCharacterDefinition& d = character.GetDefinition();
  CPortraitCharacter c;
  c.name = d.name;
  c.gender = d.gender;
  c.facialAnimType = d.values[Logic::BK::CHARVAL_FACIAL_ANIM_TYPE];
  c.eyeColor = d.values[Logic::BK::CHARVAL_EYE_COLOR];
  c.portrait = d.values[Logic::BK::CHARVAL_PORTRAIT];
  c.head = d.values[Logic::BK::CHARVAL_HEAD];
  c.cap = d.values[Logic::BK::CHARVAL_CAP];
  c.voiceType = d.values[Logic::BK::CHARVAL_VOICE_TYPE];
  c.textIndex = d.values[Logic::BK::CHARVAL_TEXT_INDEX];
  c.frozen = (character.flags & 4u) != 0;
  // An id of -1 marks an empty slot. The item pointers set below refer to the database's records
  // and are not owned, so the database has to outlive their use.
  const int16_t cap = character.inventory.GetSlotStack(2, 0).id;
  const int16_t glasses = character.inventory.GetSlotStack(3, 0).id;
  c.capItem = cap != -1 ? database.FindItemDescription(cap) : nullptr;
  c.glassesItem = glasses != -1 ? database.FindItemDescription(glasses) : nullptr;
  return c;
}

CPortraitRenderer::CPortraitRenderer(uint32_t width, uint32_t height) {
  m_target = std::make_unique<CDspRendertargetTexture>(width, height, 0, false, false);
  // Without a display the view stays null. Render then still advances the face but draws nothing.
  if (CDspMain* display = CDspMain::Get()) m_view = display->CreateTextureView(m_target.get(), 1, nullptr, 1);
  if (m_view) {
    m_view->SetNearFar(0.5f, 100.0f);
    m_view->ClearFog();
  }
  m_neutralNormal = std::make_unique<CDspStdTexture>("neutral_normal_n", 0, 0, 26);
  SetLighting(0);
}

// The view is released before the texture it draws into is destroyed.
CPortraitRenderer::~CPortraitRenderer() {
  m_neutralNormal.reset();
  if (m_view) m_view->Release();
  m_target.reset();
}

CMtlSkinLayered* CPortraitRenderer::GetSkinMaterial() const {
  return static_cast<CMtlSkinLayered*>(m_skin.get());
}

// Leaves the outputs untouched while there is no skin, so the caller should set them beforehand.
void CPortraitRenderer::GetSkinVariation(float colour[4], float& first, float& second) const {
  if (!m_skin) return;
  // The cast relies on m_skin being created only as CPortraitSkin, in SetCharacter; another
  // material type there would break it.
  const auto& c = static_cast<const CPortraitSkin*>(m_skin.get())->Colours();
  for (int i = 0; i < 4; ++i) colour[i] = c[kNeutralRow][i];
  first = c[kScalarRow][2];
  second = c[kScalarRow][3];
}

void CPortraitRenderer::SetLighting(uint32_t preset) {
  m_preset = preset;
  // The context starts again; its two colours change only with a preset that gives them.
  const CMatVector4 keep[2] = {m_context.GetColor(0), m_context.GetColor(1)};
  // Starting from a fresh context drops the lights of the previous preset, so repeated calls do
  // not pile up point lights. The mode has to be set again for the same reason.
  m_context = CDspContext();
  m_context.SetMode(4);
  for (int i = 0; i < 2; ++i) {
    const float c[3] = {keep[i].x, keep[i].y, keep[i].z};
    m_context.SetColor(c, i);
  }
  if (preset > 3) return;
  const SPreset& p = kPresets[preset];
  m_context.SetColor(p.colour0, 0);
  m_context.SetColor(p.colour1, 1);
  CDspDirectionalLight sun;
  sun.Set(CMatVector3::FromAngles(p.yaw, p.pitch), p.directional);
  m_context.SetDirectionalLight(sun);
  for (int i = 0; i < p.lightCount; ++i) {
    CDspLight light;
    InitPointLight(p.lights[i].position, p.lights[i].colour, light, p.lights[i].range, 1.0f, 0);
    m_context.AddPointLight(light);
  }
}

// For an unchanged name without force, only the frozen flag is taken over. A change of equipment
// on the same character therefore needs SetHeadGear or force.
void CPortraitRenderer::SetCharacter(const Game::BK::CCharacterResources& resources,
                                     const CPortraitCharacter& character, bool force) {
  m_frozen = character.frozen;
  if (character.name == m_name && !force) return;
  m_name = character.name;
  m_gender = character.gender;
  m_variant = character.facialAnimType;

  if (const Game::BK::CBodyPartRecord* head = resources.FindPart(1, character.head, m_gender)) {
    if (!m_skin) {
      m_skin = std::make_unique<CPortraitSkin>(head->diffuse.get(), head->normal.get(), head->third.get());
    } else {
      CMtlSkinLayered* skin = GetSkinMaterial();
      skin->SetLayer(CMtlSkinLayeredParameter::kDiffuse, head->diffuse.get());
      skin->SetLayer(CMtlSkinLayeredParameter::kTranslucencySpecular, head->third.get());
      skin->SetLayer(CMtlSkinLayeredParameter::kNormal, head->normal.get());
    }
    GetSkinMaterial()->SetLayer(CMtlSkinLayeredParameter::kOverlayA, head->fourth.get());
    // The same character always gets the same variation; the process generator is left alone.
    m_random.Seed(uint32_t(character.textIndex) * 65536u + uint32_t(character.portrait) * 256u +
                  uint32_t(character.voiceType));
    auto* skin = static_cast<CPortraitSkin*>(m_skin.get());
    // Back to the defaults first, since the lines below multiply in place and would otherwise
    // build on the previous character's tint.
    skin->ResetColours();
    float(&c)[4][4] = skin->Colours();
    // The order of the draws is part of the result: moving or adding one changes the look of every
    // character after that point. The shared factor k is about 0.92 to 1.09 and scales red, green
    // and blue together, on top of a factor for each channel. The last scalar, 0.2 by default,
    // ends between 0.02 and 0.14; the one before it is replaced by a value from 0 to under 0.5.
    const float k = 0.92f + 0.17f * m_random.UnitFloat();
    c[kNeutralRow][0] *= 0.92f + 0.15f * m_random.UnitFloat();
    c[kNeutralRow][1] *= 0.95f + 0.12f * m_random.UnitFloat();
    c[kNeutralRow][2] *= 0.85f + 0.25f * m_random.UnitFloat();
    for (int i = 0; i < 3; ++i) c[kNeutralRow][i] *= k;
    c[kScalarRow][3] *= 0.1f + 0.6f * m_random.UnitFloat();
    c[kScalarRow][2] = 0.5f * m_random.UnitFloat();
  }

  CDspStdTexture* eye = resources.GetEyeTexture(character.eyeColor);
  if (!m_eyes) {
    // The eye material is made once with the neutral normal map and black specular; later
    // characters only swap its diffuse texture.
    m_eyes = std::make_unique<CMtlTangentNormalLayered>(eye, m_neutralNormal.get(), nullptr);
    m_eyes->SetSpecularColour(0.0f, 0.0f, 0.0f);
  } else {
    m_eyes->SetTexture(CMtlTangentNormalLayered::kDiffuse, eye);
  }

  // Cleared before the lookup, so a missing model or invalid skeleton leaves no head and Render
  // returns at once, even if an old pose is still held.
  m_bindings.clear();
  m_head = nullptr;
  CScnResource* model = character.portrait != -1 ? resources.FindResource(character.portrait) : nullptr;
  if (model && model->GetSkeleton() && model->GetSkeleton()->IsValid()) {
    m_head = model;
    // The pose belongs to this model's skeleton and the bone bindings are made against both, so
    // the three have to be replaced together.
    m_pose = std::make_unique<CAniSkeletonPose>(*model->GetSkeleton());
    m_pose->Evaluate();
    m_pose->BuildPalette();
    const CDspMeshFile* file = model->GetMeshFile();
    m_bindings.resize(file ? file->GetSubMeshCount() : 0);
    BindBonePalettes(m_bindings.data(), uint32_t(m_bindings.size()), model, *m_pose);
  }
  SetHeadGear(resources, character);
  // No clip; the request fields stay, so a request made before the character is still played.
  for (CAniBlendNode& node : m_playback.nodes) node = CAniBlendNode();
  // The root points into this object's own node array, which the loop above has just emptied.
  m_playback.root = &m_playback.nodes[0];
  m_playback.clip = nullptr;
  m_playback.previousClip = nullptr;
  m_playback.playing = false;
  m_playback.fading = false;
  m_playback.treeChanged = true;
}

void CPortraitRenderer::SetHeadGear(const Game::BK::CCharacterResources& resources,
                                    const CPortraitCharacter& character) {
  m_cap = nullptr;
  // The early returns leave only this lambda, with m_cap still null, so the glasses are handled
  // whether or not a cap is found.
  [&] {
    const Logic::BK::CItemDescription* item = character.capItem;
    int32_t key = character.cap;
    // Without a default cap only a clothing item shows one.
    if (key == -1 && !(item && item->GetKind() == Logic::BK::ITEM_KIND_CLOTHING)) return;
    // A worn item replaces the default cap: default 5 with an item of resource 9 looks up 9, and
    // an item of resource -1 shows no cap at all. With no item, 5 is used.
    if (item) key = item->GetResourceId();
    if (key == -1) return;
    const Game::BK::CBodyPartRecord* record = resources.FindPart(0, key, m_gender);
    if (!record || !record->resource || !record->resource->GetMeshFile()) return;
    m_cap = record->resource;
    const CDspMeshFile& file = *m_cap->GetMeshFile();
    // Overrides are sized to one mesh file, so each cap gets a new set. The materials they point
    // to come from the pool, which holds one for each material group, is reused by index and never
    // shrinks.
    m_capMaterials = std::make_unique<CDspMaterialOverrides>(file);
    for (uint32_t g = 0; g < file.GetMaterialGroupCount(); ++g) {
      CMtlTangentNormalLayered* material;
      if (g < m_capPool.size()) {
        material = m_capPool[g].get();
        material->SetTexture(CMtlTangentNormalLayered::kDiffuse, record->diffuse.get());
        material->SetTexture(CMtlTangentNormalLayered::kNormal, record->normal.get());
        material->SetTexture(CMtlTangentNormalLayered::kSpecular, record->third.get());
      } else {
        m_capPool.push_back(std::make_unique<CMtlTangentNormalLayered>(
            record->diffuse.get(), record->normal.get(), record->third.get()));
        material = m_capPool.back().get();
      }
      const CDspMaterialGroup& group = file.GetMaterialGroup(g);
      for (uint32_t i = group.firstSubMesh; i < uint32_t(group.firstSubMesh) + group.subMeshCount; ++i)
        if (i < m_capMaterials->GetCount()) m_capMaterials->Set(i, material);
    }
  }();
  // Glasses keep the materials of their own mesh, so only the model is stored.
  m_glasses = nullptr;
  const Logic::BK::CItemDescription* glasses = character.glassesItem;
  if (glasses && glasses->GetResourceId() != -1)
    if (const Game::BK::CBodyPartRecord* record = resources.FindPart(2, glasses->GetResourceId(), m_gender))
      m_glasses = record->resource;
}

// Called after each sub-mesh, so blend or depth states changed by one material do not carry over
// to the next draw.
void CPortraitRenderer::DrawState() {
  if (CDspRenderStateDX9* states = CDspRenderStateDX9::Get()) {
    states->SetBlendMode(0, 0, 0.5f);
    states->SetDepthMode(3);  // less-than, depth writes on
  }
}

void CPortraitRenderer::Render(const Game::BK::CCharacterResources& resources, float seconds) {
  if (!m_head || !m_pose || !m_skin) return;
  if (!m_frozen) {
    const float length = m_playback.clip ? m_playback.duration : 0.0f;
    // A clip may follow once nothing plays or under a quarter second is left: a 2 s clip at phase
    // 0.9 has 0.2 s to go, which is enough.
    const bool mayStart =
        !m_playback.playing || !m_playback.clip || length - m_playback.phase * length < 0.25f;
    // The rest of a talk request waits here for the current clip to near its end. A new request in
    // requestedKind does not wait and cuts in at once.
    if (mayStart && requestedKind == kNone && m_queuedKind != kNone && requestSeconds > 0.0f) {
      requestedKind = m_queuedKind;
      m_queuedKind = kNone;
    }
    if (requestedKind == kNone) {
      if (mayStart)
        if (const CAniAnimation* clip = resources.PickPortraitClip(m_variant, idleKind, m_gender, -1.0f))
          m_playback.Play(clip, true, 0.25f, false);
    } else {
      // Other kinds pass -1, which makes the rest below negative, so they play one clip and are
      // never queued again.
      const float d = IsTalk(requestedKind) ? requestSeconds : -1.0f;
      const CAniAnimation* clip = resources.PickPortraitClip(m_variant, requestedKind, m_gender, d);
      if (!clip) {
        // Nothing to play: the request is dropped.
        requestedKind = m_queuedKind = kNone;
        requestSeconds = -1.0f;
      } else {
        // Long speech is split over clips: a 5 s request with 2 s clips leaves 3, then 1, then -1,
        // so three clips play. A rest of 0.3 s or less is dropped instead of starting another
        // clip.
        const float rest = d - clip->GetClipDuration();
        if (rest <= 0.3f) {
          requestedKind = m_queuedKind = kNone;
          requestSeconds = -1.0f;
        } else {
          requestSeconds = rest;
          m_queuedKind = requestedKind;
          requestedKind = kNone;
        }
        m_playback.Play(clip, true, 0.25f, false);
      }
    }
  }
  // A frozen character starts no clips and advances by zero time, but is still posed and drawn, so
  // the picture holds still. The order matters: the palette read by the skinning below has to come
  // from this frame's pose.
  m_playback.Advance(m_frozen ? 0.0f : seconds);
  m_pose->SetBlendTree(m_playback.root);
  m_pose->Evaluate();
  m_pose->BuildPalette();

  // Gender 1 lowers eye and target by the same 0.89, so the camera moves down without tilting.
  const float h = m_gender == 1 ? -0.89f : 0.0f;
  float fov = 0.8812171f;
  CMatVector3 eye(-1.637791f, 15.979314f + h, -4.151023f), target(-0.001957f, 16.790525f + h, 0.066534f);
  // Presets 2 and 3 look at the face straight on with a narrower field of view; the others,
  // including those above 3, use the view from the side.
  if (m_preset == 2 || m_preset == 3) {
    eye = CMatVector3(0.0f, 16.445835f + h, -9.478619f);
    target = CMatVector3(0.0f, 16.860491f + h, 0.060235f);
    fov = 0.523075f;
  }
  m_camera = CCamTarget(eye, target);
  if (!m_view) return;
  CMatMatrix43 camera;
  m_camera.GetCameraTransform(camera);
  m_view->SetCamera(camera, fov);
  // When Begin fails, return without End, as no drawing was opened.
  if (!m_view->Begin(1, true, true)) return;
  m_view->Clear(3, kClearColour);
  // Opens all four channels, alpha included, so the head's alpha can be written over the cleared
  // 0.
  if (CDspRenderStateDX9* states = CDspRenderStateDX9::Get()) states->SetColorWriteMask(0xF);

  const CDspMeshFile* head = m_head->GetMeshFile();
  for (uint32_t i = 0; head && i < head->GetSubMeshCount(); ++i) {
    const CDspSubMesh& sub = head->GetSubMesh(i);
    CDspMaterial* material = sub.material;
    const CDspMaterialGroup* group = GroupOf(*head, i);
    // Skin is recognised by material type and eyes by group name. Other sub-meshes keep the
    // material from the file.
    if (material && material->GetTypeCode() == CMtlSkinLayered::kTypeCode)
      material = m_skin.get();
    else if (group && NamedAs(*group, "m_eyes_sh") && m_eyes)
      material = m_eyes.get();
    if (i < m_bindings.size()) {
      // The matrix pointer is set again each frame because the palette was just rebuilt. An
      // invalid binding passes null, so the palette of the previous sub-mesh is not used by
      // mistake.
      m_bindings[i].matrices = reinterpret_cast<const float*>(m_pose->m_palette.GetData());
      m_context.SetSkinningPalette(m_bindings[i].valid ? &m_bindings[i] : nullptr);
    }
    if (material && sub.mesh) CDspMesh::Draw(material, m_view, sub.mesh, &m_context, CMatMatrix43(), nullptr);
    DrawState();
  }
  // Cap and glasses are rigid, so the palette left by the last head sub-mesh must be removed
  // before they are drawn.
  m_context.SetSkinningPalette(nullptr);

  const int32_t headBone = m_head->GetSkeleton()->FindBoneByName("Bone01_Head");
  if (headBone >= 0) {
    CMatMatrix43 world;
    m_pose->GetModelTransform(uint32_t(headBone), world);
    // Set once for cap and glasses together: both are drawn by DrawWithoutTransform, which is
    // given no matrix, and so follow the head bone.
    m_view->SetWorldTransform(world);
  }
  if (m_cap && m_capMaterials && m_cap->GetMeshFile()) {
    const CDspMeshFile& cap = *m_cap->GetMeshFile();
    for (uint32_t i = 0; i < cap.GetSubMeshCount(); ++i) {
      CDspMaterial* material = m_capMaterials->Get(i);
      if (material && cap.GetSubMesh(i).mesh)
        CDspMesh::DrawWithoutTransform(material, m_view, cap.GetSubMesh(i).mesh, &m_context, nullptr);
      DrawState();
    }
  }
  if (m_glasses && m_glasses->GetMeshFile()) {
    const CDspMeshFile& glasses = *m_glasses->GetMeshFile();
    // What blends last (mode 3) goes after everything else.
    for (int pass = 0; pass < 2; ++pass)
      for (uint32_t i = 0; i < glasses.GetSubMeshCount(); ++i) {
        CDspMaterial* material = glasses.GetSubMesh(i).material;
        if (!material || !glasses.GetSubMesh(i).mesh) continue;
        // Pass 0 skips mode 3 and pass 1 takes only mode 3, so each sub-mesh is drawn once.
        if ((material->GetBlendMode() == 3) != (pass == 1)) continue;
        CDspMesh::DrawWithoutTransform(material, m_view, glasses.GetSubMesh(i).mesh, &m_context, nullptr);
        DrawState();
      }
  }
  m_view->End(nullptr, true);
}

}  // namespace Client::Interface
