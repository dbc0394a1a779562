/*
 * Turns WAV bytes into float clips and writes float samples out as 16-bit WAV. Decode walks the
 * chunks, lets ReadFormat check the format before any sample is read, and converts each value with
 * Sample. Both report by string, where empty means success; DecodeWav and LoadWavClip add the
 * clip's name or path to it. LoadGameClips loads a folder and carries on past files that fail.
 * WriteWav16 goes the other way, through FillWav16Header and ToPcm16.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <spdlog/spdlog.h>

namespace {
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before its shift, since a top byte of 0x80 or more would run into the
  // sign bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  // Put16 keeps only the low 16 bits, so the whole value can be passed for the lower half.
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
bool Tag(const uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

enum class SampleKind { Int, Float };

struct Format {
  SampleKind kind = SampleKind::Int;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int blockAlign = 0;
};

// The fmt chunk, or the reason it cannot be played. Extensible headers are read through to the
// sub-format, which is all they add that matters here.
std::string ReadFormat(const uint8_t* p, uint32_t size, Format& f) {
  // Must precede the reads below, which reach up to byte 15 of the chunk.
  if (size < 16) return "the fmt chunk is " + std::to_string(size) + " bytes; 16 are needed";
  uint16_t tag = U16(p);
  f.channels = U16(p + 2);
  // Capped before the cast so that a huge rate can't turn negative; the range check below then
  // rejects it.
  f.rate = static_cast<int>(std::min<uint32_t>(U32(p + 4), INT32_MAX));
  f.blockAlign = U16(p + 12);
  f.bits = U16(p + 14);
  if (tag == 0xFFFE) {
    static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (size < 40) return "the extensible fmt chunk is too short";
    // The real tag sits in bytes 24 and 25 and counts only when the 14 bytes after it match;
    // together they end at byte 40, hence the size check above.
    if (std::memcmp(p + 26, kGuidTail, sizeof kGuidTail) != 0) return "unknown sample format";
    tag = U16(p + 24);
  }
  if (tag == 1)
    f.kind = SampleKind::Int;
  else if (tag == 3)
    f.kind = SampleKind::Float;
  else
    return "sample format " + std::to_string(tag) + " is not PCM or float";
  if (f.channels != 1 && f.channels != 2)
    return std::to_string(f.channels) + " channels; only mono and stereo are played";
  if (f.rate < 1000 || f.rate > 384000)
    return "sample rate " + std::to_string(f.rate) + " is out of range";
  bool bitsOk = f.kind == SampleKind::Int
                    ? (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)
                    : (f.bits == 32 || f.bits == 64);
  if (!bitsOk) return std::to_string(f.bits) + "-bit samples are not supported";
  // Stereo at 16 bits must give 2 x 16 / 8 = 4. Decode relies on this: it divides by blockAlign,
  // which is therefore never zero, and steps through the data by sample width with no padding in
  // between.
  if (f.blockAlign != f.channels * f.bits / 8)
    return "block size " + std::to_string(f.blockAlign) + " does not match " +
           std::to_string(f.channels) + " x " + std::to_string(f.bits) + " bits";
  return {};
}

// Integer samples are divided by half their range, so the lowest value gives exactly -1 and the
// highest stays just below 1. Float samples pass through unchanged, even outside [-1, 1].
float Sample(const uint8_t* p, const Format& f) {
  if (f.kind == SampleKind::Float) {
    if (f.bits == 32) {
      float v;
      std::memcpy(&v, p, 4);  // the file is little-endian, as is every machine we build for
      return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return static_cast<float>(v);
  }
  switch (f.bits) {
    case 8:
      // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives 127/128.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<int16_t>(U16(p)) / 32768.0f;
    case 24: {
      int32_t v = p[0] | p[1] << 8 | p[2] << 16;
      // Extends the sign by hand: 0xFFFFFF is 16777215, and taking off 16777216 leaves -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    default:
      return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
  }
}

// The clip in bytes, or why there is none.
std::string Decode(std::string name, std::span<const uint8_t> bytes, AudioClipPtr& clip) {
  const uint8_t* b = bytes.data();
  const size_t n = bytes.size();
  // Covers both tags and the size between them, and ensures that n - at in the chunk loop starts
  // without wrapping.
  if (n < 12) return "too short to be a WAV file (" + std::to_string(n) + " bytes)";
  if (!Tag(b, "RIFF") || !Tag(b + 8, "WAVE")) return "not a WAV file (no RIFF/WAVE)";

  Format f;
  bool haveFormat = false;
  const uint8_t* data = nullptr;
  uint32_t dataBytes = 0;
  size_t at = 12;
  // Chunks are walked to the end of the file rather than the RIFF size, which writers that
  // never finished their header leave at 0; any chunk must still fit in what is really there.
  while (n - at >= 8) {
    const uint8_t* chunk = b + at;
    uint32_t size = U32(chunk + 4);
    size_t body = at + 8;
    // Compared with what is left rather than by adding size to body, which could wrap where size_t
    // has 32 bits. The loop condition ensures body is at most n.
    if (size > n - body) {
      std::string tag(reinterpret_cast<const char*>(chunk), 4);
      for (char& c : tag)
        if (c < 0x20 || c > 0x7E) c = '?';  // a hostile file does not get to write to our log
      return "truncated: the '" + tag + "' chunk declares " + std::to_string(size) +
             " bytes but only " + std::to_string(n - body) + " follow";
    }
    if (Tag(chunk, "fmt ")) {
      if (haveFormat) return "two fmt chunks";
      std::string why = ReadFormat(b + body, size, f);
      if (!why.empty()) return why;
      haveFormat = true;
    } else if (Tag(chunk, "data")) {
      // The order is required; chunks with other tags are skipped wherever they stand.
      if (!haveFormat) return "the data chunk comes before the fmt chunk";
      if (data) return "two data chunks";
      data = b + body;
      dataBytes = size;
    }
    // A chunk at 12 with 5 bytes has its body at 20 and ends at 25, so the next one starts at 26.
    at = body + size + (size & 1);  // chunks are padded to an even length
    // Without this break n - at would wrap to a huge value and the loop would read past the
    // buffer.
    if (at > n) break;              // a missing pad byte after the last chunk is harmless
  }
  if (!haveFormat) return "no fmt chunk";
  if (!data) return "no data chunk";
  if (dataBytes == 0) return "no samples";
  if (dataBytes % static_cast<uint32_t>(f.blockAlign) != 0)
    return "truncated: the data ends inside a sample frame";

  const int width = f.bits / 8;
  // Counts single values, not frames: 8 bytes of 16-bit stereo make 4 floats, which are 2 frames.
  std::vector<float> samples(dataBytes / static_cast<uint32_t>(width));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = Sample(data + i * static_cast<size_t>(width), f);
  clip = AudioClip::Create(std::move(name), std::move(samples), f.channels, f.rate);
  return clip ? std::string() : std::string("the samples do not make a clip");
}
}  // namespace

WavLoad DecodeWav(std::string name, std::span<const uint8_t> bytes) {
  WavLoad load;
  // Copied because name is moved into Decode before the message is built.
  std::string label = name;
  std::string why = Decode(std::move(name), bytes, load.clip);
  if (!why.empty()) load.error = "WAV '" + label + "': " + why;
  return load;
}

WavLoad LoadWavClip(const std::filesystem::path& path) {
  std::string name = path.stem().string();
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return {nullptr, "WAV '" + path.string() + "': cannot read (" + ec.message() + ")"};
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kWavMaxFileBytes)
    return {nullptr, "WAV '" + path.string() + "': " + std::to_string(size) +
                         " bytes is too large for a sound clip"};
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // A file that got shorter since its size was taken fails here, because a short read sets the
  // stream's fail state.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return {nullptr, "WAV '" + path.string() + "': cannot read"};
  WavLoad load;
  std::string why = Decode(std::move(name), bytes, load.clip);
  if (!why.empty()) load.error = "WAV '" + path.string() + "': " + why;
  return load;
}

AudioClipPtr GameClips::Get(std::string_view name) const {
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}

GameClips LoadGameClips(const std::filesystem::path& assetsDir) {
  GameClips out;
  std::filesystem::path dir = assetsDir / "audio";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // Both the constructor and increment report through ec instead of throwing. An error partway
  // ends the walk too, and then none of the files found so far are loaded.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The extension was lowered first, so .WAV counts as well; subfolders are not entered.
    if (ext == ".wav" && it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) {
    out.errors.push_back("audio folder '" + dir.string() + "': " + ec.message());
    spdlog::error("{}; the game plays without sound", out.errors.back());
    return out;
  }
  // Directory order is unspecified; sorting makes the order of loading and of the errors
  // repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    WavLoad load = LoadWavClip(file);
    if (load.clip) {
      out.clips.emplace(file.stem().string(), std::move(load.clip));
    } else {
      spdlog::error("{}; that sound stays silent", load.error);
      out.errors.push_back(std::move(load.error));
    }
  }
  return out;
}

// ==== writing ====================================================================================

void FillWav16Header(uint8_t (&out)[kWavHeaderBytes], int channels, int sampleRate,
                     uint32_t dataBytes) {
  const uint32_t block = static_cast<uint32_t>(channels) * 2;
  std::memcpy(out, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 1036. It is capped at the
  // maximum where the sum would wrap.
  Put32(out + 4, dataBytes > UINT32_MAX - 36 ? UINT32_MAX : dataBytes + 36);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  Put32(out + 16, 16);
  Put16(out + 20, 1);  // PCM
  Put16(out + 22, static_cast<uint32_t>(channels));
  Put32(out + 24, static_cast<uint32_t>(sampleRate));
  Put32(out + 28, static_cast<uint32_t>(sampleRate) * block);
  Put16(out + 32, block);
  Put16(out + 34, 16);
  std::memcpy(out + 36, "data", 4);
  Put32(out + 40, dataBytes);
}

int16_t ToPcm16(float sample) {
  // Needed before the clamp, which lets NaN through to lrint, whose result for it is unspecified.
  if (!(sample == sample)) return 0;  // NaN
  float s = std::clamp(sample, -1.0f, 1.0f);
  // The scale is symmetric, so -1 becomes -32767 and -32768 is never produced. Sample divides by
  // 32768, so a full-scale 1 reads back slightly lower.
  return static_cast<int16_t>(std::lrint(s * 32767.0f));
}

bool WriteWav16(const std::filesystem::path& path, std::span<const float> samples, int channels,
                int sampleRate, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = "cannot write '" + path.string() + "': " + what;
    return false;
  };
  // The channel test comes first, so the remainder is never taken by zero.
  if (channels < 1 || channels > 2 || sampleRate <= 0 || samples.size() % channels != 0)
    return fail("not a mono or stereo sample buffer");
  // Keeps the byte count within 32 bits, header included, so the cast below loses nothing and the
  // RIFF size is exact.
  if (samples.size() * 2 > UINT32_MAX - 36) return fail("too long for a WAV file");
  std::vector<uint8_t> bytes(kWavHeaderBytes + samples.size() * 2);
  uint8_t header[kWavHeaderBytes];
  FillWav16Header(header, channels, sampleRate, static_cast<uint32_t>(samples.size() * 2));
  std::memcpy(bytes.data(), header, kWavHeaderBytes);
  for (size_t i = 0; i < samples.size(); ++i)
    Put16(bytes.data() + kWavHeaderBytes + 2 * i, static_cast<uint16_t>(ToPcm16(samples[i])));

  // Written aside and renamed, so an interrupted run never leaves half a file under the name.
  std::filesystem::path temp = path;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create the file");
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closed before the check because buffered bytes may only reach the disk now, and a failure
    // there must count.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return fail("write failed");
    }
  }
  std::error_code ec;
  // The temporary file lies in the same folder, so the rename needn't cross to another file
  // system.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fail("cannot rename into place");
  }
  return true;
}
