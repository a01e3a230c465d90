// Where a test, a benchmark or a tool built in a build tree finds the checkout's files and the build
// tree's own, found when it runs: nothing of the checkout's place is compiled in, so that two clones at
// different places compile to the same objects and share them through the compiler cache.
// CMake's ef_tree_paths() defines a target's path macros as calls of these, with the path relative to its
// tree.
#pragma once

namespace EfPaths {

// The checkout: EF_SOURCE_DIR when it is set (CTest sets it for every test), else the source folder of
// the build tree the running program lies in, else the current folder.
const char* SourceRoot();
// The build tree the running program lies in: the nearest folder above it with a CMakeCache.txt, else
// the folder the program started in.
const char* BuildRoot();
// A path below the checkout or the build tree, given relative to it ("" or "." for the root itself). The
// text lives as long as the program.
const char* Source(const char* relative);
const char* Build(const char* relative);

}  // namespace EfPaths
