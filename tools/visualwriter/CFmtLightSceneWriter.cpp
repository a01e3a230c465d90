/*
 * Turns a light scene into bytes in a fixed order: variant settings, lamp parameters, lamp
 * instances, and last one light-map block per variant. WriteLightMapSet builds such a block on its
 * own, and the caller stores the result in the scene's lightMaps before WriteLightScene copies it
 * in as opaque bytes. DefaultSettings supplies a variant's starting values, to be changed or
 * written as they are.
 */
#include "tools/visualwriter/CFmtLightSceneWriter.h"

#include "code_shared/base/CBaseMemoryStreamOut.h"

namespace {

void LightWriteString(CBaseMemoryStreamOut& out, const std::string& s) { out << s; }

}  // namespace

namespace CFmtLightSceneWriter {

// The version decides each page's layout: the flag byte appears from version 3, and the second
// image in version 2 alone.
std::vector<uint8_t> WriteLightMapSet(uint8_t version, const std::vector<CFmtLightMapPage>& pages) {
  CBaseMemoryStreamOut out;
  out << version << uint32_t(pages.size());
  for (const CFmtLightMapPage& page : pages) {
    out << page.id;
    for (float v : page.min) out << v;
    for (float v : page.max) out << v;
    if (version >= 3) out << page.flag;
    if (version == 2) {
      // Both sizes come before both images here, so the second size must not be moved next to its
      // own data.
      out << uint32_t(page.image.size()) << uint32_t(page.second.size());
      out.Write(page.image.data(), uint32_t(page.image.size()));
      out.Write(page.second.data(), uint32_t(page.second.size()));
    } else {
      out << uint32_t(page.image.size());
      out.Write(page.image.data(), uint32_t(page.image.size()));
    }
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

CFmtLightSettings DefaultSettings(uint8_t variant) {
  CFmtLightSettings s;
  s.variant = variant;
  s.colors = {{{0.5f, 0.5f, 0.7f},
               {0.2f, 0.3f, 0.15f},
               {1, 1, 1},
               {0.5f, 0.6f, 0.8f},
               {1, 0, 1},
               {1, 0, 1},
               {1, 0, 1}}};
  // Four vectors are given and the last three stay zero; the names stay empty and flags keeps its
  // default of 1.
  s.vectors = {
      {{0.8164966f, -0.4082483f, 0.4082483f}, {250, 2000, 0}, {-200, 200, 0}, {0, -100, 0}, {}, {}, {}}};
  return s;
}

// The variant count is a single byte while the loop writes every variant, so a scene may hold at
// most 255 of them.
std::vector<uint8_t> WriteLightScene(const CFmtLightScene& scene) {
  CBaseMemoryStreamOut out;
  out << uint8_t(scene.variants.size());
  for (const CFmtLightSettings& s : scene.variants) {
    out << s.variant;
    for (const auto& c : s.colors) out << c[0] << c[1] << c[2];
    for (const auto& v : s.vectors) out << v[0] << v[1] << v[2];
    for (const std::string& n : s.names) LightWriteString(out, n);
    out << s.flags;
  }
  out << uint32_t(scene.parameters.size());
  for (const CFmtLightParameter& p : scene.parameters) {
    out << p.kind << p.spot << p.variantMask;
    LightWriteString(out, p.name);
    for (const auto& g : p.groups)
      for (float v : g) out << v;
    out << p.frequency << p.amplitude;
  }
  out << uint32_t(scene.instances.size());
  for (const CFmtLightInstance& l : scene.instances) {
    out << l.parameter << l.tag << l.timeOffset;
    LightWriteString(out, l.name);
    for (float v : l.translation) out << v;
    for (float v : l.rotation) out << v;
    out << l.range << l.intensity;
  }
  // Runs over the variants, not over lightMaps, so each variant gets a block: with 2 variants and
  // 1 set, the second block holds an empty version 3 set. Sets beyond the variant count are not
  // written.
  for (size_t i = 0; i < scene.variants.size(); ++i) {
    const std::vector<uint8_t> empty = WriteLightMapSet(3, {});
    const std::vector<uint8_t>& set = i < scene.lightMaps.size() ? scene.lightMaps[i] : empty;
    out << uint8_t(0) << uint32_t(set.size());
    out.Write(set.data(), uint32_t(set.size()));
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace CFmtLightSceneWriter
