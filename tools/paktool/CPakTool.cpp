/*
 * Implements the archive operations on whole files held in memory, with messages going to the
 * streams the caller supplies. Create walks a folder, collects its contents in a CFmtPakWriter and
 * writes the result in one piece. List and Extract share one path: the archive is loaded, opened
 * as a CFsPak and flattened into a sorted entry list, which is then printed or written out. Run
 * parses the command line and picks one of them.
 */
#include "tools/paktool/CPakTool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "code_shared/fs/CFsPak.h"
#include "tools/formats/CFmtPakWriter.h"

namespace fsys = std::filesystem;

namespace {

// An empty file succeeds: copying nothing sets the fail bit on s, not on f, so out becomes empty
// and the answer is true.
bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return static_cast<bool>(f) || f.eof();
}

// The archive is read whole and opened from memory, so a malformed one is a clean failure here.
std::unique_ptr<CFsPak> OpenArchive(const std::string& archive, std::string& bytes, std::ostream& err) {
  if (!ReadWhole(archive, bytes)) {
    err << "paktool: cannot read " << archive << "\n";
    return nullptr;
  }
  // The archive is opened over the caller's buffer. List and Extract declare bytes before pak, so
  // the buffer is destroyed after the archive that uses it.
  auto pak = std::make_unique<CFsPak>(bytes.data(), bytes.size(), false);
  if (!pak->HasSource()) {
    err << "paktool: " << archive << " is not a valid archive\n";
    return nullptr;
  }
  return pak;
}

// file is a borrowed pointer that nothing here frees; entries are used only while their archive is
// open.
struct Entry {
  std::string folder;
  std::string name;
  CFsPak::CFile* file;
};

std::vector<Entry> Entries(const CFsPak& pak) {
  std::vector<Entry> out;
  std::vector<std::string> folders;
  pak.ListDirectories(folders);
  for (const std::string& folder : folders) {
    const CFsPak::CDirectory* directory = pak.FindDirectory(folder);
    std::vector<std::string> names;
    directory->ListFiles(names);
    for (const std::string& name : names) out.push_back({folder, name, directory->FindFile(name)});
  }
  // Sorted by the joined name, so output does not depend on the order in which the archive lists
  // its folders.
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return a.folder + a.name < b.folder + b.name; });
  return out;
}

// The relative Linux path of an archive name, or empty when a part would leave the output folder.
std::string SafeRelativePath(const std::string& folder, const std::string& name) {
  // Both separators split the name and empty parts are dropped, so a leading separator cannot make
  // the path absolute: "\maps\" with "a.txt" gives "maps/a.txt". A "." or ".." part rejects the
  // whole name.
  std::string rel;
  std::string parts = folder + name;
  std::replace(parts.begin(), parts.end(), '\\', '/');
  std::istringstream s(parts);
  for (std::string part; std::getline(s, part, '/');) {
    if (part.empty()) continue;
    if (part == "." || part == "..") return std::string();
    rel += (rel.empty() ? "" : "/") + part;
  }
  return name.empty() ? std::string() : rel;
}

}  // namespace

bool CPakTool::Create(const std::string& archive, const std::string& folder, bool bigEndian,
                      std::ostream& err, bool checksums) {
  std::error_code ec;
  if (!fsys::is_directory(folder, ec)) {
    err << "paktool: " << folder << " is not a folder\n";
    return false;
  }
  CFmtPakWriter writer;
  for (auto it = fsys::recursive_directory_iterator(folder, ec);
       !ec && it != fsys::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory()) {
      // Files bring their folder along in their own path, so only empty folders need an entry of
      // their own.
      if (fsys::is_empty(it->path(), ec))
        writer.AddFolder(fsys::relative(it->path(), folder).generic_string());
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::string data;
    if (!ReadWhole(it->path().string(), data)) {
      err << "paktool: cannot read " << it->path() << "\n";
      return false;
    }
    writer.AddFile(fsys::relative(it->path(), folder).generic_string(), data);
  }
  // An error also ends the loop, so this check tells a broken scan from a finished one before
  // anything is written.
  if (ec) {
    err << "paktool: cannot scan " << folder << ": " << ec.message() << "\n";
    return false;
  }
  // Opened only after the scan, so a new archive placed inside the folder does not pack itself.
  std::ofstream out(archive, std::ios::binary);
  const std::string bytes = writer.Write(bigEndian, checksums);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    err << "paktool: cannot write " << archive << "\n";
    return false;
  }
  return true;
}

bool CPakTool::List(const std::string& archive, std::ostream& out, std::ostream& err) {
  std::string bytes;
  std::unique_ptr<CFsPak> pak = OpenArchive(archive, bytes, err);
  if (!pak) return false;
  for (const Entry& e : Entries(*pak)) out << e.folder << e.name << " " << e.file->GetSize() << "\n";
  return true;
}

bool CPakTool::Extract(const std::string& archive, const std::string& folder, std::ostream& err) {
  std::string bytes;
  std::unique_ptr<CFsPak> pak = OpenArchive(archive, bytes, err);
  if (!pak) return false;
  bool ok = true;
  for (const Entry& e : Entries(*pak)) {
    const std::string rel = SafeRelativePath(e.folder, e.name);
    // A refused or unreadable entry does not stop the others, but the final answer becomes false.
    if (rel.empty()) {
      err << "paktool: refusing the name " << e.folder << e.name << "\n";
      ok = false;
      continue;
    }
    const fsys::path target = fsys::path(folder) / rel;
    std::error_code ec;
    fsys::create_directories(target.parent_path(), ec);
    // The size comes from the archive, so the buffer is capped at the archive's own length. An
    // entry claiming 5000 bytes in a 1200-byte archive gets 1200, and the comparison with the full
    // size below then reports it.
    std::string data(static_cast<size_t>(std::min<uint64_t>(e.file->GetSize(), bytes.size())), '\0');
    CFsPak::SEntryReference ref{e.file, 0};
    // Empty entries skip the read; n = 0 matches their size, so an empty file is still created.
    const int64_t n = data.empty() ? 0 : pak->ReadEntry(ref, data.data(), static_cast<uint32_t>(data.size()));
    std::ofstream out(target, std::ios::binary);
    if (n != static_cast<int64_t>(e.file->GetSize()) || !out) {
      err << "paktool: cannot extract " << e.folder << e.name << "\n";
      ok = false;
      continue;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  return ok;
}

// Exit codes: 0 for success, 1 when the operation fails, 2 for a command line that does not parse.
int CPakTool::Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool ok = false;
  if (args.size() >= 3 && args[0] == "create") {
    bool bigEndian = false, checksums = false, known = true;
    for (size_t i = 3; i < args.size(); ++i) {
      // The options may come in either order, but a repeated one falls through to the last branch
      // and brings up the usage text.
      if (args[i] == "--big-endian" && !bigEndian) {
        bigEndian = true;
      } else if (args[i] == "--checksums" && !checksums) {
        checksums = true;
      } else {
        known = false;
      }
    }
    if (!known) {
      err << "usage: paktool create <archive> <folder> [--big-endian] [--checksums]\n";
      return 2;
    }
    ok = Create(args[1], args[2], bigEndian, err, checksums);
  } else if (args.size() == 2 && args[0] == "list") {
    ok = List(args[1], out, err);
  } else if (args.size() == 3 && args[0] == "extract") {
    ok = Extract(args[1], args[2], err);
  } else {
    err << "usage: paktool create <archive> <folder> [--big-endian] [--checksums]\n"
           "       paktool list <archive>\n"
           "       paktool extract <archive> <folder>\n";
    return 2;
  }
  return ok ? 0 : 1;
}
