#pragma once
// Where the remote configuration comes from, and the one blocking read of it (run on the remote
// configuration worker). Accepted addresses: https://, http:// only on this machine (127.0.0.0/8,
// localhost, [::1]), and file:// of a local absolute path. Everything else is refused before any
// connection is made, and redirects can only lead to https://.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

enum class ConfigSourceKind { Https, LoopbackHttp, File };

struct ConfigSource {
  ConfigSourceKind kind = ConfigSourceKind::Https;
  std::string url;    // as given
  std::string shown;  // for log lines: scheme, host, port and path, never the query
  std::string path;   // File: the decoded local path
};

struct ConfigSourceCheck {
  bool ok = false;
  ConfigSource source;  // when ok
  std::string error;    // when not ok: why the address is refused
};

struct ConfigFetchLimits {
  std::chrono::milliseconds timeout{5000};  // the whole transfer, connect included
  size_t maxBytes = 1 << 20;                // a longer answer is a failure, not truncated
};

struct ConfigFetchResult {
  bool ok = false;
  std::string body;   // when ok
  std::string error;  // when not ok
};

ConfigSourceCheck CheckConfigSource(const std::string& url);  // the rules above
// Reads the whole answer. `cancel` turning true aborts a transfer in progress.
ConfigFetchResult FetchConfigSource(const ConfigSource& source, const ConfigFetchLimits& limits,
                                    const std::atomic<bool>& cancel);
