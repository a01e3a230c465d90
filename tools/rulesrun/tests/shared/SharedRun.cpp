/*
 * Plays named test runs and stores each as run.txt in its own folder, so that other tests can read
 * the result without playing it again. Define and AddProbe fill a table; Play parses the scenario,
 * lets prepare and then the probes change the options, runs it and hands the result to Write. Get
 * answers from a per-process cache; on a miss it first calls Play if this program defines the run
 * and its file is missing or stale, then loads the file through Read. Write and Read must keep the
 * same order of fields.
 */
#include "tools/rulesrun/tests/shared/SharedRun.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#ifndef EF_RULESRUN_SHARED_DIR
#define EF_RULESRUN_SHARED_DIR "shared-runs"
#endif

namespace SharedRun {
namespace {

// Probes may be registered before the run is defined, so an entry can hold probes alone; defined
// tells Play and Get whether a spec has arrived.
struct SDefinition {
  SSpec spec;
  std::vector<std::pair<std::string, Probe>> probes;
  bool defined = false;
};

// Built on first use, so static initialisers in different source files can call Define and
// AddProbe in any order.
std::map<std::string, SDefinition>& Definitions() {
  static std::map<std::string, SDefinition> definitions;
  return definitions;
}

std::map<std::string, std::unique_ptr<SRun>>& ReadRuns() {
  static std::map<std::string, std::unique_ptr<SRun>> runs;
  return runs;
}

std::string RunFile(const std::string& key) { return Folder(key) + "/run.txt"; }

// Modification time in nanoseconds, 0 when the file is not there.
int64_t ModifiedAt(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return 0;
  return int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

// A text as its length and its bytes, so that any text (several lines, none) reads back whole.
void PutText(std::ostream& out, const char* tag, const std::string& text) {
  out << tag << ' ' << text.size() << '\n' << text << '\n';
}

// Reads back what PutText wrote: for the tag log and the text "a\nb\n" that is "log 4\n", the four
// bytes and a closing newline. The size is checked against 2^30 before the resize, so a damaged
// length is refused before memory is requested for it.
bool GetText(std::istream& in, const char* tag, std::string& text) {
  std::string word;
  size_t size = 0;
  if (!(in >> word >> size) || word != tag || in.get() != '\n' || size > (size_t(1) << 30)) return false;
  text.resize(size);
  if (!in.read(text.data(), std::streamsize(size))) return false;
  return in.get() == '\n';
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// Undoes Lines: "a\nb\n" gives two entries, since the final newline starts no third one. Empty
// text gives an empty list, and an entry that itself held a newline comes back as two.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

bool Write(const std::string& key, const RulesRun::SRunResult& r,
           const std::map<std::string, std::string>& findings, std::string& error) {
  // The text is built under another name and renamed once the inner block has closed the stream,
  // so run.txt does not appear while it is still being written.
  const std::string path = RunFile(key), partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    char numbers[512];
    // Seventeen significant digits bring a double back exactly, and nine a float. Read compares
    // the first line as a whole, so a change of layout needs a new header in both places.
    std::snprintf(numbers, sizeof(numbers), "shared run 1\n%d %d %u %u %llu %llu %llu %.17g %.17g %.9g\n",
                  r.ok ? 1 : 0, int(r.holder), r.levelSteps, r.presentedFrames,
                  static_cast<unsigned long long>(r.hash), static_cast<unsigned long long>(r.draws),
                  static_cast<unsigned long long>(r.drawDigest), r.updateSeconds, r.renderSeconds,
                  double(r.cameraSoldierOffset));
    out << numbers;
    PutText(out, "error", r.error);
    PutText(out, "camera", r.cameraSoldier);
    PutText(out, "log", Lines(r.log));
    PutText(out, "broken", Lines(r.brokenInvariants));
    std::string clock;
    for (const auto& [level, audio] : r.audioClock) {
      std::snprintf(numbers, sizeof(numbers), "%.9g %.17g\n", double(level), audio);
      clock += numbers;
    }
    PutText(out, "clock", clock);
    out << "findings " << findings.size() << '\n';
    for (const auto& [name, text] : findings) {
      PutText(out, "name", name);
      PutText(out, "finding", text);
    }
    if (!out) return error = "cannot write " + partial, false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) return error = "cannot write " + path + ": " + ec.message(), false;
  return true;
}

// Sets found only after the last finding is in. On an earlier failure the result may already hold
// some fields, so callers must test found before using it.
bool Read(const std::string& key, SRun& run) {
  std::ifstream in(RunFile(key), std::ios::binary);
  if (!in)
    return run.error = "the run was not played (its fixture's set-up is SharedRunPlay." + key + ")", false;
  std::string header;
  std::getline(in, header);
  RulesRun::SRunResult& r = run.result;
  int ok = 0, holder = 0;
  unsigned long long hash = 0, draws = 0, digest = 0;
  std::string line;
  std::getline(in, line);
  if (header != "shared run 1" ||
      std::sscanf(line.c_str(), "%d %d %u %u %llu %llu %llu %lf %lf %f", &ok, &holder, &r.levelSteps,
                  &r.presentedFrames, &hash, &draws, &digest, &r.updateSeconds, &r.renderSeconds,
                  &r.cameraSoldierOffset) != 10)
    return run.error = RunFile(key) + " does not read", false;
  r.ok = ok != 0;
  r.holder = holder;
  r.hash = hash;
  r.draws = draws;
  r.drawDigest = digest;
  std::string log, broken, clock;
  size_t findings = 0;
  std::string word;
  if (!GetText(in, "error", r.error) || !GetText(in, "camera", r.cameraSoldier) || !GetText(in, "log", log) ||
      !GetText(in, "broken", broken) || !GetText(in, "clock", clock) || !(in >> word >> findings) ||
      word != "findings" || in.get() != '\n')
    return run.error = RunFile(key) + " does not read", false;
  r.log = SplitLines(log);
  r.brokenInvariants = SplitLines(broken);
  for (const std::string& point : SplitLines(clock)) {
    float level = 0.0f;
    double audio = 0.0;
    if (std::sscanf(point.c_str(), "%f %lf", &level, &audio) == 2) r.audioClock.emplace_back(level, audio);
  }
  for (size_t i = 0; i < findings; ++i) {
    std::string name, text;
    if (!GetText(in, "name", name) || !GetText(in, "finding", text))
      return run.error = RunFile(key) + " does not read", false;
    run.findings[name] = text;
  }
  run.folder = Folder(key);
  run.found = true;
  return true;
}

}  // namespace

const std::string& SRun::Finding(const std::string& probe) const {
  static const std::string none;
  const auto it = findings.find(probe);
  return it == findings.end() ? none : it->second;
}

// Returns true so that a static variable's initialiser can make the call. A second call for the
// same key replaces the spec and keeps the probes.
bool Define(const std::string& key, SSpec spec) {
  SDefinition& definition = Definitions()[key];
  definition.spec = std::move(spec);
  definition.defined = true;
  return true;
}

bool AddProbe(const std::string& key, const std::string& name, Probe probe) {
  Definitions()[key].probes.emplace_back(name, std::move(probe));
  return true;
}

// A run played by the optimised tree's program is written where the sanitizer tree's readers look.
std::string Folder(const std::string& key) {
  const char* given = std::getenv("EF_RULESRUN_SHARED_DIR");
  return std::string(given && *given ? given : EF_RULESRUN_SHARED_DIR) + "/" + key;
}

bool Play(const std::string& key, std::string& error) {
  const auto it = Definitions().find(key);
  if (it == Definitions().end() || !it->second.defined)
    return error = "no run " + key + " in this program", false;
  const SDefinition& definition = it->second;
  const std::string folder = Folder(key);
  // What an earlier play left (frames, captures) must not be read as this one's.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  if (ec) return error = "cannot make " + folder + ": " + ec.message(), false;
  SPlay play;
  play.folder = folder;
  {
    std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/" + definition.spec.scenario,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!RulesRun::ParseScenario(text.str(), play.scenario, error))
      return error = definition.spec.scenario + ": " + error, false;
  }
  play.options.check = true;
  RulesRun::SRunResult result;
  std::map<std::string, std::string> findings;
  // When prepare fails the scenario is not run, but the reason is still written as the result's
  // error, so a reader finds it in the file.
  if (definition.spec.prepare && !definition.spec.prepare(play, error)) {
    result.error = error;
  } else {
    // A probe's callbacks may go on writing to its finding during the run: a std::map does not
    // move its entries, so the reference stays valid while later probes add theirs. Two probes of
    // one name share one text.
    for (const auto& [name, probe] : definition.probes) probe(play.options, findings[name]);
    result = RulesRun::RunScenario(play.scenario, play.options);
    for (const auto& keep : play.after) keep(result);
  }
  // Drops the cached copy so that the next Get reads the new file. References that Get returned
  // earlier for this key end here.
  ReadRuns().erase(key);
  return Write(key, result, findings, error);
}

const SRun& Get(const std::string& key) {
  if (const auto known = ReadRuns().find(key); known != ReadRuns().end()) return *known->second;
  const auto it = Definitions().find(key);
  const bool here = it != Definitions().end() && it->second.defined;
  const int64_t written = ModifiedAt(RunFile(key));
  std::string error;
  // A run this program does not define is read however old its file is. For one it does define, 0
  // means no file, and a file older than the running executable is played again. Play erases the
  // key's cache entry, so the new entry is made after it.
  const bool failed = here && (written == 0 || written < ModifiedAt("/proc/self/exe")) && !Play(key, error);
  std::unique_ptr<SRun>& run = ReadRuns()[key];
  run = std::make_unique<SRun>();
  if (failed)
    run->error = error;
  else
    Read(key, *run);
  return *run;
}

// The callback already in the options is copied into the new one before it is replaced, so calls
// chain in the order they were added. An empty std::function throws when called, hence the test.
void AfterStep(RulesRun::SRunOptions& options, std::function<void(Logic::BK::CSystem&)> call) {
  options.afterStep = [before = options.afterStep, call](Logic::BK::CSystem& rules) {
    if (before) before(rules);
    call(rules);
  };
}

void OnLevelEntered(RulesRun::SRunOptions& options, std::function<void(Logic::BK::CSystem&)> call) {
  options.onLevelEntered = [before = options.onLevelEntered, call](Logic::BK::CSystem& rules) {
    if (before) before(rules);
    call(rules);
  };
}

void OnFrame(RulesRun::SRunOptions& options,
             std::function<void(float at, const CMatVector3& eye, Logic::BK::CSystem&)> call) {
  options.onFrame = [before = options.onFrame, call](float at, const CMatVector3& eye,
                                                     Logic::BK::CSystem& rules) {
    if (before) before(at, eye, rules);
    call(at, eye, rules);
  };
}

}  // namespace SharedRun
