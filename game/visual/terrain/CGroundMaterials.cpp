/*
 * Reads ground material records into a table and loads their textures once per name. Records hold
 * plain pointers to textures that the map owns, so these stay valid as long as the table lives.
 * Read may be called repeatedly; new records continue the numbering of the earlier ones.
 */
#include "game/visual/terrain/CGroundMaterials.h"

#include "code_shared/base/CBaseStream.h"
#include "code_shared/fs/CFsRelativeName.h"
#include "engine/display/CDspTexture.h"

namespace PatchGround {

namespace {
// kind, three empty strings, four rectangle values, two sizes, the flag.
constexpr uint64_t kSmallestRecord = 4 + 3 * 4 + 4 * 4 + 2 * 4 + 1;
}  // namespace

std::unique_ptr<CDspStdTexture> LoadTerrainTexture(const std::string& name) {
  // An empty name is what the display answers with its placeholder.
  const std::string file = CFsRelativeName::IsSafe(name) ? name : std::string();
  return std::make_unique<CDspStdTexture>(file.c_str(), 0, 0u, 26);
}

CGroundMaterials::~CGroundMaterials() {
  // Records first, since they point into the textures.
  m_records.clear();
  m_textures.clear();
}

bool CGroundMaterials::Read(CBaseStreamIn& in) {
  uint32_t count = 0;
  if (!in.Read(&count, 4)) return false;
  // The raw read bypasses the stream's own conversion, so the byte order is put right here.
  if (in.GetSwap()) ByteSwap(&count, 4);
  if (uint64_t(count) * kSmallestRecord > in.Remaining()) return false;
  // With at most 65536 records the last index is 65535, which still fits the 16-bit field.
  if (m_records.size() + count > kMaxRecords) return false;
  m_records.reserve(m_records.size() + count);
  for (uint32_t i = 0; i < count; ++i) {
    auto record = std::make_unique<CGroundMaterial>();
    std::string colour, normal;
    in >> record->kind >> record->name >> colour >> normal >> record->sourceX >> record->sourceY >>
        record->sourceWidth >> record->sourceHeight >> record->width >> record->length >> record->useNormal;
    if (in.HasFailed()) return false;
    record->index = uint16_t(m_records.size());
    record->colourTexture = GetTexture(colour);
    record->normalTexture = GetTexture(normal);
    m_records.push_back(std::move(record));
  }
  return true;
}

CDspStdTexture* CGroundMaterials::GetTexture(const std::string& name) {
  auto it = m_textures.find(name);
  if (it == m_textures.end()) it = m_textures.emplace(name, LoadTerrainTexture(name)).first;
  return it->second.get();
}

const CGroundMaterial* CGroundMaterials::FindByName(const std::string& name) const {
  // Searches in table order, so the first of several records with the same name is found.
  for (const auto& r : m_records)
    if (r->name == name) return r.get();
  return nullptr;
}

const CGroundMaterial* CGroundMaterials::GetByIndex(uint32_t index) const {
  return index < m_records.size() ? m_records[index].get() : nullptr;
}

}  // namespace PatchGround
