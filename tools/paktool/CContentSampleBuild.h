// The sample's downloadable content package (sample/content/coast) written into a data folder as the build
// writes it: "coast.cpc", the checksummed enciphered "dlc_coast_win32.pak.crypt" and the plain
// "dlc_coast_extra_win32.pak". For the programs and tests that build their data folders themselves.
#pragma once

#include <string>

// sample: the sample folder; data: the data folder; key: the 16-character content key.
bool BuildContentSample(const std::string& sample, const std::string& data, const std::string& key,
                        std::string& error);
