// Fuzz target of "interface.dat": the bytes are the file in a documents folder; the desktop reads it, the
// screens' buttons register with the hint store, tooltips are reported, the desktop writes the file at
// its end and a second desktop must read back the same store and hint.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CInterfaceStore.h"
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"

namespace {

void IgnoreFileErrors(void*, uint32_t, uint32_t, const std::string&) {}

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/ef-fuzz-interface-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

void Put(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(char(value >> (8 * i)));
}

using Snapshot = std::map<std::string, uint32_t>;

Snapshot Take(Client::Interface::CDesktop& desktop) {
  Snapshot out;
  for (const auto& [name, entry] : desktop.GetStore().GetEntries()) {
    uint32_t bits;
    std::memcpy(&bits, &entry.hintTime, 4);
    out[name] = bits;
  }
  return out;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::string file(1, '\1');
  Put(file, 35);
  Put(file, 2);
  for (const char* name : {"laptop", "quickbar"}) {
    Put(file, uint32_t(std::strlen(name)));
    file += name;
    const float time = 3.5f;
    uint32_t bits;
    std::memcpy(&bits, &time, 4);
    Put(file, bits);
  }
  seeds.push_back(file);
  seeds.push_back(std::string("\1\0\0\0\0\xff\xff\xff\xff", 9));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    CFsFileSystem::Instance().SetErrorCallback(nullptr, IgnoreFileErrors);
    return true;
  }();
  if (!ready || size > (2u << 20)) return 0;
  const std::string path = Folder() + "interface.dat";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  Snapshot written;
  int32_t hint = 0;
  {
    Client::Interface::CDesktop desktop(Folder(), nullptr, "", {0, 0, 640, 480}, nullptr, nullptr, nullptr);
    desktop.CreateScreens(nullptr);
    CUIWindowButtonElement a(CUIRect{0, 0, 10, 10}, nullptr, 1), b(CUIRect{0, 0, 10, 10}, nullptr, 2);
    a.m_toolTip2 = u"hint";
    a.m_hoverTime = size > 0 ? float(data[0]) * 0.1f : 0.0f;
    desktop.GetStore().Register("laptop", &a);
    desktop.GetStore().Register("quickbar", &b);
    desktop.GetStore().Register("laptop", &b);
    desktop.ShowToolTip(u"one", 0, 0);
    desktop.ShowToolTip(u"one", 0, 0);
    desktop.ShowToolTip(u"two", 0, 0);
    if (size > 1 && data[1] & 1) desktop.OnCommand(false, 3219, 0);
    desktop.GetStore().Unregister(&a);
    desktop.GetStore().Unregister(&b);
    written = Take(desktop);
    hint = desktop.GetLevelLoadingScreen()->GetHintIndex();
  }
  Client::Interface::CDesktop again(Folder(), nullptr, "", {0, 0, 640, 480}, nullptr, nullptr, nullptr);
  // What the first desktop wrote reads back whole and the same.
  if (Take(again) != written || again.GetLoadingHint() != hint) __builtin_trap();
  return 0;
}
