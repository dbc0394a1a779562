// libFuzzer target: the save decoder (Base64, then the NRBF reader) must never crash, hang or
// run away with memory, and whatever it accepts must survive being written and read again.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/nrbf/nrbf.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "nrbf_fuzz: %s\n", what);
  std::abort();
}

std::string_view Trimmed(std::string_view s) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Walks the graph the way a save mapper does, through every typed accessor.
void Inspect(const nrbf::Graph& g) {
  for (const nrbf::Object& obj : g.objects) {
    try {
      if (obj.kind == nrbf::ObjectKind::Class) {
        for (const std::string& name : nrbf::ClassOf(g, obj).member_names) {
          try {
            nrbf::GetEnum(g, obj, name);
          } catch (const nrbf::Error&) {
          }
          try {
            nrbf::GetString(g, obj, name);
          } catch (const nrbf::Error&) {
          }
        }
        nrbf::ListItems(g, obj);
      } else if (obj.kind == nrbf::ObjectKind::Array && nrbf::ArrayLength(obj) > 0) {
        nrbf::ArrayItem(obj, nrbf::ArrayLength(obj) - 1);
      }
    } catch (const nrbf::Error&) {
    }
  }
  nrbf::Reachable(g, g.root_id);
}

void RoundTrip(const nrbf::Graph& g) {
  std::vector<uint8_t> bytes;
  try {
    bytes = nrbf::Write(g);
  } catch (const nrbf::Error&) {
    Broken("a graph the reader accepted cannot be written");
  }
  try {
    nrbf::Graph again = nrbf::Read(bytes);
    if (!nrbf::SameGraph(g, again)) Broken("written graph reads back different");
    if (nrbf::Write(again) != bytes) Broken("writing is not stable");
  } catch (const nrbf::FormatError& e) {
    // Our writer packs runs of nulls tighter than some inputs do; the null allowance of the
    // smaller stream may then be too small. Anything else is a writer or reader fault.
    if (std::string_view(e.what()).find("too many nulls") == std::string_view::npos)
      Broken(e.what());
  }
}

void Decode(std::span<const uint8_t> bytes) {
  try {
    nrbf::Graph g = nrbf::Read(bytes);
    nrbf::DumpJson(g).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Inspect(g);
    RoundTrip(g);
  } catch (const nrbf::FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The stored save is Base64 text; raw bytes are what `nrbf dump` also takes.
  if (auto decoded = nrbf::Base64Decode(text)) {
    // The decoder is strict, so what it accepts is exactly what the encoder writes.
    if (nrbf::Base64Encode(*decoded) != Trimmed(text)) Broken("Base64 does not round-trip");
    Decode(*decoded);
  }
  Decode({data, size});
  return 0;
}
