// A data folder for the game desktop: the four fonts, a template library with the desktop's templates,
// styles, colours and images, and the six text tables whose texts read "<file>#<id>". Used by the desktop
// tests and its benchmark.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/formats/CFmtFontWriter.h"
#include "tools/formats/CFmtTextTableWriter.h"
#include "tools/uiwriter/CUIDescription.h"

namespace GameDesktopTesting {

inline const char kLibrary[] = R"(named 0 EMainTextID
named 1 EHelpTextID
named 2 EMailTextID
named 3 EEquipmentTextID
named 4 ECharTextID
named 5 EQuestTextID
colour 10 0 10203040 10203040
colour 11 0 20406080 20406080
colour 16 0 40C040FF 40C040FF
colour 17 0 4080FFFF 4080FFFF
colour 18 0 E0C040FF E0C040FF
colour 19 0 E04040FF E04040FF
colour 34 0 FF0000FF FF0000FF
font 1 universe interface\universe.jff
texture 1 pictures interface\pictures.tga
texture 2 ring interface\ring.tga
image 79 1 0 0 8 8
image 80 1 8 0 16 8
image 102 1 0 8 8 16
image 385 1 0 0 64 64
image 386 1 16 0 24 8
image 387 1 24 0 32 8
image 403 1 64 0 128 64
image 404 1 128 0 192 64
image 405 1 192 0 256 64
image 448 1 32 0 40 8
image 500 2 0 0 384 192
style 1 TextPlain font=1 size=12 line=14
style 2 TextToolTip font=1 size=12 line=14
  state 8 202020FF 202020FF
  state 9 FFFFFFFF FFFFFFFF
style 3 Background_Overlapping_Inactive font=1
  slot 0 385
style 4 ButtonPlayerBars font=1
style 5 ButtonPlayerStatus font=1
template 14 status
  window GLOB_CurrentDayNumber kind=1 style=1 layout=0,0,0,0,40,16
  window GLOB_CurrentTime kind=1 style=1 layout=0,0,40,0,60,16
  window GLOB_Laptop kind=3 style=1 layout=0,0,100,0,20,16
  window GLOB_DaytimeView kind=2 style=1 layout=0,0,120,0,20,16
  window GLOB_Balance kind=1 style=1 layout=0,0,140,0,100,16
template 146 quest
  window QUEST_Name kind=1 style=1 layout=0,0,100,100,300,20
  window QUEST_Status kind=1 style=1 layout=0,0,100,120,300,20
  window QUEST_Desc kind=1 style=1 layout=0,0,100,140,300,20
template 148 eventline
  window PEVENT_Icon kind=2 style=1 layout=0,0,0,0,16,16
  window PEVENT_Text kind=1 style=1 layout=0,0,20,0,200,20
  window PEVENT_Background kind=2 style=1 layout=0,0,0,0,240,20
template 154 loading
  window LS_Picture kind=2 style=1 layout=0,0,0,0,1280,720
  window LS_Location kind=1 style=1 layout=0,0,80,40,600,30
  window LS_Tip kind=1 style=1 layout=0,0,80,600,800,30
  window LS_Ring kind=2 style=1 image=500 layout=0,0,260,120,48,48
  window LS_Debug kind=1 style=1 layout=0,0,0,0,100,20
template 172 tutorial
  window TUTORIAL_Title kind=1 style=1 layout=0,0,10,10,300,20
  window TUTORIAL_Text kind=1 style=1 layout=0,0,10,30,300,20
template 173 result
  window TUTORIAL_Title kind=1 style=1 layout=0,0,10,60,300,20
  window TUTORIAL_Text kind=1 style=1 layout=0,0,10,80,300,20
  window TUTORIAL_Success kind=2 style=1 layout=0,0,10,100,20,20
  window TUTORIAL_Fail kind=2 style=1 layout=0,0,40,100,20,20
)";

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string MakeTempFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  return std::string(mkdtemp(pattern.data())) + "/";
}

// An uncompressed 32-bit picture; colour(x, y) gives ARGB, row 0 at the top.
template <class F>
std::string TgaPicture(uint16_t width, uint16_t height, F colour) {
  std::string out(18, '\0');
  out[2] = 2;
  out[12] = char(width & 0xFF);
  out[13] = char(width >> 8);
  out[14] = char(height & 0xFF);
  out[15] = char(height >> 8);
  out[16] = 32;
  out[17] = 8 | 0x20;  // eight alpha bits, top row first
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      for (int i = 0; i < 4; ++i) out.push_back(char(c >> (8 * i)));
    }
  return out;
}

// The library's pictures: four loading pictures side by side (red, green, blue, amber), icons below.
inline uint32_t PictureColour(int x, int) {
  static const uint32_t kColours[4] = {0xFFC02020u, 0xFF20C020u, 0xFF2020C0u, 0xFFC0A020u};
  return kColours[(x / 64) % 4];
}

// The loading ring: 8 x 4 cells of 48 pixels, each a dark square with a mark near its top left whose red
// counts the cell (8 x number); elsewhere clear.
inline uint32_t RingColour(int x, int y) {
  const int cx = x % 48, cy = y % 48, cell = (y / 48) * 8 + x / 48;
  if (cx >= 10 && cx < 18 && cy >= 10 && cy < 18) return 0xFF00FFFFu | (uint32_t(8 * cell) << 16);
  if (cx >= 8 && cx < 40 && cy >= 8 && cy < 40) return 0xFF3C3C46u;
  return 0;
}

// data: a folder ending in '/'. False when the library does not parse.
inline bool WriteDesktopData(const std::string& data) {
  CFmtFontWriter font;
  font.AddSize(CFmtFontWriter::CellSize(12, 14, u' ', u'z'));
  font.AddPage("interface\\font_0.tga");
  const std::string fontBytes = font.Write();
  for (const char* name : {"universe", "fixed", "courier", "verdana_bold"})
    WriteFile(data + "interface/" + name + ".jff", fontBytes);
  // The pictures by their full path, wherever the program runs.
  std::string library = kLibrary;
  const std::string relative = "interface\\pictures.tga";
  library.replace(library.find(relative), relative.size(), data + "interface/pictures.tga");
  const std::string ring = "interface\\ring.tga";
  library.replace(library.find(ring), ring.size(), data + "interface/ring.tga");
  WriteFile(data + "interface/pictures.tga", TgaPicture(256, 64, PictureColour));
  WriteFile(data + "interface/ring.tga", TgaPicture(384, 192, RingColour));
  CFmtUIWriter writer;
  std::string error;
  if (!ParseUIDescription(library, writer, error)) return false;
  WriteFile(data + "interface/interface.cui", writer.Write());
  // The text tables are the same in every folder: made once a process.
  static const std::vector<std::pair<std::string, std::string>> tables = [] {
    std::vector<std::pair<std::string, std::string>> made;
    for (const char* file : {"main", "help", "mail", "equipment", "character", "quests"}) {
      CFmtTextTableWriter texts;
      // The item descriptions (10001 on) and calibres (20002 on) of the equipment texts too.
      for (uint32_t id = 0; id < 20100; id = id == 5999 ? 10000 : id == 10099 ? 20000 : id + 1) {
        const std::string text = std::string(file) + "#" + std::to_string(id);
        texts.AddText("eng", id, std::u16string(text.begin(), text.end()));
      }
      made.emplace_back(file, texts.Write());
    }
    return made;
  }();
  for (const auto& [file, bytes] : tables) WriteFile(data + "interface/" + file + ".ctx", bytes);
  return true;
}

}  // namespace GameDesktopTesting
