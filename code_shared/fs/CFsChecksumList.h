// The data-file checksum list that lets the game notice modified data files: a map from relative data
// path to the checksum of the file as the game would load it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CBaseStream.h"

using CFsChecksumMap = std::map<std::string, uint32_t>;

// Reads one unused byte, the count and the {path, checksum} pairs (a repeated path keeps the last
// checksum). False, with out empty and the stream marked failed, for a count or a path beyond the data.
bool ReadChecksumList(CBaseStreamIn& stream, CFsChecksumMap& out);
// The same, answering the map (empty for a malformed list: check the stream's failed flag).
CFsChecksumMap ReadChecksumList(CBaseStreamIn& stream);

// True when every listed file exists (loose or in an archive) and has its checksum; each missing or
// different path (without its leading '\' or '/') is appended to mismatches. Not a security measure:
// it notices modified data, nothing more.
bool VerifyFileChecksums(const CFsChecksumMap& checksums, std::vector<std::string>& mismatches);

// The checksum of a whole data file (a loose file wins over an archive entry); a missing or unreadable
// file is fatal.
uint32_t FileChecksum(const std::string& path);
