/*
 * Checks the WAV reader and writer against files assembled byte by byte in memory, then against
 * files on disk and the game's own sounds. Put writes little-endian numbers, Fmt and Extensible
 * build format chunks from it, and Riff joins chunks into a whole file that DecodeWav takes
 * directly. Because the builders accept sizes and fields that contradict each other, a broken file
 * is a good one with a single thing wrong, and its error text shows which check refused it. A load
 * gives either a clip or an error, and the tests look at both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mixer_test_util.h"
#include "platform/audio/wav.h"
#include "platform/core/log.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Appends the low `width` bytes of v, lowest first: 0x1234 at width 2 becomes 34 12. Higher bits
// are dropped, so a negative sample cast to unsigned keeps its 16-bit two's complement form;
// -32768 becomes 00 80.
void Put(Bytes& b, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Chunk {
  std::string tag;
  Bytes body;
  std::optional<uint32_t> declared = std::nullopt;  // a size other than the body's
};

// Lays out the 12-byte file header, then each chunk as tag, size and body. `magic` must have at
// least four characters, and the tags are expected to have exactly four, as nothing here pads
// them.
Bytes Riff(const std::vector<Chunk>& chunks, const char* magic = "RIFF") {
  Bytes b(magic, magic + 4);
  Put(b, 0, 4);  // the RIFF size is not relied on; left 0 as an unfinished writer leaves it
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  for (const Chunk& c : chunks) {
    b.insert(b.end(), c.tag.begin(), c.tag.end());
    Put(b, c.declared.value_or(static_cast<uint32_t>(c.body.size())), 4);
    b.insert(b.end(), c.body.begin(), c.body.end());
    // Chunks start on even offsets, so an odd body gets a filler byte that its size does not
    // count: the 3-byte LIST chunk below takes up 4. A chunk with a declared size is left
    // unpadded, so that the file ends where its body does.
    if (c.body.size() % 2 && !c.declared) b.push_back(0);
  }
  return b;
}

// The 16-byte format chunk body. With blockAlign left at -1 the frame size follows from the other
// fields, 2 channels of 24 bits giving 6 bytes; a value of 0 or more is written as it is, even if
// it disagrees with them.
Bytes Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, int blockAlign = -1) {
  Bytes b;
  uint32_t align = blockAlign >= 0 ? static_cast<uint32_t>(blockAlign) : channels * bits / 8;
  Put(b, tag, 2);
  Put(b, channels, 2);
  Put(b, rate, 4);
  Put(b, rate * align, 4);
  Put(b, align, 2);
  Put(b, bits, 2);
  return b;
}

// The 40-byte form of the format chunk: the 16 common bytes, a 2-byte extra size, then the 22
// extra bytes it announces (2 valid bits, 4 channel mask, 16 sub-format GUID). The real sample
// format is in the first two bytes of that GUID.
Bytes Extensible(uint32_t subFormat, uint32_t channels, uint32_t rate, uint32_t bits) {
  Bytes b = Fmt(0xFFFE, channels, rate, bits);
  Put(b, 22, 2);    // extra bytes
  Put(b, bits, 2);  // valid bits
  Put(b, 0, 4);     // channel mask
  Put(b, subFormat, 2);
  b.insert(b.end(),
           {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  return b;
}

Bytes Floats(std::initializer_list<float> v) {
  Bytes b(v.size() * 4);
  // Copies the floats in the machine's own byte order, which matches the file format on a
  // little-endian host.
  std::memcpy(b.data(), std::data(v), b.size());
  return b;
}

// 16-bit samples one after another. Nothing here marks them as mono: under a two-channel format
// chunk the same bytes are read as left and right in turn.
Bytes Mono16(std::initializer_list<int> samples) {
  Bytes b;
  for (int s : samples) Put(b, static_cast<uint32_t>(s), 2);
  return b;
}

void WriteFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
}  // namespace

// Integer samples are scaled by the size of the negative full scale, so -1 is reached exactly and
// +1 is not: 32767 becomes 32767 / 32768. Eight-bit samples are unsigned around 128, so 192 gives
// (192 - 128) / 128 = 0.5. In 24 bits, 00 00 40 is 0x400000 / 0x800000 = 0.5.
TEST(WavLoader, ReadsEverySampleFormatItPlays) {
  struct Case {
    const char* what;
    Bytes file;
    int channels, rate;
    std::vector<float> samples;
  } cases[] = {
      {"16-bit mono",
       Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", Mono16({0, 16384, -32768, 32767})}}),
       1,
       22050,
       {0, 0.5f, -1, 32767 / 32768.0f}},
      {"8-bit unsigned",
       Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", {128, 192, 0}}}),
       1,
       8000,
       {0, 0.5f, -1}},
      {"24-bit stereo",
       Riff({{"fmt ", Fmt(1, 2, 48000, 24)}, {"data", {0x00, 0x00, 0x40, 0x00, 0x00, 0x80}}}),
       2,
       48000,
       {0.5f, -1}},
      {"32-bit int",
       Riff({{"fmt ", Fmt(1, 1, 44100, 32)}, {"data", {0, 0, 0, 0xC0}}}),
       1,
       44100,
       {-0.5f}},
      {"float stereo",
       Riff({{"fmt ", Fmt(3, 2, 44100, 32)}, {"data", Floats({0.25f, -0.75f})}}),
       2,
       44100,
       {0.25f, -0.75f}},
      {"extensible PCM, with a LIST chunk and a padded odd chunk first",
       Riff({{"LIST", {'a', 'b', 'c'}},
             {"fmt ", Extensible(1, 1, 22050, 16)},
             {"data", Mono16({8192})}}),
       1,
       22050,
       {0.25f}},
  };
  for (const Case& c : cases) {
    WavLoad load = DecodeWav("t", c.file);
    ASSERT_TRUE(load.clip) << c.what << ": " << load.error;
    EXPECT_EQ(load.clip->channels(), c.channels) << c.what;
    EXPECT_EQ(load.clip->frequency(), c.rate) << c.what;
    // Must stop the test on a mismatch, as the loop below indexes the decoded data by the expected
    // count.
    ASSERT_EQ(load.clip->data().size(), c.samples.size()) << c.what;
    for (size_t i = 0; i < c.samples.size(); ++i)
      EXPECT_NEAR(load.clip->data()[i], c.samples[i], 1e-6f) << c.what << " #" << i;
  }
}

TEST(WavLoader, RejectsBrokenFilesWithTheReason) {
  const Bytes fmt16 = Fmt(1, 1, 22050, 16);
  Bytes otherGuid = Extensible(1, 1, 22050, 16);
  otherGuid.back() ^= 0xFF;  // a sub-format that is not PCM
  // Near twins in this table differ in one point. Six format bytes declared as 16 are truncated,
  // while 14 bytes declared honestly are a format chunk that is too small. A block size of 2
  // contradicts 2 channels * 16 bits / 8 = 4, while three 16-bit samples make 6 bytes, one and a
  // half such frames.
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "too short"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
       "not a WAV file"},
      {"big-endian RIFX", Riff({{"fmt ", fmt16}, {"data", Mono16({1})}}, "RIFX"), "not a WAV"},
      {"data cut short", Riff({{"fmt ", fmt16}, {"data", Mono16({1, 2}), 100}}), "truncated"},
      {"size beyond any file", Riff({{"fmt ", fmt16}, {"data", Mono16({1}), 0xFFFFFFFF}}),
       "truncated"},
      {"fmt cut short", Riff({{"fmt ", Bytes(fmt16.begin(), fmt16.begin() + 6), 16}}), "truncated"},
      {"no fmt", Riff({{"data", Mono16({1})}}), "before the fmt chunk"},
      {"no fmt, no data", Riff({{"junk", {1, 2}}}), "no fmt chunk"},
      {"no data", Riff({{"fmt ", fmt16}}), "no data chunk"},
      {"empty data", Riff({{"fmt ", fmt16}, {"data", {}}}), "no samples"},
      {"short fmt", Riff({{"fmt ", Bytes(fmt16.begin(), fmt16.begin() + 14)}}), "16 are needed"},
      {"ADPCM", Riff({{"fmt ", Fmt(2, 1, 22050, 4)}, {"data", {1, 2}}}), "not PCM or float"},
      {"unknown extensible", Riff({{"fmt ", otherGuid}, {"data", Mono16({1})}}),
       "unknown sample format"},
      {"six channels", Riff({{"fmt ", Fmt(1, 6, 22050, 16)}, {"data", Bytes(12)}}),
       "only mono and stereo"},
      {"no rate", Riff({{"fmt ", Fmt(1, 1, 0, 16)}, {"data", Mono16({1})}}), "out of range"},
      {"12-bit", Riff({{"fmt ", Fmt(1, 1, 22050, 12)}, {"data", Mono16({1})}}), "not supported"},
      {"16-bit float", Riff({{"fmt ", Fmt(3, 1, 22050, 16)}, {"data", Mono16({1})}}),
       "not supported"},
      {"wrong block size", Riff({{"fmt ", Fmt(1, 2, 22050, 16, 2)}, {"data", Mono16({1, 2})}}),
       "block size"},
      {"half a frame", Riff({{"fmt ", Fmt(1, 2, 22050, 16)}, {"data", Mono16({1, 2, 3})}}),
       "inside a sample frame"},
      {"two fmt", Riff({{"fmt ", fmt16}, {"fmt ", fmt16}, {"data", Mono16({1})}}),
       "two fmt chunks"},
  };
  for (const Case& c : cases) {
    WavLoad load = DecodeWav("broken", c.file);
    EXPECT_FALSE(load.clip) << c.what;
    // The name given to DecodeWav has to appear in the message, so that a bad file can be found
    // from the log.
    EXPECT_NE(load.error.find("WAV 'broken': "), std::string::npos) << c.what << ": " << load.error;
    EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.what << ": " << load.error;
  }
}

// The good file is 56 bytes: 12 of header, 8 + 16 for the format chunk and 8 + 12 for the data.
// Cuts at 48 or 52 bytes leave whole sample frames and still fail, because the data chunk declares
// 12 bytes.
TEST(WavLoader, EveryTruncationOfAGoodFileFailsCleanly) {
  Bytes good = Riff({{"fmt ", Fmt(1, 2, 22050, 16)}, {"data", Mono16({1, 2, 3, 4, 5, 6})}});
  ASSERT_TRUE(DecodeWav("good", good).clip);
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    WavLoad load = DecodeWav("cut", cut);
    EXPECT_FALSE(load.clip) << n << " bytes";
    EXPECT_FALSE(load.error.empty()) << n << " bytes";
  }
}

TEST(WavLoader, FilesOnDiskAndTheirFolder) {
  mixtest::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "audio");
  WriteFile(dir.path() / "audio" / "click.wav",
            Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", Mono16({100, 200})}}));
  WriteFile(dir.path() / "audio" / "torn.wav", Bytes{'R', 'I', 'F', 'F', 0});
  WriteFile(dir.path() / "audio" / "notes.txt", Bytes{'x'});
  // Sparse: claims to be huge without costing the disk anything, and is refused unread.
  std::ofstream(dir.path() / "audio" / "huge.wav").close();
  std::filesystem::resize_file(dir.path() / "audio" / "huge.wav", kWavMaxFileBytes + 1);

  WavLoad missing = LoadWavClip(dir.path() / "none.wav");
  EXPECT_FALSE(missing.clip);
  EXPECT_NE(missing.error.find("none.wav': cannot read"), std::string::npos) << missing.error;
  WavLoad huge = LoadWavClip(dir.path() / "audio" / "huge.wav");
  EXPECT_NE(huge.error.find("too large"), std::string::npos) << huge.error;

  // Has to be in place before the folder is loaded, since it is the load that logs the errors
  // looked for below.
  LogCapture log;
  GameClips clips = LoadGameClips(dir.path());
  // Of the four files only click.wav becomes a clip, stored under its name without the extension.
  // notes.txt counts neither as a clip nor as an error.
  ASSERT_EQ(clips.clips.size(), 1u);
  ASSERT_TRUE(clips.Get("click"));
  EXPECT_EQ(clips.Get("click")->name(), "click");
  EXPECT_EQ(clips.Get("torn"), nullptr);
  ASSERT_EQ(clips.errors.size(), 2u);  // huge and torn, each named
  EXPECT_TRUE(log.Contains("torn.wav': too short"));
  EXPECT_TRUE(log.Contains("huge.wav"));

  // A folder that does not exist is reported as one error and an empty set, not as an exception.
  GameClips none = LoadGameClips(dir.path() / "nowhere");
  EXPECT_TRUE(none.clips.empty());
  ASSERT_EQ(none.errors.size(), 1u);
  EXPECT_NE(none.errors[0].find("audio folder"), std::string::npos);
}

TEST(WavWriter, SixteenBitRoundTripClampsAndSilencesNaN) {
  mixtest::ScratchDir dir;
  std::vector<float> in = {-1, -0.5f, 0, 0.5f, 1, 2, -3, std::nanf("")};
  std::string error;
  ASSERT_TRUE(WriteWav16(dir.path() / "t.wav", in, 2, 22050, &error)) << error;
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "t.wav"), kWavHeaderBytes + in.size() * 2);
  // No partial file may be left beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.wav.part"));
  WavLoad back = LoadWavClip(dir.path() / "t.wav");
  ASSERT_TRUE(back.clip) << back.error;
  EXPECT_EQ(back.clip->channels(), 2);
  EXPECT_EQ(back.clip->frequency(), 22050);
  // 2 and -3 are clamped to full scale and NaN becomes silence. The allowance is about one 16-bit
  // step: 1 can come back as no more than 32767 / 32768.
  std::vector<float> expected = {-1, -0.5f, 0, 0.5f, 1, 1, -1, 0};
  for (size_t i = 0; i < in.size(); ++i)
    EXPECT_NEAR(back.clip->data()[i], expected[i], 1.0f / 32767) << i;

  EXPECT_FALSE(WriteWav16(dir.path() / "no" / "such" / "dir.wav", in, 2, 22050, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  // Three samples cannot be divided into two-channel frames, so the write is refused.
  EXPECT_FALSE(WriteWav16(dir.path() / "odd.wav", std::vector<float>(3), 2, 22050, &error));
}

// The sounds committed under assets/audio: all there, all readable, small, and the loops wrap
// without a jump bigger than any step inside them.
TEST(GameSounds, AreAllPresentAndTheLoopsWrapCleanly) {
  GameClips clips = LoadGameClips(STUNTLINE_SOURCE_ASSETS);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(clips.errors.empty()) << clips.errors.front();
  const std::set<std::string> loops = {"engine", "brake", "garage_music", "level_music"};
  for (const char* name :
       {"click",        "popup_open",   "popup_close", "reward",  "coin_collect", "coin_tick",
        "star",         "checkpoint",   "countdown",   "impact",  "fail",         "finish",
        "wow",          "car_unlock",   "error",       "spinner", "engine",       "brake",
        "engine_start", "garage_music", "level_music"}) {
    AudioClipPtr clip = clips.Get(name);
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip->channels(), 1) << name;
    EXPECT_EQ(clip->frequency(), 22050) << name;
    EXPECT_LE(clip->length(), 5.0f) << name;
    if (!loops.count(name)) continue;
    const std::vector<float>& d = clip->data();
    // Looping puts the first sample right after the last, so that step is held to the largest step
    // between neighbours inside the clip. A bigger one would be heard as a click at each wrap.
    float steepest = 0;
    for (size_t i = 1; i < d.size(); ++i) steepest = std::max(steepest, std::abs(d[i] - d[i - 1]));
    EXPECT_LE(std::abs(d.front() - d.back()), steepest) << name;
  }
}
