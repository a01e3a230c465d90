// The two entry points every fuzz target defines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Valid inputs the target builds with the tools' writers; the drivers start from them.
void EfFuzzSeeds(std::vector<std::string>& seeds);
