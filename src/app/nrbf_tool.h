// `stuntline nrbf dump FILE`: shows a save (or any .NET binary-serialised stream) as JSON.
#pragma once

#include <ostream>
#include <string>

// Reads FILE as raw NRBF bytes or as Base64 text of them (as the preference store holds a
// save), prints the JSON dump to `out` and returns 0; on any failure prints one line to `err`
// and returns 1.
int RunNrbfDump(const std::string& path, std::ostream& out, std::ostream& err);
