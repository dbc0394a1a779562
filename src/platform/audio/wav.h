#pragma once
// WAV files: reading clips (checked, so a damaged file is a message and not a crash) and writing
// 16-bit PCM, whole or streamed.
//
// Source: wav.cpp.

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

// ==== Reading ====================================================================================

inline constexpr uintmax_t kWavMaxFileBytes = 64u << 20;  // far above any sound of ours

// A clip, or the reason there is none (error names the file and what is wrong with it).
struct WavLoad {
  AudioClipPtr clip;  // null on failure
  std::string error;  // empty on success
};

WavLoad LoadWavClip(const std::filesystem::path& path);  // clip named after the file's stem
WavLoad DecodeWav(std::string name, std::span<const uint8_t> bytes);  // PCM 8/16/24/32, float

// Every clip of a folder, by file stem ("click" for audio/click.wav).
struct GameClips {
  std::map<std::string, AudioClipPtr, std::less<>> clips;
  std::vector<std::string> errors;                // one line per file that did not load
  AudioClipPtr Get(std::string_view name) const;  // null when missing
};

GameClips LoadGameClips(const std::filesystem::path& assetsDir);  // assetsDir/audio/*.wav

// ==== Writing ====================================================================================

inline constexpr size_t kWavHeaderBytes = 44;

// The canonical 44-byte header of 16-bit PCM with dataBytes of samples after it.
void FillWav16Header(uint8_t (&out)[kWavHeaderBytes], int channels, int sampleRate,
                     uint32_t dataBytes);
int16_t ToPcm16(float sample);  // clamped to [-1, 1], rounded

// Writes samples (interleaved, in [-1, 1]) as 16-bit PCM; false with *error on failure.
bool WriteWav16(const std::filesystem::path& path, std::span<const float> samples, int channels,
                int sampleRate, std::string* error);
