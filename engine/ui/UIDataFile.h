// The whole of an interface data file (font, text table, template library), read through the file
// system before it is parsed, so that a short or malformed file is bad data rather than a failed read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False when the file is missing (the file system's fatal path at severity 0 reports it first), larger
// than 4 GiB or cannot be read; swap out: the stream's byte-swap flag; opened out (optional): the file
// was found.
bool UIReadDataFile(const std::string& path, std::vector<uint8_t>& bytes, bool& swap, bool* opened = nullptr);
