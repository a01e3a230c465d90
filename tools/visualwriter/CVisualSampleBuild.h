// The sample's visual data for a plain data folder (the scenario driver's and the tests' roots): the
// template package of "main" and the scene resources and cooked meshes it names, the entity descriptions,
// the ground materials and the harbour's level file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// sample: the sample source folder; data: the data root. Writes data/main.vtp, data/meshes/<name>.crf
// from sample/meshes, data/meshes/<name>.cpx from sample/collision, data/main.dsc, data/configs/water/,
// the ground materials (BuildTerrainSample), the effects and DDS pictures (CEffectSampleBuild.h) and
// data/levels/harbour.lvl (its whole visual section with the terrain's pictures in data/textures, its
// placed objects, and logic, else an empty logic section) where the sample has their sources.
bool BuildVisualSample(const std::string& sample, const std::string& data, std::string& error,
                       const std::vector<uint8_t>* logic = nullptr);

// The sample's ground materials for a plain data root: data/configs/main.deg from
// sample/terrain/main_ground.txt and their pictures in data/textures. Nothing is written for a source the
// sample lacks.
bool BuildTerrainSample(const std::string& sample, const std::string& data, std::string& error);

// The soldiers' figures and bodies for a plain data root: data/character/<name>.crf from sample/character,
// data/character/<name>.caf from sample/character/clips and the ragdoll bindings data/configs/<name>.bom
// from sample/configs/<name>.bom.txt.
bool BuildCharacterSample(const std::string& sample, const std::string& data, std::string& error);
