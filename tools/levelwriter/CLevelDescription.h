// A level's logic section in readable form: one line per marker, route or name-table entry, and the name
// of the navigation file to embed. The levelwriter command and tests turn it into the section's bytes.
//
//   # comment
//   navigation <file>
//   marker <id> <type> <subtype> <name> <x> <y> <z> <hx> <hy> <hz> [yaw <degrees>] [value <n>]
//          [link <level object id>]... [sphere]
//   route <key> <category> <kind name> <x> <y> <z> [<x> <y> <z>]...
//   name <text> <id>
//
// Positions are world units; a box extends from its position by twice its half extent (turned by yaw).
#pragma once

#include <string>

#include "tools/levelwriter/CLevelSectionWriter.h"

struct CLevelDescription {
  CLevelSectionRecord section;
  std::string navigationFile;  // as the description names it; empty without one
};

// False with a message naming the line when a line does not read.
bool ReadLevelDescription(const std::string& text, CLevelDescription& out, std::string& error);
