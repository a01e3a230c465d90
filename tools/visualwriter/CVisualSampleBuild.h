// The sample's visual data for a plain data folder (the scenario driver's and the tests' roots): the
// template package of "main" and the scene resources and cooked meshes it names, the entity descriptions
// and the harbour's placed objects.
#pragma once

#include <string>

// sample: the sample source folder; data: the data root. Writes data/main.vtp, data/meshes/<name>.crf
// from sample/meshes, data/meshes/<name>.cpx from sample/collision, data/main.dsc and
// data/levels/harbour.entities, data/levels/harbour.visual and data/configs/water/ where the sample has
// their sources.
bool BuildVisualSample(const std::string& sample, const std::string& data, std::string& error);
