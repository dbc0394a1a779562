#include <gtest/gtest.h>

#include "platform/nrbf/base64.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> kVectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : kVectors) {
    EXPECT_EQ(nrbf::Base64Encode(Bytes(plain)), encoded);
    auto decoded = nrbf::Base64Decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(*decoded, Bytes(plain));
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(255 - i);
  std::string text = nrbf::Base64Encode(all);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(nrbf::Base64Decode(text), all);
}

TEST(Base64, TrimsWhitespaceAtTheEndsOnly) {
  EXPECT_EQ(nrbf::Base64Decode(" \tZm9v\r\n"), Bytes("foo"));
  EXPECT_FALSE(nrbf::Base64Decode("Zm9v Zm9v").has_value());
  EXPECT_FALSE(nrbf::Base64Decode("Zm9v\nZm9v").has_value());
}

TEST(Base64, RejectsWhatNoEncoderWrites) {
  for (const char* bad : {
           "Zg",        // missing padding
           "Zg=",       // short padding
           "Z===",      // too much padding
           "====",      // nothing but padding
           "Zm9v!A==",  // character outside the alphabet
           "Zm9-",      // URL-safe alphabet is not ours
           "Zh==",      // bits under the padding not zero
           "Zm9=",      // same, one pad
           "Zm=v",      // padding inside a group
           "Zg==Zg==",  // padding before the end
           "=Zm9",      // padding first
       }) {
    EXPECT_FALSE(nrbf::Base64Decode(bad).has_value()) << bad;
  }
  std::string with_nul("Zm9v\0AAA", 8);
  EXPECT_FALSE(nrbf::Base64Decode(with_nul).has_value());
}

}  // namespace
