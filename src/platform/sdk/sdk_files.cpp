/*
 * Saves and loads small text files for the SDK services. The writer fills a uniquely named
 * sibling, flushes it and renames it over the target; the reader accepts only a file whose top
 * level is a JSON object.
 */
#include "platform/sdk/sdk_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/core/write_all.h"

bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text,
                         std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  std::error_code ec;
  std::filesystem::path dir = file.parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  std::string pattern = file.string() + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    return fail("cannot create a temporary file beside " + file.string() + ": " +
                std::strerror(errno));
  // The flush must precede the rename, or a power loss could leave the final name on incomplete
  // data.
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  // Saved at once, since close and unlink may overwrite errno.
  int err = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(pattern.c_str());
    return fail("cannot write " + file.string() + ": " + std::strerror(err));
  }
  if (::rename(pattern.c_str(), file.c_str()) != 0) {
    err = errno;
    ::unlink(pattern.c_str());
    return fail("cannot replace " + file.string() + ": " + std::strerror(err));
  }
  // Flushing the folder makes the rename itself durable; a failure here is ignored because the new
  // file is already in place.
  if (int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::optional<nlohmann::json> ReadJsonObjectFile(const std::filesystem::path& file,
                                                 std::string* error) {
  if (error) error->clear();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    if (error) *error = file.string() + ": not valid JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    if (error) *error = file.string() + ": expected a JSON object";
    return std::nullopt;
  }
  return j;
}
