#pragma once
// `stuntline strings check`: checks the shipped text tables (assets/strings/<language>.json).
// Every language of the catalog's language list must have a table; every table must read, hold
// every English key and no key English lacks, and keep English's "{N}" placeholders. One line per
// problem on err ("<file>: <what>"), a summary on out; 0 when all is well, 1 otherwise.

#include <filesystem>
#include <ostream>

int RunStringsCheck(const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err);
