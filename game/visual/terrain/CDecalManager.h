// The static decals of a level's terrain: their materials (textures by id), templates and placed decals,
// kept in a spatial trie for the box queries of the bake.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/CGeoTrie.h"
#include "game/visual/terrain/CDecal.h"
#include "game/visual/terrain/CDecalTemplate.h"

class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

class CWorld;

struct CDecalMaterial {
  std::string colourName, normalName;
  std::unique_ptr<CDspStdTexture> colour, normal;
};

class CDecalManager {
 public:
  // Reads the decal section, keeping the decals of the variant, and builds the trie. Check IsValid.
  CDecalManager(CWorld* world, CBaseStreamIn& in, uint32_t variant);
  virtual ~CDecalManager();
  CDecalManager(const CDecalManager&) = delete;
  CDecalManager& operator=(const CDecalManager&) = delete;

  // False when the stream ends early, a count does not fit the bytes left or a value is not finite.
  virtual bool Load(CBaseStreamIn& in, uint32_t variantMask);
  // Null for a decal whose template is unknown: it is read and dropped.
  virtual CDecal* CreateDecal(CBaseStreamIn& in);
  virtual CDecalTemplate* CreateTemplate(CBaseStreamIn& in);
  void Clear();
  void BuildTrie();
  // Appends every decal whose box is not outside the box, each once, in list order.
  void Query(const CMatBox& box, std::vector<CDecal*>& out);

  bool IsValid() const { return m_valid; }
  const CDecalMaterial* FindMaterial(uint32_t id) const;
  const std::vector<CDecal*>& GetDecals() const { return m_decals; }
  size_t GetTemplateCount() const { return m_templates.size(); }
  size_t GetMaterialCount() const { return m_materials.size(); }
  bool HasTrie() const { return m_trie != nullptr; }

 private:
  using Trie = CGeoTrie<CGeoTrieTypesDefault<CDecal>>;
  using Node = CGeoTrieNode<CGeoTrieTypesDefault<CDecal>>;

  CWorld* m_world;
  std::map<uint32_t, CDecalMaterial> m_materials;
  std::map<uint16_t, CDecalTemplate*> m_templates;
  std::vector<CDecal*> m_decals;
  uint32_t m_keptA = 0;
  uint16_t m_keptB = 0;
  Trie* m_trie = nullptr;
  std::vector<Node*> m_stack;  // kept between queries: a query allocates nothing once grown
  std::vector<CDecal*> m_found;
  bool m_valid = false;
};

}  // namespace PatchGround
