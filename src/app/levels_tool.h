#pragma once
// `stuntline levels validate [FILE...]`: checks track files. With no files, every track the
// catalog's levels name. One line per problem on err ("<file>: <JSON pointer>: <what>"), a
// summary on out; 0 when every track is valid, 1 otherwise.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

int RunLevelsValidate(const std::vector<std::string>& files, const std::filesystem::path& assetsDir,
                      std::ostream& out, std::ostream& err);
