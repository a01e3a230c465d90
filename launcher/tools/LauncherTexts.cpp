// Build step of the launcher: its text table from the readable source, as a C++ source that registers it
// as the program's resource "BINARY" 999.
// usage: launcher_texts <texts.txt> <output.cpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/textbuild/CTextSource.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: launcher_texts <texts.txt> <output.cpp>\n");
    return 2;
  }
  CFmtTextTableWriter writer;
  std::string error;
  if (!ReadTextSourceFile(argv[1], writer, error)) {
    std::fprintf(stderr, "launcher_texts: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[2]);
  out << EmbedBytes(writer.Write(), "kLauncherTexts", "launcher/resources/texts.txt")
      << "\n#include \"launcher/CWinSetupApp.h\"\n#include \"platform/win32/WinResource.h\"\n\n"
         "void RegisterLauncherTexts() { Win32::AddResource(\"BINARY\", 999, kLauncherTexts, "
         "kLauncherTextsSize); }\n";
  return out ? 0 : 1;
}
