// One frame of the strategic map's world map view over the sample interface on the recording device with
// its log off: the sample world's three locations, an own squad's worth of troops and a route of twelve
// legs under the pointer, the objects rebuilt from the world, placed and drawn with the tiles, grid and
// glitch. Reports its goal beside its time ("goal_us").
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

#include "bench/ui/BenchUIStart.h"
#include "code_shared/base/CBaseRandom.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/strategicmap/CStrategicMapPathPreview.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/client/tests/SampleArchives.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"

namespace {

using Client::Interface::CStrategicMapSatellite;

// The sample's locations (id, side, centre, function, city) and troops.
struct SLocation {
  // The field order is what the table below relies on, as its rows are filled by position. x and y
  // are the centre in world map units.
  int32_t id, side;
  float x, y;
  int32_t function;
  bool city;
};
constexpr SLocation kLocations[] = {{1, 2, 1340, 1740, Logic::BK::LOCFN_HARBOR, true},
                                    {2, 2, 1350, 850, Logic::BK::LOCFN_MINE, false},
                                    {3, 1, 2250, 1350, Logic::BK::LOCFN_FARM, false}};

void BM_WorldMapViewFrame(benchmark::State& state) {
  if (!StartUIBenchDisplay(state)) return;
  {
    SampleArchivesTesting::CSampleArchives archives;
    if (!archives.Mount(EF_BENCH_SAMPLE_DATA)) {
      state.SkipWithError("the sample archives are not built");
      return;
    }
    {
      Client::Interface::CDesktop desktop("", nullptr, "bin_win32\\",
                                          Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr, nullptr,
                                          nullptr);
      desktop.CreateScreens(nullptr);
      Logic::BK::CGameOptions options;
      Logic::BK::CConfigDatabase config("configs\\");
      // A fixed seed, so every run starts from the same random sequence.
      CBaseRandom random(3);
      LogicTest::CRecordingNetwork network;
      Logic::BK::CWorld world(0, options, config, nullptr, random, network, nullptr);
      // A deque leaves its existing elements in place as it grows, so a reference to an earlier
      // definition stays valid when the next is added.
      std::deque<Logic::BK::CLocationDefinition> definitions;
      for (const SLocation& l : kLocations) {
        Logic::BK::CLocationDefinition& d = definitions.emplace_back();
        d.id = l.id;
        d.side = l.side;
        d.function = l.function;
        d.city = l.city;
        // A box 300 wide and 240 high around the centre: location 1 at (1340, 1740) covers 1190 to
        // 1490 across and 1620 to 1860 down. It is filled in before Add receives the definition.
        d.areas = {{l.x - 150, l.y - 120, l.x + 150, l.y + 120}};
        Logic::BK::CWorldObjectLocation& location = world.GetWorldMap().GetLocations().Add(d);
        // Side and position are set on the world object as well as in the definition, and the two
        // must agree for the map to match the table.
        location.side = l.side;
        location.position = {l.x, l.y};
        location.known = true;
      }
      for (int i = 0; i < 2; ++i) {
        Logic::BK::CWorldObjectNPCSquad& troop = world.GetTroops().GetFreeNPCSquad();
        troop.members = {"one", "two", "three"};
        troop.side = 2;
        // The two troops stand at (1600, 1200) and (1800, 1200), between the locations and near
        // the view's centre.
        troop.position = {1600.0f + 200.0f * float(i), 1200.0f};
        troop.firstSeen = 0;
        // Last seen 30 seconds before the world's present time, rather than at this moment.
        troop.lastSeen = world.seconds - 30;
      }
      CStrategicMapSatellite view(&desktop, CUIRect{0, 0, 1280, 720}, nullptr,
                                  CStrategicMapSatellite::kStrategicFlags);
      view.SetWorld(&world);
      view.SetBounds({2880, 2880}, {2880, 2880}, {2880, 2880});
      // The limits come before the zoom, and the zoom of 1.5 set below is exactly the lower one;
      // raising that limit means raising the zoom too.
      view.SetZoomLimits(1.5f, 5.0f);
      view.LoadTiles(0);
      view.SetZoom(1.5f);
      view.SetCentre({1700, 1400});
      // Called once zoom and centre are both set, so the target it snaps to is the final one and
      // the timed frames start from there.
      view.SnapToTarget();
      std::vector<CMatVector2> route;
      // Thirteen points make the twelve legs. Odd points are pushed 120 further down, which gives
      // a zigzag: k = 0 is (1300, 900), k = 1 is (1380, 1060), k = 2 is (1460, 980) and k = 12 is
      // (2260, 1380).
      for (int k = 0; k <= 12; ++k)
        route.push_back({1300.0f + 80.0f * float(k), 900.0f + float(k % 2) * 120.0f + 40.0f * float(k)});
      CScriptedInput device;
      // The pointer rests 60 right of and 20 below the middle of the 1280 x 720 view, and stays
      // there in every frame.
      device.m_cursorX = 700;
      device.m_cursorY = 380;
      CDspMain* display = CDspMain::Get();
      for (auto _ : state) {
        CUIControls input(&device);
        input.Update();
        display->BeginFrame();
        desktop.GetDisplay().BeginFrame();
        view.Update(input, 1.0f / 60.0f);
        // The route under the pointer, as the selected squad's planning gives it.
        view.GetHoverPreview()->SetPoints(route);
        // Laid out after Update, against the view as this frame will draw it, and before Render.
        // The points are set again each frame, so the cost of laying out the whole route is part
        // of the measured time.
        view.GetHoverPreview()->Layout(view);
        view.GetHoverPreview()->Show(true);
        view.Render(desktop.GetDisplay(), 0);
        desktop.GetDisplay().EndDrawing();
        desktop.GetDisplay().Flush(1280.0f, 720.0f);
        display->EndFrame();
      }
      state.counters["goal_us"] = 1000.0;
    }
    // The view, the world and the desktop have been destroyed by now, as their scope closed above;
    // only then do the archives go, and after them the display.
    archives.Unmount();
  }
  CDspMain::Get()->Release();
}
BENCHMARK(BM_WorldMapViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
