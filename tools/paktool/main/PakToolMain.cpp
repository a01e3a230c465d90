// paktool: creates, lists and extracts pak archives.
#include <iostream>

#include "tools/paktool/CPakTool.h"

int main(int argc, char** argv) { return CPakTool::Run(argc, argv, std::cout, std::cerr); }
