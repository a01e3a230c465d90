/*
 * Packs the two halves of the sample's content folder through CPakTool and enciphers the main
 * archive and the coast.txt file with the given key. The main archive passes through a temporary
 * plain file, which is removed at the end.
 */
#include "tools/paktool/CContentSampleBuild.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/formats/CFmtContainerWriter.h"
#include "tools/paktool/CPakTool.h"

namespace {

bool EncipherFile(const std::string& key, const std::string& in, const std::string& out) {
  std::ifstream input(in, std::ios::binary);
  if (!input) return false;
  const std::string plain((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  const std::string sealed = CFmtContainerWriter::Write(key, plain);
  // An empty result counts as failure, and the output file is then not created.
  if (sealed.empty()) return false;
  std::ofstream output(out, std::ios::binary);
  output.write(sealed.data(), static_cast<std::streamsize>(sealed.size()));
  return static_cast<bool>(output);
}

}  // namespace

bool BuildContentSample(const std::string& sample, const std::string& data, const std::string& key,
                        std::string& error) {
  const std::string coast = sample + "/content/coast";
  const std::string stage = data + "/dlc_coast.pak.stage";
  std::ostringstream err;
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  // The steps stop at the first failure. The stage archive must exist before it can be enciphered.
  const bool ok = CPakTool::Create(stage, coast + "/coast", false, err, true) &&
                  EncipherFile(key, stage, data + "/dlc_coast_win32.pak.crypt") &&
                  CPakTool::Create(data + "/dlc_coast_extra_win32.pak", coast + "/extra", false, err) &&
                  EncipherFile(key, coast + "/coast.txt", data + "/coast.cpc");
  // Runs on failure as well, so the plain stage archive does not stay behind in the data folder.
  std::filesystem::remove(stage, ec);
  if (!ok) error = "cannot build the content package from " + coast + ": " + err.str();
  return ok;
}
