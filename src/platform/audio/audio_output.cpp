/*
 * Pulls mixed sound in step with the engine's unscaled clock and can capture it to a WAV file.
 * Each frame AudioPump publishes the audio state to the mixer, then advances its output, which
 * turns elapsed time into a frame count and pulls that many in chunks. The WAV output writes a
 * header with zero length when opened, appends samples as they are pulled, and needs Close to put
 * the real length in.
 */
#include "platform/audio/audio_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/audio/wav.h"

// ==== AudioOutput ================================================================================

void AudioOutput::Advance(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return;
  elapsed_ += seconds;
  // From the running total rather than frame by frame, so rounding never accumulates: after
  // any number of frames the output holds round(total time x rate) frames.
  int64_t target = std::llround(elapsed_ * mixer_.sampleRate());
  // At 1000 Hz, ten steps of 0.0166 s reach 166 frames, where rounding each step to 17 would give
  // 170.
  while (pulled_ < target) {
    // A long step is split up because the WAV output's buffers hold only kPullChunk frames.
    int n = static_cast<int>(std::min<int64_t>(target - pulled_, kPullChunk));
    Pull(n);
    pulled_ += n;
  }
}

// ==== WavFileOutput ==============================================================================

std::unique_ptr<WavFileOutput> WavFileOutput::Open(Mixer& mixer, const std::filesystem::path& path,
                                                   std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = "cannot create '" + path.string() + "': " + std::strerror(errno);
    return nullptr;
  }
  uint8_t header[kWavHeaderBytes];
  FillWav16Header(header, 2, mixer.sampleRate(), 0);
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
    if (error) *error = "cannot write '" + path.string() + "': " + std::strerror(errno);
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<WavFileOutput>(new WavFileOutput(mixer, path, file));
}

// Sized for the largest pull: two floats per stereo frame for mixing, four bytes per frame for
// writing. Pull relies on this and does not check.
WavFileOutput::WavFileOutput(Mixer& mixer, std::filesystem::path path, std::FILE* file)
    : AudioOutput(mixer),
      path_(std::move(path)),
      file_(file),
      mixBuffer_(2 * kPullChunk),
      pcmBuffer_(4 * kPullChunk) {}

WavFileOutput::~WavFileOutput() {
  Close();
}

// Only the first failure is logged. Call it right after the failing call, while errno still
// belongs to that call.
void WavFileOutput::Failed(const char* what) {
  if (!failed_)
    spdlog::error("Audio capture '{}': {} ({})", path_.string(), what, std::strerror(errno));
  failed_ = true;
}

void WavFileOutput::Pull(int frames) {
  mixer().Mix(mixBuffer_.data(), frames);  // mixed even when not written, so time goes on
  if (!file_ || failed_ || full_) return;
  const uint64_t bytes = 4 * static_cast<uint64_t>(frames);
  // The 32-bit RIFF size counts the data plus 36 header bytes, so the data must stay below that
  // limit. The whole chunk is dropped, and a full file is not a failure: Close can still return
  // true.
  if (dataBytes_ + bytes > UINT32_MAX - 36) {
    spdlog::warn("Audio capture '{}': a WAV file holds at most 4 GiB; later sound is not written",
                 path_.string());
    full_ = true;
    return;
  }
  // WAV samples are stored low byte first, whatever the processor's own order: 0x1234 is written
  // as 34 12.
  for (int i = 0; i < 2 * frames; ++i) {
    auto v = static_cast<uint16_t>(ToPcm16(mixBuffer_[static_cast<size_t>(i)]));
    pcmBuffer_[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    pcmBuffer_[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(v >> 8);
  }
  if (std::fwrite(pcmBuffer_.data(), 1, bytes, file_) != bytes) {
    Failed("write failed");
    return;
  }
  dataBytes_ += bytes;
}

bool WavFileOutput::Close() {
  // Makes a second call harmless, as both the owner and the destructor may close. It repeats the
  // first call's outcome.
  if (!file_) return !failed_;
  uint8_t header[kWavHeaderBytes];
  FillWav16Header(header, 2, mixer().sampleRate(), static_cast<uint32_t>(dataBytes_));
  // Goes back over the header from Open, now that the length is known. The flush makes buffered
  // write errors show up here.
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, sizeof header, file_) != sizeof header || std::fflush(file_) != 0)
    Failed("cannot finish the header");
  if (std::fclose(file_) != 0) Failed("cannot close");
  file_ = nullptr;
  if (!failed_)
    spdlog::info("Audio capture '{}': {:.2f} s written", path_.string(),
                 static_cast<double>(dataBytes_ / 4) / mixer().sampleRate());
  return !failed_;
}

// ==== AudioPump ==================================================================================

AudioPump::~AudioPump() {
  Close();
}

void AudioPump::SetOutput(std::unique_ptr<AudioOutput> output) {
  // Finishes the old output before it is replaced; its result is not passed on.
  if (output_) output_->Close();
  output_ = std::move(output);
}

bool AudioPump::Close() {
  return output_ ? output_->Close() : true;
}

void AudioPump::Draw(Engine& engine) {
  // Publishing comes first, so what the output pulls next can reflect this frame's audio state.
  mixer_.Publish(Audio(engine), engine.time().unscaledTimeAsDouble);
  if (output_) output_->Advance(engine.time().unscaledDeltaTime);
}

AudioPump& AttachAudio(Engine& engine, int sampleRate) {
  // An existing pump is returned as it is, and sampleRate is then ignored.
  if (auto* pump = engine.GetSystem<AudioPump>()) return *pump;
  return engine.AddSystem<AudioPump>(sampleRate);
}
