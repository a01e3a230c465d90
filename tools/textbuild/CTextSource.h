// Reads the readable form of a text table: a line "languages <code> ..." and lines
// "<language> <id> <text>" (UTF-8, '#' starts a comment line). A language without its own line for an id
// takes the English ("eng") text.
#pragma once

#include <string>

#include "tools/formats/CFmtTextTableWriter.h"

// Fills writer from the source text; false with a message in error when a line is malformed or there is
// no language list or no English text.
bool ReadTextSource(const std::string& source, CFmtTextTableWriter& writer, std::string& error);
// The same for the source file at path; a file that cannot be read is an error too.
bool ReadTextSourceFile(const std::string& path, CFmtTextTableWriter& writer, std::string& error);
// The bytes as a C++ source defining `const unsigned char <symbol>[]` and `const unsigned <symbol>Size`.
std::string EmbedBytes(const std::string& bytes, const std::string& symbol, const std::string& origin);
