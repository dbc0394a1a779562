// `stuntline --headless --audio-out FILE`: the runner's own capture of a returning player's start.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "app/cli.h"
#include "game/player_model.h"
#include "game/utility.h"
#include "platform/audio/wav.h"
#include "platform/nrbf/base64.h"
#include "support/scratch_files.h"

namespace {

using testfiles::ScratchDir;

// The start heard through the command line, with the record's switches as given.
AudioClipPtr HeardStart(const std::filesystem::path& dir, bool sound, bool music) {
  PlayerModel seed;
  seed.chooseLang = true;  // a returning player: the garage music comes without a question
  seed.chooseAge = true;
  seed.sound = sound;
  seed.music = music;
  const auto record = dir / "record.txt";
  std::ofstream(record) << nrbf::Base64Encode(Utility::ToByteArray(seed));
  const std::string data = (dir / "data").string();
  std::ostringstream out, err;
  if (RunCommandLine({"save", "import", record.string(), "--data-dir", data}, out, err) != 0) {
    ADD_FAILURE() << err.str();
    return nullptr;
  }
  const auto wav = dir / "run.wav";
  if (RunCommandLine({"--headless", "--offline", "--seconds", "8", "--data-dir", data,
                      "--audio-out", wav.string()},
                     out, err) != 0) {
    ADD_FAILURE() << err.str();
    return nullptr;
  }
  WavLoad load = LoadWavClip(wav);
  EXPECT_TRUE(load.clip) << load.error;
  return load.clip;
}

float Peak(const AudioClip& clip, double from) {
  float most = 0;
  const size_t first = static_cast<size_t>(from * clip.frequency()) * 2;
  for (size_t i = first; i < clip.data().size(); ++i)
    most = std::max(most, std::abs(clip.data()[i]));
  return most;
}

TEST(AudioOutCapture, TheSwitchesDecideWhatTheFileHolds) {
  struct Case {
    bool sound, music, heard;
  };
  for (const Case& c : {Case{false, false, false}, Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << "sound " << c.sound << ", music " << c.music);
    ScratchDir dir;
    AudioClipPtr clip = HeardStart(dir.path(), c.sound, c.music);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_NEAR(clip->length(), 8, 0.01);
    if (c.heard)
      EXPECT_GT(Peak(*clip, 5), 0.05f);  // the garage music
    else
      EXPECT_EQ(Peak(*clip, 0), 0.0f);  // not one sample, from the first frame on
  }
}

}  // namespace
