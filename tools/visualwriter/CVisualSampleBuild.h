// The sample's visual data for a plain data folder (the scenario driver's and the tests' roots): the
// template package of "main" and the scene resources and cooked meshes it names, the entity descriptions,
// the harbour's placed objects and its ambient sounds.
#pragma once

#include <string>

// sample: the sample source folder; data: the data root. Writes data/main.vtp, data/meshes/<name>.crf
// from sample/meshes, data/meshes/<name>.cpx from sample/collision, data/main.dsc and
// data/levels/harbour.entities, data/levels/harbour.visual, data/levels/harbour.ambient and
// data/configs/water/ where the sample has their sources, and the terrain (BuildTerrainSample).
bool BuildVisualSample(const std::string& sample, const std::string& data, std::string& error);

// The sample's terrain for a plain data root: data/configs/main.deg from sample/terrain/main_ground.txt,
// data/levels/harbour.terrain from sample/levels/harbour/harbour_terrain.txt and their pictures in
// data/textures. Nothing is written for a source the sample lacks.
bool BuildTerrainSample(const std::string& sample, const std::string& data, std::string& error);
