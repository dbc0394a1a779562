// Base64 as RFC 4648 defines it: standard alphabet, '=' padding, no line breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nrbf {

std::string Base64Encode(std::span<const uint8_t> bytes);  // padded, one line
// Strict: every character must be of the alphabet, padding only at the end and only as much as
// the length needs, unused bits zero. ASCII whitespace around the text is ignored.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace nrbf
