/*
 * Reads decal items and templates from an effect rules text and decides whether the ground round a
 * point suits an item. LoadText resolves ground and physics material names while it reads and
 * files each finished block under its name. Templates keep plain pointers to items that m_items
 * owns, so those pointers last as long as this object. TestPlacement relies on the material
 * indices resolved during loading: it counts the ground cells in the item's radius by layer and
 * compares their shares with the item's thresholds.
 */
#include "game/game/CDynamicDecalTemplates.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "game/game/CEffectTextReader.h"
#include "game/game/CWaterEffectRules.h"
#include "game/visual/terrain/CGroundMaterials.h"
#include "game/visual/terrain/CPatch.h"
#include "game/visual/terrain/CWorld.h"

namespace Game {

namespace {

// With no End entry here, a stray End between blocks reads as -1 and is passed over; only the end
// of the text stops LoadText.
const CBaseKeyword kTopKeywords[] = {
    {"Item", MakeKeywordCode("item")},
    {"Template", MakeKeywordCode("temp")},
    {"end", -1},
};
const CBaseKeyword kItemKeywords[] = {
    {"Decal", MakeKeywordCode("deca")},
    {"AnimatedDecal", MakeKeywordCode("adec")},
    {"FadeDuration", MakeKeywordCode("fade")},
    {"Opacity", MakeKeywordCode("opac")},
    {"ProgressFadeLength", MakeKeywordCode("prfl")},
    {"MaterialRadius", MakeKeywordCode("matr")},
    {"XZScale", MakeKeywordCode("scal")},
    {"ForbiddenMaterial", MakeKeywordCode("fmat")},
    {"RequiredMaterial", MakeKeywordCode("rmat")},
    {"End", kEffectTextEnd},
    {"end", -1},
};
const CBaseKeyword kAnimationKeywords[] = {
    {"Frame", MakeKeywordCode("fram")},
    {"BlendDuration", MakeKeywordCode("blen")},
    {"Looping", MakeKeywordCode("loop")},
    {"End", kEffectTextEnd},
    {"end", -1},
};
const CBaseKeyword kTemplateKeywords[] = {
    {"Item", MakeKeywordCode("item")},
    {"SortKeyBase", MakeKeywordCode("sort")},
    {"Persistent", MakeKeywordCode("pers")},
    {"Lifetime", MakeKeywordCode("life")},
    {"End", kEffectTextEnd},
    {"end", -1},
};

// A float index clamped into [0, count - 1] before it becomes an integer, so no radius walks past a patch.
int32_t CellIndex(float at, float cell, int32_t count) {
  const float i = std::floor(at / cell);
  // The negated test sends NaN to 0 along with negatives: at -0.5 with cell 2 floors to -1 and
  // gives 0. Converting an out-of-range float to int32_t would be undefined.
  if (!(i >= 0.0f)) return 0;
  if (i >= float(count - 1)) return count - 1;
  return int32_t(i);
}

}  // namespace

// Heights only narrow the patch query; the rest works in x and z. The counts and buffers are
// members reused from call to call, so two tests of one item must not overlap.
bool CDynamicDecalItem::TestPlacement(const PatchGround::CWorld& world, float x, float z, float minHeight,
                                      float maxHeight) {
  const float r = materialRadius;
  m_forbiddenCounts.assign(forbidden.size(), 0);
  m_requiredCounts.assign(required.size(), 0);
  m_patches.clear();
  world.QueryPatches(CMatBox({x - r, minHeight, z - r}, {x + r, maxHeight, z + r}), m_patches);
  const float cell = world.GetCellSize();
  uint32_t total = 0;
  for (const PatchGround::CPatch* patch : m_patches) {
    const CMatBox& b = patch->GetBox();
    // The circle reaches the patch's x-z rectangle.
    const float dx = x < b.min.x ? b.min.x - x : (x > b.max.x ? x - b.max.x : 0.0f);
    const float dz = z < b.min.z ? b.min.z - z : (z > b.max.z ? z - b.max.z : 0.0f);
    // The query box is square, so a patch near its corner may still miss the circle: with r 5, dx
    // 4 and dz 4 give 32 > 25.
    if (dx * dx + dz * dz > r * r) continue;
    const int32_t columns = patch->GetColumns(), rows = patch->GetRows();
    if (columns == 0 || rows == 0 || !(cell > 0.0f)) continue;
    // Each of the four layers: 1 + entry in the forbidden list, or -(1 + entry) in the required list.
    int32_t slot[4] = {0, 0, 0, 0};
    for (int l = 0; l < 4; ++l) {
      const CPskMaterial* m = world.GetLayerPhysicsMaterial(patch->GetLayerPattern(l));
      const int32_t index = m != nullptr ? int32_t(m->GetMaterialIndex()) : -1;
      for (size_t e = 0; e < forbidden.size() && slot[l] == 0; ++e)
        if (forbidden[e].index == index) slot[l] = int32_t(e) + 1;
      // Runs after the forbidden list and overwrites its slot, so a material in both lists counts
      // as required only. Within one list the first matching entry takes the count.
      for (size_t e = 0; e < required.size(); ++e)
        if (required[e].index == index) {
          slot[l] = -(int32_t(e) + 1);
          break;
        }
    }
    world.GetLayerMap(*patch, m_layerMap);
    const float px = x - patch->GetOrigin().x, pz = z - patch->GetOrigin().z;
    const int32_t i0 = CellIndex(px - r, cell, columns), i1 = CellIndex(px + r, cell, columns);
    const int32_t j0 = CellIndex(pz - r, cell, rows), j1 = CellIndex(pz + r, cell, rows);
    // Left unclamped, unlike the loop bounds, so a centre outside this patch matches none of its
    // cells instead of its border cell.
    const float ci = std::floor(px / cell), cj = std::floor(pz / cell);
    for (int32_t j = j0; j <= j1; ++j) {
      for (int32_t i = i0; i <= i1; ++i) {
        const float ex = (float(i) + 0.5f) * cell - px, ez = (float(j) + 0.5f) * cell - pz;
        const bool centre = float(i) == ci && float(j) == cj;
        // A cell counts when its middle lies in the circle. The cell holding the centre counts
        // regardless, so a small radius still samples the ground: cell 1, r 0.2 and a centre at
        // 0.1, 0.1 leave the middle 0.4 away on each axis.
        if (!centre && !(ex * ex + ez * ez <= r * r)) continue;
        ++total;
        // The layer map is indexed with its rows reversed against z: with 4 rows and 4 columns, j
        // 0 and i 1 read entry 13.
        const size_t at = size_t(rows - 1 - j) * size_t(columns) + size_t(i);
        // The mask keeps the layer within the four slots; a map shorter than the grid falls back
        // to layer 0.
        const uint8_t layer = at < m_layerMap.size() ? (m_layerMap[at] & 3) : 0;
        if (slot[layer] > 0) ++m_forbiddenCounts[size_t(slot[layer] - 1)];
        if (slot[layer] < 0) ++m_requiredCounts[size_t(-slot[layer] - 1)];
      }
    }
  }
  if (total == 0) return true;
  // A share equal to the threshold rejects here but passes for a required material: 3 of 12 cells
  // is 0.25, which fails a forbidden 0.25 and meets a required 0.25. A forbidden threshold of 0
  // therefore rejects even when the material is absent.
  for (size_t e = 0; e < forbidden.size(); ++e)
    if (float(m_forbiddenCounts[e]) / float(total) >= forbidden[e].threshold) return false;
  for (size_t e = 0; e < required.size(); ++e)
    if (float(m_requiredCounts[e]) / float(total) < required[e].threshold) return false;
  return true;
}

CDynamicDecalTemplates::CDynamicDecalTemplates(const PatchGround::CGroundMaterials* groundMaterials,
                                               CPskMain* physics)
    : m_groundMaterials(groundMaterials), m_physics(physics) {}

CDynamicDecalTemplates::~CDynamicDecalTemplates() = default;

void CDynamicDecalTemplates::Load(CBaseStreamIn& in, uint32_t size) { LoadText(ReadEffectText(in, size)); }

// Definitions add to those already loaded. A block that lacks its End is closed by the end of the
// text and still stored.
void CDynamicDecalTemplates::LoadText(const std::string& text) {
  CEffectTextReader r(text);
  auto ground = [&](const std::string& name) -> const PatchGround::CGroundMaterial* {
    return m_groundMaterials != nullptr && !name.empty() ? m_groundMaterials->FindByName(name) : nullptr;
  };
  auto physics = [&](const std::string& name) -> const CPskMaterial* {
    return m_physics != nullptr && !name.empty() ? m_physics->GetMaterial(name) : nullptr;
  };
  for (;;) {
    const int32_t code = r.ReadCode(kTopKeywords);
    if (code == kEffectTextEnd) return;
    if (code == MakeKeywordCode("item")) {
      auto item = std::make_unique<CDynamicDecalItem>();
      item->name = r.ReadWord();
      for (int32_t k = r.ReadCode(kItemKeywords); k != kEffectTextEnd; k = r.ReadCode(kItemKeywords)) {
        switch (k) {
          case MakeKeywordCode("deca"):
            // The word is consumed before the lookup, so reading stays in step even without ground
            // materials. An unknown name adds no animation.
            if (const PatchGround::CGroundMaterial* m = ground(r.ReadWord())) {
              CDynamicDecalAnimation a;
              a.frames.push_back({m, 3.4028235e38f});
              a.looping = true;
              item->animations.push_back(a);
            }
            break;
          case MakeKeywordCode("adec"): {
            CDynamicDecalAnimation a;
            for (int32_t q = r.ReadCode(kAnimationKeywords); q != kEffectTextEnd;
                 q = r.ReadCode(kAnimationKeywords)) {
              if (q == MakeKeywordCode("fram")) {
                float duration = 0.0f;
                const bool read = r.ReadFloat(duration);
                const std::string name = r.ReadWord();
                const PatchGround::CGroundMaterial* m = ground(name);
                // Checked only after both fields are read. Without a number ReadFloat consumes
                // nothing, so the name is still read from the right place and the frame is
                // dropped.
                if (read && m != nullptr) a.frames.push_back({m, duration});
              } else if (q == MakeKeywordCode("blen")) {
                r.ReadFloat(a.blendIn);
                r.ReadFloat(a.blendOut);
              } else if (q == MakeKeywordCode("loop")) {
                a.looping = r.ReadInt() != 0;
              }
            }
            // Added even when no frame resolved, so an animation's frames can be empty.
            item->animations.push_back(a);
            break;
          }
          case MakeKeywordCode("fade"):
            r.ReadFloat(item->fadeIn);
            r.ReadFloat(item->fadeOut);
            break;
          case MakeKeywordCode("opac"):
            r.ReadFloat(item->opacity);
            break;
          case MakeKeywordCode("prfl"):
            r.ReadFloat(item->progressFadeLength);
            break;
          case MakeKeywordCode("matr"):
            r.ReadFloat(item->materialRadius);
            break;
          case MakeKeywordCode("scal"):
            r.ReadFloat(item->scaleX);
            r.ReadFloat(item->scaleZ);
            break;
          case MakeKeywordCode("fmat"):
          case MakeKeywordCode("rmat"): {
            CDynamicDecalMaterial e;
            e.name = r.ReadWord();
            r.ReadFloat(e.threshold);
            // An unresolved entry is dropped because its index would stay -1, which TestPlacement
            // also gives a layer without a physics material, and the two would match.
            if (const CPskMaterial* m = physics(e.name)) {
              e.index = int32_t(m->GetMaterialIndex());
              (k == MakeKeywordCode("fmat") ? item->forbidden : item->required).push_back(e);
            }
            break;
          }
          default:
            break;
        }
      }
      m_items.Add(std::move(item));
    } else if (code == MakeKeywordCode("temp")) {
      auto t = std::make_unique<CDynamicDecalTemplate>();
      t->name = r.ReadWord();
      for (int32_t k = r.ReadCode(kTemplateKeywords); k != kEffectTextEnd;
           k = r.ReadCode(kTemplateKeywords)) {
        switch (k) {
          case MakeKeywordCode("item"): {
            // Only items stored before this point are found; unknown names are skipped. If an
            // item's name is defined again later, this template keeps the earlier item.
            if (CDynamicDecalItem* item = m_items.Find(r.ReadWord())) t->items.push_back(item);
            break;
          }
          case MakeKeywordCode("sort"):
            t->sortKeyBase = int32_t(r.ReadInt());
            break;
          case MakeKeywordCode("pers"):
            t->persistent = r.ReadInt() != 0;
            break;
          case MakeKeywordCode("life"):
            r.ReadFloat(t->minLifetime);
            r.ReadFloat(t->maxLifetime);
            break;
          default:
            break;
        }
      }
      m_templates.Add(std::move(t));
    }
  }
}

}  // namespace Game
