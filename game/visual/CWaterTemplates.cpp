/*
 * Keeps a set of water materials by 16-bit id, read from a text list. Load parses one entry after
 * another, builds a template from the named file and a material on top of that template, and
 * stores both under the id. Find then hands out the material, which the map still owns, and
 * SampleWave goes from such a material back to its template for the wave at a point.
 */
#include "game/visual/CWaterTemplates.h"

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseStringParser.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsRelativeName.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"

namespace Visual {

CWaterTemplates::CWaterTemplates(const std::string& folder, float materialFactor)
    : m_folder(folder), m_materialFactor(materialFactor) {}

CWaterTemplates::~CWaterTemplates() {
  // Each material goes before the template it was made from.
  for (auto& [id, entry] : m_templates) {
    entry.material.reset();
    entry.waterTemplate.reset();
  }
}

void CWaterTemplates::Load(const std::string& fileName, CBaseProgress* progress) {
  // Stands in when the caller passes null, so the progress calls below need no checks.
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  p.BeginStep(0.05f, "Water Templates");
  const std::string text = ReadFileToString(m_folder + fileName);
  CBaseStringParser parser(text, true);
  while (true) {
    parser.SkipWhitespace(false);
    if (parser.IsAtEnd()) break;
    int32_t id = 0;
    std::string name, file;
    // A malformed entry ends the list; entries already stored stay, and the progress step is still
    // closed below.
    if (!parser.ReadInt(id) || (parser.SkipWhitespace(false), !parser.ReadQuotedString(name)) ||
        (parser.SkipWhitespace(false), !parser.ReadQuotedString(file)))
      break;
    // Only the low 16 bits count: 65537 becomes key 1 and collides with entry 1.
    const uint16_t key = uint16_t(uint32_t(id) & 0xFFFFu);
    const std::string path = m_folder + file;
    if (m_templates.find(key) == m_templates.end() && CFsRelativeName::IsSafe(file) &&
        CFsFileSystem::Instance().FileExists(path)) {
      CFsFileInput in(path, 0);
      if (in.IsOpen()) {
        Entry entry;
        entry.waterTemplate = std::make_unique<CMtlWaterTemplate>(&in);
        // The material is built on a raw pointer to the template. Moving the entry into the map
        // leaves the template object at its address.
        entry.material = std::make_unique<CMtlWater>(entry.waterTemplate.get(), m_materialFactor);
        entry.name = name;
        entry.path = path;
        m_templates.emplace(key, std::move(entry));
      }
    }
    if (!parser.Next()) break;
  }
  p.Advance(1.0f, true);
  p.EndStep();
}

CMtlWater* CWaterTemplates::Find(uint16_t id) const {
  auto it = m_templates.find(id);
  return it == m_templates.end() ? nullptr : it->second.material.get();
}

void CWaterTemplates::SampleWave(const CMtlWater* material, float time, const CMatVector3& position,
                                 float& height, CMatVector3& normal) {
  // A null material or one without a template yields flat water: height 0, normal straight up.
  height = 0.0f;
  normal = CMatVector3(0.0f, 1.0f, 0.0f);
  if (material == nullptr || material->GetTemplate() == nullptr) return;
  material->GetTemplate()->EvaluateSurface(time, position, &height, &normal);
}

}  // namespace Visual
