/*
 * Loads a whole file into memory, unwraps Base64 when the first byte calls for it, parses the
 * bytes as an NRBF graph and prints that as JSON. Every failure ends in one lambda that writes the
 * message and yields 1, and the JSON text is complete before any of it reaches out.
 */
#include "app/nrbf_tool.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/nrbf/nrbf.h"

namespace {

// Saves are a few kilobytes; anything this big is not one and would only waste memory.
constexpr std::streamsize kMaxFileBytes = 64 * 1024 * 1024;

}  // namespace

int RunNrbfDump(const std::string& path, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& problem) {
    err << "nrbf dump: " << path << ": " << problem << "\n";
    return 1;
  };
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("cannot open the file");
  file.seekg(0, std::ios::end);
  std::streamsize size = file.tellg();
  // tellg answers -1 when the seek failed, so a file without a usable size stops here.
  if (size < 0) return fail("cannot read the file");
  if (size > kMaxFileBytes) return fail("file too large for a save (over 64 MiB)");
  file.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size))
    return fail("cannot read the file");
  // The format test below reads bytes[0], which an empty file does not have.
  if (bytes.empty()) return fail("the file is empty");

  // A raw stream starts with the header record's type, 0, which Base64 text never does.
  bool base64 = bytes[0] != 0;
  if (base64) {
    auto decoded = nrbf::Base64Decode(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!decoded) return fail("neither an NRBF stream nor Base64 text");
    bytes = std::move(*decoded);
  }
  try {
    nrbf::Graph graph = nrbf::Read(bytes);
    // The replace handler puts U+FFFD where a string is not valid UTF-8; the default handler would
    // throw.
    out << nrbf::DumpJson(graph).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
        << "\n";
  } catch (const nrbf::FormatError& e) {
    return fail(std::string(base64 ? "(decoded from Base64) " : "") + e.what());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}
