/*
 * Turns an address into a checked source, then reads that source in one blocking call.
 * CheckConfigSource splits the address with curl's parser and either assigns one of three kinds or
 * returns a reason for refusal. FetchConfigSource acts on that kind without repeating the checks,
 * so it must be given a source that passed them. Files go to ReadLocalFile; the other two kinds
 * share one curl transfer, whose callbacks apply the size cap and the cancel flag. Failures come
 * back as text in the result, with ok left false.
 */
#include "platform/sdk/config_source.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

// Every path that uses curl calls this first. With call_once, a second thread arriving early waits
// until the global setup has finished instead of running it again.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr release the curl handles on every early return below.
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A URL part as text, or empty when the part is absent.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string out = text;
  // curl allocated the text, so it has to be released with curl_free, after the copy is made.
  curl_free(text);
  return out;
}

// Strict dotted quad with a first octet of 127; "127.1" or "0x7f.0.0.1" are not loopback here.
bool IsLoopbackIpv4(const std::string& host) {
  int octets[4];
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    size_t start = pos;
    int value = 0;
    while (pos < host.size() && std::isdigit(static_cast<unsigned char>(host[pos]))) {
      value = value * 10 + (host[pos] - '0');
      // Tested after each digit, so a long run of digits is refused before the int can overflow.
      if (value > 255) return false;
      ++pos;
    }
    // Refuses an empty octet, as in "127..0.1", and padding such as "0127", whose value of 127
    // would pass the range test.
    if (pos == start || pos - start > 3) return false;
    octets[i] = value;
    if (i < 3) {
      if (pos >= host.size() || host[pos] != '.') return false;
      ++pos;
    }
  }
  // All input must be used up: in "127.0.0.1.evil" the four octets parse, but pos stops at 9,
  // before the end, so the name is not loopback.
  return pos == host.size() && octets[0] == 127;
}

bool IsLoopbackHost(const std::string& host) {
  std::string h = Lower(host);
  // Names are compared whole, so "localhost" followed by a further label does not match. IPv6
  // loopback is accepted in its short form only, with or without brackets.
  return h == "localhost" || h == "[::1]" || h == "::1" || IsLoopbackIpv4(h);
}

ConfigSourceCheck Refuse(std::string why) {
  ConfigSourceCheck c;
  c.error = std::move(why);
  return c;
}

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<std::pair<std::string*, size_t>*>(user);
  size_t n = size * count;
  // A body of exactly the cap still fits. With a cap of 1048576 and 1048000 bytes held, a chunk of
  // 1000 would make 1049000, so it is rejected whole.
  if (sink->first->size() + n > sink->second) return 0;  // over the cap: curl aborts the transfer
  sink->first->append(data, n);
  return n;
}

// A nonzero answer makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
// FetchConfigSource reports as "cancelled".
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

ConfigFetchResult ReadLocalFile(const ConfigSource& source, const ConfigFetchLimits& limits) {
  ConfigFetchResult r;
  std::error_code ec;
  // Folders and devices fail this test too, so a device that never ends is not read. The
  // error-code form reports failure without throwing.
  if (!std::filesystem::is_regular_file(source.path, ec)) {
    r.error = "no such file: " + source.path;
    return r;
  }
  auto size = std::filesystem::file_size(source.path, ec);
  if (ec) {
    r.error = "cannot read " + source.path + ": " + ec.message();
    return r;
  }
  // Tested before reading, so an oversized file is not loaded into memory first.
  if (size > limits.maxBytes) {
    r.error = source.path + " is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return r;
  }
  std::ifstream in(source.path, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open sets failbit and leaves the body empty; without this test it would pass as an
  // empty file.
  if (!in.good() && !in.eof()) {
    r.error = "cannot read " + source.path;
    return r;
  }
  if (body.size() > limits.maxBytes) {  // grew while we read it
    r.error = source.path + " is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return r;
  }
  r.ok = true;
  r.body = std::move(body);
  return r;
}

}  // namespace

