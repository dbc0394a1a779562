#pragma once
// Frames as pictures: the pixels read back from the frame buffer and PNG files of them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, top row first

  const uint8_t* At(int x, int y) const {  // y counts from the top
    return rgba.data() +
           (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

bool EncodePng(const PixelImage& image, std::vector<uint8_t>& png);  // false for an empty image
// Whole or nothing: written beside the target and renamed into place, so a full disk never
// leaves half a picture (or destroys an older one of that name).
bool WritePng(const PixelImage& image, const std::filesystem::path& file, std::string& error);
// "stuntline-20260102-101112.png" in dir, with "-2", "-3"... when that name is taken.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& dir,
                                         std::chrono::system_clock::time_point now);
