/*
 * Turns pixels into PNG bytes in memory, then writes them to a temporary file that is renamed over
 * the target. Because encoding comes first, an image that cannot be encoded leaves the disk
 * untouched. Choosing a name is a separate step that only looks for a free one and reserves
 * nothing.
 */
#include "frontend/screenshot.h"

#include <cstdio>
#include <ctime>
#include <fstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {
// The encoder may hand over its output in several pieces, so each is added at the end of the
// vector passed as context.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool EncodePng(const PixelImage& image, std::vector<uint8_t>& png) {
  png.clear();
  // The encoder reads width x height x 4 bytes, so a buffer of any other size is refused. The
  // product is taken in size_t because it could overflow an int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return false;
  return stbi_write_png_to_func(Append, &png, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4) != 0 &&
         !png.empty();
}

bool WritePng(const PixelImage& image, const std::filesystem::path& file, std::string& error) {
  std::vector<uint8_t> png;
  if (!EncodePng(image, png)) {
    error = "no frame to save";
    return false;
  }
  std::filesystem::path temp = file;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes what is still buffered, so a late write failure shows in the check that
    // follows.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      error = "cannot write " + file.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& dir,
                                         std::chrono::system_clock::time_point now) {
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = std::string("stuntline-") + stamp;
  std::filesystem::path p = dir / (base + ".png");
  std::error_code ec;
  // A failed lookup counts as not existing, which ends the loop with the current name.
  for (int n = 2; std::filesystem::exists(p, ec); ++n)
    p = dir / (base + "-" + std::to_string(n) + ".png");
  return p;
}
