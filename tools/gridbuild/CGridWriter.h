// Writes a level's cover grid as a ".ngrid" file: cells in polygon order, each with its points and their
// three lists of cover intervals, in the stream's byte order. The grid build command and tests use it.
#pragma once

class CBaseStreamOut;

namespace Logic::BK {
class CGrid;
}

void WriteGridFile(CBaseStreamOut& out, const Logic::BK::CGrid& grid);