ConfigSourceCheck CheckConfigSource(const std::string& url) {
  if (url.empty()) return Refuse("no remote configuration address set");
  InitCurlOnce();
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return Refuse("out of memory");
  // Parsing with curl's own parser means the host we check is the host curl will connect to.
  CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK)
    return Refuse("not a valid address (" + std::string(curl_url_strerror(rc)) + "): " + url);

  std::string scheme = Lower(Part(parsed.get(), CURLUPART_SCHEME));
  // Credentials in an address end up in logs; this source needs none.
  if (!Part(parsed.get(), CURLUPART_USER).empty() ||
      !Part(parsed.get(), CURLUPART_PASSWORD).empty())
    return Refuse("an address with a user name or password is not accepted: " + scheme + "://...");

  // Filled in for all three schemes, but returned only by a branch whose own tests passed and
  // which set the kind.
  ConfigSourceCheck ok;
  ok.ok = true;
  ok.source.url = url;
  std::string host = Part(parsed.get(), CURLUPART_HOST);
  // A query may carry an access key; log lines show the address without it.
  std::string port = Part(parsed.get(), CURLUPART_PORT);
  ok.source.shown =
      scheme + "://" + host + (port.empty() ? "" : ":" + port) + Part(parsed.get(), CURLUPART_PATH);
  if (scheme == "https") {
    if (host.empty()) return Refuse("an https:// address needs a host: " + url);
    ok.source.kind = ConfigSourceKind::Https;
    return ok;
  }
  if (scheme == "http") {
    if (!IsLoopbackHost(host))
      return Refuse(
          "http:// is only accepted on this machine (127.0.0.0/8, localhost, [::1]); "
          "use https:// for " +
          url);
    ok.source.kind = ConfigSourceKind::LoopbackHttp;
    return ok;
  }
  if (scheme == "file") {
    // A host here would name another machine; an empty one and "localhost" both mean this one.
    if (!host.empty() && Lower(host) != "localhost")
      return Refuse("a file:// address must name a local file: " + url);
    // Decoded because the file system needs the real name: "%20" becomes a space. The shown
    // address keeps the encoded form.
    std::string path = Part(parsed.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
      return Refuse("a file:// address needs an absolute path: " + url);
    ok.source.kind = ConfigSourceKind::File;
    ok.source.path = path;
    return ok;
  }
  return Refuse("only https://, loopback http:// and file:// are accepted, not " +
                (scheme.empty() ? std::string("this") : scheme + "://") + " (" + url + ")");
}

ConfigFetchResult FetchConfigSource(const ConfigSource& source, const ConfigFetchLimits& limits,
                                    const std::atomic<bool>& cancel) {
  // A local read uses only the size limit; the timeout and cancel apply to transfers.
  if (source.kind == ConfigSourceKind::File) return ReadLocalFile(source, limits);

  InitCurlOnce();
  ConfigFetchResult r;
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    r.error = "cannot start a transfer";
    return r;
  }
  std::string body;
  // CollectBody receives this pair by pointer, so the pair and the body must both outlive the
  // transfer.
  std::pair<std::string*, size_t> sink{&body, limits.maxBytes};
  char errorText[CURL_ERROR_SIZE] = {0};
  // curl takes a timeout of 0 as no limit at all, so zero and negative settings become 1 ms.
  long timeoutMs = static_cast<long>(std::max<int64_t>(1, limits.timeout.count()));
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, source.url.c_str());
  // Only the source's own scheme, and redirects only to https: a loopback address must not be
  // able to send us to plain http elsewhere, nor to file:// or anything else.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR,
                   source.kind == ConfigSourceKind::Https ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  // An empty string turns proxies off, including those from environment variables, so a loopback
  // request stays on this machine.
  if (source.kind == ConfigSourceKind::LoopbackHttp) curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // we run on a worker thread
  // Stops early when the server announces a size over the cap. An answer without a stated length
  // is caught by CollectBody instead.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // Progress reporting is off by default, and curl would then never call CheckCancel.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &cancel);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "stuntline-remote-config/1");

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // The cap shows up as either code: CollectBody refusing a chunk, or the announced size being
    // too large.
    if (rc == CURLE_WRITE_ERROR || rc == CURLE_FILESIZE_EXCEEDED)
      r.error = "answer larger than " + std::to_string(limits.maxBytes) + " bytes";
    else if (rc == CURLE_ABORTED_BY_CALLBACK)
      r.error = "cancelled";
    else if (rc == CURLE_UNSUPPORTED_PROTOCOL)  // the first scheme is always allowed
      r.error = "redirected to an address that is not https://";
    else if (rc == CURLE_OPERATION_TIMEDOUT)
      r.error = "timed out after " + std::to_string(timeoutMs) + " ms";
    else
      r.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    return r;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // curl counts a 404 as a completed transfer, so the status needs its own test. Other success
  // codes, such as 204, are refused as well.
  if (status != 200) {
    r.error = "HTTP status " + std::to_string(status);
    return r;
  }
  r.ok = true;
  r.body = std::move(body);
  return r;
}
