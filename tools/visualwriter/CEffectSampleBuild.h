// The sample's effects and DDS pictures for a plain data folder (the scenario driver's and the tests'
// roots), as the "data" archive holds them.
#pragma once

#include <string>

// data/effects/<name>.eff from sample/effects/<name>.txt, and the pictures their materials name in
// data/textures. Nothing is written when the sample has no effects; a source that does not parse fails with
// its name.
bool BuildEffectSample(const std::string& sample, const std::string& data, std::string& error);

// The pictures the archive holds as DDS (the environment cube, the planning previews' textures):
// data/textures/<name>.dds from sample/images/dds/<name>.txt.
bool BuildDdsPictureSample(const std::string& sample, const std::string& data, std::string& error);
