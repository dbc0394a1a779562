// soundgen: synthesises every sound of the game into OUTDIR/*.wav (mono, 16-bit, 22.05 kHz).
//
//   soundgen assets/audio
//
// The output is the same on every run (fixed noise seed), so regenerating changes nothing
// unless this file changed. Loops (engine, brake, the two tunes) are built to wrap without a
// seam: whole cycles for tones, circular filtering for noise, note tails folded back onto the
// start for music.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/wav.h"

namespace {
// Samples per second. Buffer lengths, phase steps and filter coefficients all derive from it.
constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

using Buffer = std::vector<float>;

// One float per sample, rounded to the nearest: 0.4 s gives 8820 samples.
Buffer Silence(double seconds) {
  return Buffer(static_cast<size_t>(std::lround(seconds * kRate)), 0.0f);
}

// Equal temperament around note 69 = 440 Hz; 12 steps double the frequency, so note 81 gives 880
// Hz.
double Midi(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Deterministic white noise in [-1, 1].
struct Noise {
  // Must not be 0: the shifts and exclusive-ors would then return 0 for ever.
  uint32_t state = 0x9E3779B9u;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 maps the 32-bit state onto 0 to 2, and the subtraction centres it on zero.
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};
// One generator serves all sounds, so its state runs on from one to the next. Adding, removing or
// reordering a sound that draws noise changes the noise of those made after it.
Noise gNoise;

// Band-limited edges for saw and square, so high notes do not alias into whistles.
double PolyBlep(double t, double dt) {
  // `t` is the phase from 0 to 1 and `dt` the step per sample, so this covers the first sample
  // after the jump. The correction runs from -1 at the jump to 0 one step later; a saw at phase 0
  // becomes -1 + 1 = 0, the middle of its jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  // The last sample before the jump, where the correction rises from 0 to 1.
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// Times are in seconds and levels are fractions of the note's amplitude.
struct Envelope {
  double attack = 0.005;
  double decay = 0.05;
  double sustain = 0.8;  // level held until the note's length runs out
  double release = 0.05;
  // With the defaults and a length of 0.2 s, the level is 0.5 at 0.0025 s, 0.9 at 0.03 s, 0.8 from
  // 0.055 s on, and 0.4 at 0.225 s, halfway through the release. An attack or decay of 0 skips its
  // branch, so neither divides by zero.
  double Level(double t, double length) const {
    if (t < attack) return t / attack;
    double held = t < attack + decay ? 1 - (1 - sustain) * (t - attack) / decay : sustain;
    if (t < length) return held;
    // The release starts from the level actually reached, so a note cut short during its decay
    // does not jump to the sustain level. Click's noise, 0.004 s long with 0.002 s attack and
    // 0.004 s decay, is at 0.5 when its release begins.
    double heldAtEnd =
        length < attack + decay
            ? (length < attack ? length / attack : 1 - (1 - sustain) * (length - attack) / decay)
            : sustain;
    return release > 0 ? std::max(0.0, heldAtEnd * (1 - (t - length) / release)) : 0;
  }
};

// Callers fill this with designated initialisers, which must follow the order of declaration, so
// moving a field breaks them. The release adds to the length: a note sounds for length +
// env.release.
struct Note {
  double start = 0;   // seconds
  double length = 0;  // seconds before the release
  double freq = 440;
  double freqEnd = 0;  // glide target over the length (0: no glide)
  Wave wave = Wave::Sine;
  float amp = 0.5f;
  Envelope env;
  double lowpass = 0;   // Hz, 0 for none
  double highpass = 0;  // Hz, 0 for none
  double vibratoHz = 0;
  double vibratoDepth = 0;  // fraction of the frequency
};

// One-pole filter coefficient for a cutoff.
double Coefficient(double hz) {
  // Share of the distance to the input that a low-pass covers in one sample, between 0 and 1. At
  // 700 Hz it is about 0.18; a higher cutoff comes closer to 1 and follows faster.
  return 1 - std::exp(-kTwoPi * hz / kRate);
}

// Adds a note; with wrap, whatever runs past the end comes back in at the start (loops).
void Render(Buffer& b, const Note& n, bool wrap = false) {
  // The note is mixed into what the buffer already holds. With wrap the buffer must not be empty,
  // because its size is the divisor of the index.
  const size_t size = b.size();
  const double total = n.length + n.env.release;
  const auto first = static_cast<size_t>(std::lround(n.start * kRate));
  const auto count = static_cast<size_t>(std::lround(total * kRate));
  double phase = 0, low = 0, highIn = 0, highOut = 0;
  // A coefficient of 1 makes the low-pass copy its input, so notes without a cutoff need no
  // separate branch.
  const double lp = n.lowpass > 0 ? Coefficient(n.lowpass) : 1;
  const double hp = n.highpass > 0 ? std::exp(-kTwoPi * n.highpass / kRate) : 0;
  for (size_t i = 0; i < count; ++i) {
    size_t at = first + i;
    if (at >= size) {
      // Without wrap the rest of the note is cut off, so a buffer has to be long enough for its
      // last release or for the note to have died away.
      if (!wrap) break;
      at %= size;
    }
    double t = static_cast<double>(i) / kRate;
    double f = n.freq;
    // The glide is exponential and so sounds even: from 400 to 1600 Hz it passes 800 Hz at half
    // the length. The minimum holds the target frequency during the release.
    if (n.freqEnd > 0) f = n.freq * std::pow(n.freqEnd / n.freq, std::min(1.0, t / n.length));
    if (n.vibratoHz > 0) f *= 1 + n.vibratoDepth * std::sin(kTwoPi * n.vibratoHz * t);
    // The part of a cycle covered by one sample, and also the width over which PolyBlep rounds an
    // edge.
    double dt = f / kRate;
    double v = 0;
    switch (n.wave) {
      case Wave::Sine:
        v = std::sin(kTwoPi * phase);
        break;
      case Wave::Triangle:
        // Goes from -1 at phase 0 to 1 at phase 0.5 and back.
        v = 1 - 4 * std::abs(phase - 0.5);
        break;
      case Wave::Square:
        // A square has two jumps per cycle, up at phase 0 and down at 0.5. The second correction
        // therefore uses a phase shifted by half a cycle and the opposite sign.
        v = (phase < 0.5 ? 1 : -1) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 0.5, 1), dt);
        break;
      case Wave::Saw:
        v = 2 * phase - 1 - PolyBlep(phase, dt);
        break;
      case Wave::Noise:
        v = gNoise.Next();
        break;
    }
    // The phase is summed step by step, so a glide or vibrato changes the speed without a jump in
    // the wave. Dropping the whole part keeps it in the 0 to 1 range that the wave formulas
    // expect.
    phase += dt;
    phase -= std::floor(phase);
    low += lp * (v - low);
    v = low;
    if (n.highpass > 0) {
      // The high-pass passes on changes of its input and lets a constant level fade, which is why
      // it remembers the previous input and output.
      highOut = hp * (highOut + v - highIn);
      highIn = v;
      v = highOut;
    }
    // Overlapping notes add up and may exceed 1 here; the level is brought down later by
    // Normalize.
    b[at] += static_cast<float>(v * n.amp * n.env.Level(t, n.length));
  }
}

// Scales the whole buffer so that its loudest sample reaches `peak`, quiet or loud. A silent
// buffer stays as it is, which avoids a division by zero.
void Normalize(Buffer& b, float peak) {
  float most = 0;
  for (float s : b) most = std::max(most, std::abs(s));
  if (most > 0)
    for (float& s : b) s *= peak / most;
}

// Noise shaped by a low-pass then a high-pass, filtered round the buffer twice so that the
// filter state at the end matches the start and the loop has no click.
Buffer LoopNoise(size_t size, double lowHz, double highHz) {
  // The unfiltered noise is kept apart from the output because both passes must read the same
  // input.
  Buffer white(size);
  for (float& s : white) s = gNoise.Next();
  Buffer out(size);
  double lp = Coefficient(lowHz), hp = std::exp(-kTwoPi * highHz / kRate);
  double low = 0, highIn = 0, highOut = 0;
  // The second pass begins with the state left by the end of the first and overwrites its output,
  // so the start-up of the filters does not reach the result.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < size; ++i) {
      low += lp * (white[i] - low);
      highOut = hp * (highOut + low - highIn);
      highIn = low;
      out[i] = static_cast<float>(highOut);
    }
  // A peak of 1 gives callers a known level to weigh the noise against their tones.
  Normalize(out, 1);
  return out;
}

// With a sustain of 0 the sound dies away during the decay, however long the note is; the release
// matters when the note ends earlier than that.
Envelope Pluck(double decay, double release = 0.02) {
  return {0.002, decay, 0, release};
}

// ==== effects ====================================================================================

Buffer Click() {
  // The tone's release would run to 0.045 s, past the buffer, but its level is already 0 after
  // 0.022 s, so the cut is not heard.
  Buffer b = Silence(0.03);
  Render(b, {.length = 0.025, .freq = 1900, .freqEnd = 1200, .amp = 0.8f, .env = Pluck(0.02)});
  Render(b, {.length = 0.004, .wave = Wave::Noise, .amp = 0.3f, .env = Pluck(0.004, 0.002)});
  return b;
}

// `seconds` covers glide and release and must exceed 0.06. For 0.18 the glide takes 0.12 s, the
// release ends at 0.18 s and 0.03 s of silence follow. A quieter sine an octave higher follows the
// same glide.
Buffer Sweep(double seconds, double from, double to) {
  Buffer b = Silence(seconds + 0.03);
  Envelope env{0.01, 0.04, 0.7, 0.06};
  Render(b, {.length = seconds - 0.06,
             .freq = from,
             .freqEnd = to,
             .wave = Wave::Triangle,
             .amp = 0.6f,
             .env = env});
  Render(b,
         {.length = seconds - 0.06, .freq = from * 2, .freqEnd = to * 2, .amp = 0.2f, .env = env});
  return b;
}

// `notes` must not be empty, since size() - 1 is unsigned and would wrap round. The length is the
// steps before the last note, that note and its tail: Reward's four notes take 0.24 + 0.35 + 0.2 =
// 0.79 s.
Buffer Arpeggio(const std::vector<int>& notes, double stepSeconds, double lastSeconds, Wave wave,
                double tailSeconds) {
  double total = stepSeconds * (notes.size() - 1) + lastSeconds + tailSeconds;
  Buffer b = Silence(total);
  for (size_t i = 0; i < notes.size(); ++i) {
    bool last = i + 1 == notes.size();
    // Earlier notes stop at 90 % of their step, which sets each one off from the next, though
    // their tails still overlap.
    double len = last ? lastSeconds : stepSeconds * 0.9;
    Render(b, {.start = stepSeconds * i,
               .length = len,
               .freq = Midi(notes[i]),
               .wave = wave,
               .amp = 0.35f,
               .env = {0.004, 0.08, 0.6, tailSeconds},
               .lowpass = 5000});
    // A softer sine one octave up brightens each note.
    Render(b, {.start = stepSeconds * i,
               .length = len,
               .freq = Midi(notes[i] + 12),
               .amp = 0.15f,
               .env = {0.004, 0.1, 0.3, tailSeconds}});
  }
  return b;
}

Buffer Reward() {
  Buffer b = Arpeggio({72, 76, 79, 84}, 0.08, 0.35, Wave::Square, 0.2);
  // The starts run from 0.3 to 0.55 s and the notes cycle through 96, 100 and 104, all within the
  // arpeggio's 0.79 s.
  for (int i = 0; i < 6; ++i)  // sparkle over the top
    Render(b, {.start = 0.3 + 0.05 * i,
               .length = 0.03,
               .freq = Midi(96 + (i % 3) * 4),
               .amp = 0.12f,
               .env = Pluck(0.06)});
  return b;
}

// Two notes, the second five semitones higher and longer. It ends at 0.06 + 0.12 + 0.1 = 0.28 s,
// just inside the buffer.
Buffer CoinCollect() {
  Buffer b = Silence(0.3);
  Render(b, {.length = 0.06,
             .freq = Midi(83),
             .wave = Wave::Square,
             .amp = 0.35f,
             .env = {0.002, 0.02, 0.8, 0.01},
             .lowpass = 6000});
  Render(b, {.start = 0.06,
             .length = 0.12,
             .freq = Midi(88),
             .wave = Wave::Square,
             .amp = 0.35f,
             .env = {0.002, 0.12, 0.3, 0.1},
             .lowpass = 6000});
  return b;
}

// Note and release take 0.038 s of the 0.04 s.
Buffer CoinTick() {
  Buffer b = Silence(0.04);
  Render(b, {.length = 0.03, .freq = 2600, .amp = 0.7f, .env = Pluck(0.025, 0.008)});
  return b;
}

// Starts lie 0.04 s apart while each note lasts 0.15 s, so the four pile up into a chord. The last
// release ends at 0.42 s.
Buffer Star() {
  Buffer b = Silence(0.45);
  int notes[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i)
    Render(b, {.start = 0.04 * i,
               .length = 0.15,
               .freq = Midi(notes[i]),
               .amp = 0.3f,
               .env = {0.002, 0.15, 0.2, 0.15},
               .vibratoHz = 9,
               .vibratoDepth = 0.01});
  return b;
}

// The second note is seven semitones above the first and is doubled an octave higher by a faint
// sine. Its release ends at 0.58 s, which the 0.6 s buffer has to hold.
Buffer Checkpoint() {
  Buffer b = Silence(0.6);
  Render(b, {.length = 0.12,
             .freq = Midi(79),
             .wave = Wave::Triangle,
             .amp = 0.5f,
             .env = {0.003, 0.1, 0.5, 0.08}});
  Render(b, {.start = 0.13,
             .length = 0.25,
             .freq = Midi(86),
             .wave = Wave::Triangle,
             .amp = 0.5f,
             .env = {0.003, 0.25, 0.3, 0.2}});
  Render(b, {.start = 0.13,
             .length = 0.25,
             .freq = Midi(98),
             .amp = 0.12f,
             .env = {0.003, 0.2, 0.1, 0.15}});
  return b;
}

// Three beeps a second apart, then the higher final one on "go".
Buffer Countdown() {
  // The last beep starts at 3 s and ends at 3.48 s with its release. The starts must keep whole
  // seconds if the beeps are to match a count of seconds.
  Buffer b = Silence(3.5);
  for (int i = 0; i < 3; ++i) {
    Render(b, {.start = 1.0 * i,
               .length = 0.15,
               .freq = 880,
               .amp = 0.6f,
               .env = {0.003, 0.03, 0.8, 0.03}});
    Render(b, {.start = 1.0 * i,
               .length = 0.15,
               .freq = 880,
               .wave = Wave::Square,
               .amp = 0.1f,
               .env = {0.003, 0.03, 0.8, 0.03},
               .lowpass = 3000});
  }
  // Twice the frequency of the beeps before it, one octave up.
  Render(b,
         {.start = 3.0, .length = 0.4, .freq = 1760, .amp = 0.6f, .env = {0.003, 0.05, 0.8, 0.08}});
  Render(b, {.start = 3.0,
             .length = 0.4,
             .freq = 1760,
             .wave = Wave::Square,
             .amp = 0.1f,
             .env = {0.003, 0.05, 0.8, 0.08},
             .lowpass = 4000});
  return b;
}

// Three layers start together: a tone falling from 110 to 38 Hz for the weight, dull noise for the
// body and a very short bright burst for the moment of contact.
Buffer Impact() {
  Buffer b = Silence(0.55);
  Render(b, {.length = 0.3, .freq = 110, .freqEnd = 38, .amp = 0.9f, .env = Pluck(0.3, 0.1)});
  Render(b, {.length = 0.25,
             .wave = Wave::Noise,
             .amp = 0.7f,
             .env = Pluck(0.25, 0.15),
             .lowpass = 1200});
  Render(b, {.length = 0.05,
             .wave = Wave::Noise,
             .amp = 0.4f,
             .env = Pluck(0.05, 0.02),
             .highpass = 2500});
  return b;
}

// Three notes step down by a semitone, then a fourth, starting at 3 * 0.22 = 0.66 s, sags by two
// more with vibrato. Its release ends at 1.23 s.
Buffer Fail() {
  Buffer b = Silence(1.25);
  int notes[] = {67, 66, 65};
  for (int i = 0; i < 3; ++i)
    Render(b, {.start = 0.22 * i,
               .length = 0.18,
               .freq = Midi(notes[i]),
               .wave = Wave::Saw,
               .amp = 0.4f,
               .env = {0.01, 0.05, 0.8, 0.04},
               .lowpass = 1400});
  Render(b, {.start = 0.66,
             .length = 0.45,
             .freq = Midi(64),
             .freqEnd = Midi(62),
             .wave = Wave::Saw,
             .amp = 0.4f,
             .env = {0.01, 0.1, 0.7, 0.12},
             .lowpass = 1200,
             .vibratoHz = 6,
             .vibratoDepth = 0.015});
  return b;
}

// The two added notes enter at 3 * 0.12 = 0.36 s together with the last arpeggio note and fill it
// out to a major chord. Their length and release match it, so all three end at 1.26 s; a change to
// the step or tail above must be repeated here.
Buffer Finish() {
  Buffer b = Arpeggio({72, 76, 79, 84}, 0.12, 0.6, Wave::Saw, 0.3);
  Render(b, {.start = 0.36,
             .length = 0.6,
             .freq = Midi(64),
             .wave = Wave::Square,
             .amp = 0.15f,
             .env = {0.01, 0.1, 0.7, 0.3},
             .lowpass = 2500});
  Render(b, {.start = 0.36,
             .length = 0.6,
             .freq = Midi(67),
             .wave = Wave::Square,
             .amp = 0.15f,
             .env = {0.01, 0.1, 0.7, 0.3},
             .lowpass = 2500});
  return b;
}

// A rising tone with noise under it. The noise has three times the attack, so it swells behind the
// tone.
Buffer Wow() {
  Buffer b = Silence(0.7);
  Render(b, {.length = 0.5,
             .freq = 300,
             .freqEnd = 1100,
             .wave = Wave::Triangle,
             .amp = 0.5f,
             .env = {0.05, 0.2, 0.7, 0.15},
             .vibratoHz = 7,
             .vibratoDepth = 0.02});
  Render(b, {.length = 0.5,
             .wave = Wave::Noise,
             .amp = 0.25f,
             .env = {0.15, 0.2, 0.5, 0.15},
             .lowpass = 3000,
             .highpass = 800});
  return b;
}

// The rising sweep ends its length at 0.25 s, exactly where the chord begins. Chord notes enter
// 0.03 s apart, and the last one fades out at 0.86 s.
Buffer CarUnlock() {
  Buffer b = Silence(0.9);
  Render(b, {.length = 0.25,
             .freq = 400,
             .freqEnd = 1600,
             .wave = Wave::Square,
             .amp = 0.2f,
             .env = {0.01, 0.1, 0.6, 0.05},
             .lowpass = 3000});
  int chord[] = {84, 88, 91};
  for (int i = 0; i < 3; ++i)
    Render(b, {.start = 0.25 + 0.03 * i,
               .length = 0.3,
               .freq = Midi(chord[i]),
               .amp = 0.3f,
               .env = {0.003, 0.3, 0.3, 0.25},
               .vibratoHz = 8,
               .vibratoDepth = 0.005});
  return b;
}

// Two equal low buzzes with 0.04 s between the end of one length and the next start.
Buffer Error() {
  Buffer b = Silence(0.32);
  for (int i = 0; i < 2; ++i)
    Render(b, {.start = 0.14 * i,
               .length = 0.1,
               .freq = 180,
               .wave = Wave::Square,
               .amp = 0.4f,
               .env = {0.003, 0.02, 0.9, 0.02},
               .lowpass = 1500});
  return b;
}

// The wheel's ratchet: clicks that slow down as it starts to turn freely.
Buffer Spinner() {
  // Each gap is 6 % longer than the one before: 0.035, 0.0371, 0.0393 s and so on. That gives 22
  // clicks, the last at about 1.4 s, and the buffer leaves room for it to ring out.
  Buffer b = Silence(1.6);
  double t = 0, gap = 0.035;
  while (t < 1.5) {
    Render(b, {.start = t,
               .length = 0.008,
               .freq = 1400,
               .wave = Wave::Triangle,
               .amp = 0.5f,
               .env = Pluck(0.01, 0.004)});
    Render(b, {.start = t,
               .length = 0.004,
               .wave = Wave::Noise,
               .amp = 0.25f,
               .env = Pluck(0.004, 0.002),
               .highpass = 3000});
    t += gap;
    gap *= 1.06;
  }
  return b;
}

// ==== car loops ==================================================================================

// Idle engine at 50 Hz; the game raises the pitch with rpm. 0.4 s holds whole cycles of both the
// tone (20) and the four-stroke throb at half its rate (10), so the loop is seamless.
Buffer EngineHum() {
  // Changing either number must keep seconds * f0 and seconds * f0 / 2 whole, or the loop will
  // click at its seam.
  const double f0 = 50, seconds = 0.4;
  Buffer b = Silence(seconds);
  Buffer rumble = LoopNoise(b.size(), 700, 60);
  // Offsets, in cycles, for the ten harmonics. Starting them all together would stack their peaks
  // into one sharp spike per cycle.
  const double phases[] = {0.0, 0.3, 0.7, 0.1, 0.5, 0.9, 0.2, 0.6, 0.4, 0.8};
  for (size_t i = 0; i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int k = 1; k <= 10; ++k)
      v += std::sin(kTwoPi * (k * f0 * t + phases[k - 1])) / std::pow(k, 1.1);
    // Swings between 0.5 and 1 at 25 Hz. The rumble is multiplied by it too, so tone and noise
    // pulse together.
    double throb = 0.75 + 0.25 * std::sin(kTwoPi * f0 / 2 * t);
    b[i] = static_cast<float>(v * throb + 0.35 * rumble[i] * throb);
  }
  Normalize(b, 0.8f);
  return b;
}

// Tyre screech: a wavering tone over hiss. 1100 Hz x 0.5 s and the 12 Hz waver are whole cycles.
Buffer Brake() {
  // Over 0.5 s the tone makes 550 cycles, the waver 6 and the 6 Hz flutter below 3. The waver
  // moves the pitch by 2.5 %, that is 27.5 Hz to either side of 1100.
  const double f0 = 1100, seconds = 0.5, waverHz = 12, depth = 0.025;
  Buffer b = Silence(seconds);
  Buffer hiss = LoopNoise(b.size(), 4500, 1500);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Phase in closed form, so the frequency waver cannot leave a fraction of a cycle behind.
    double phase = f0 * t - f0 * depth / (kTwoPi * waverHz) * std::cos(kTwoPi * waverHz * t);
    // The overtones are whole multiples of the same phase, so they close the loop wherever the
    // base tone does.
    double tone = std::sin(kTwoPi * phase) + 0.4 * std::sin(2 * kTwoPi * phase) +
                  0.15 * std::sin(3 * kTwoPi * phase);
    double flutter = 0.8 + 0.2 * std::sin(kTwoPi * 6 * t);
    b[i] = static_cast<float>((0.6 * tone + 0.5 * hiss[i]) * flutter);
  }
  Normalize(b, 0.8f);
  return b;
}

// Two stages: six starter strokes 0.07 s apart, each 8 Hz higher than the last, then the running
// engine at 6 * 0.07 = 0.42 s, where a seventh stroke would fall.
Buffer EngineStart() {
  Buffer b = Silence(1.3);
  for (int i = 0; i < 6; ++i)  // the starter motor turning over
    Render(b, {.start = 0.07 * i,
               .length = 0.04,
               .freq = 90.0 + 8.0 * i,
               .wave = Wave::Saw,
               .amp = 0.35f,
               .env = Pluck(0.05, 0.02),
               .lowpass = 900});
  // Shared by the harmonics and the noise below, so the engine rises and fades as one sound. Each
  // harmonic k glides from 72k to 50k Hz and thus arrives at the 50 Hz base of the idle loop.
  Envelope caught{0.05, 0.3, 0.6, 0.35};
  for (int k = 1; k <= 6; ++k)  // it catches, revs once and settles towards idle
    Render(b, {.start = 0.42,
               .length = 0.55,
               .freq = 45.0 * k * 1.6,
               .freqEnd = 50.0 * k,
               .amp = 0.5f / k,
               .env = caught,
               .vibratoHz = 25,
               .vibratoDepth = 0.03});
  Render(b, {.start = 0.42,
             .length = 0.55,
             .wave = Wave::Noise,
             .amp = 0.15f,
             .env = caught,
             .lowpass = 600});
  return b;
}

// ==== music ======================================================================================

struct Song {
  // Sets the tempo; all note times are derived from it.
  double bpm;
  // Sets the length of the loop. Each chord takes two beats, so four chords fill eight.
  int beats;
  std::vector<int> chords;  // root of each two-beat chord (MIDI)
  // Must have as many entries as `chords`, since both are read with the same index.
  std::vector<bool> minor;  // per chord
  std::vector<int> melody;  // one note per eighth, 0 for a rest
  int bassPerBeat;          // bass notes per beat
  Wave lead;
  bool busyDrums;
};

// Builds a tune from four layers mixed into one buffer: pad, bass, lead and drums. Each is
// rendered with wrap, so tails that pass the end sound on at the start and the tune repeats
// without a gap.
Buffer Music(const Song& s) {
  const double beat = 60.0 / s.bpm;
  // Eight beats at 120 bpm make 8 * 0.5 = 4 s; at 150 bpm they make 3.2 s.
  Buffer b = Silence(beat * s.beats);
  for (size_t c = 0; c < s.chords.size(); ++c) {
    int root = s.chords[c];
    double at = 2 * beat * c;
    // A soft pad of the chord under everything.
    int third = s.minor[c] ? 3 : 4;
    // Root, third and fifth, an octave above the given root: 60 in major gives 72, 76 and 79,
    // while 57 in minor gives 69, 72 and 76.
    for (int interval : {0, third, 7})
      Render(b,
             {.start = at,
              .length = 2 * beat - 0.05,
              .freq = Midi(root + 12 + interval),
              .wave = Wave::Triangle,
              .amp = 0.06f,
              .env = {0.08, 0.2, 0.7, 0.15}},
             true);
    // The bass line: root, octave and fifth.
    const int pattern[] = {0, 12, 7, 12};
    // Steps within one two-beat chord. Two notes per beat give 4 steps and play the pattern once;
    // four give 8 and play it twice.
    int steps = 2 * s.bassPerBeat;
    double step = 2 * beat / steps;
    for (int i = 0; i < steps; ++i)
      Render(b,
             {.start = at + step * i,
              .length = step * 0.7,
              .freq = Midi(root - 12 + pattern[i % 4]),
              .wave = Wave::Saw,
              .amp = 0.28f,
              .env = {0.004, 0.08, 0.5, 0.04},
              .lowpass = 700},
             true);
  }
  const double eighth = beat / 2;
  for (size_t i = 0; i < s.melody.size(); ++i) {
    // A rest has no note of its own; its time goes to the note before it, counted below. Rests at
    // the very start stay silent.
    if (s.melody[i] == 0) continue;
    size_t len = 1;  // a note holds through the rests after it
    while (i + len < s.melody.size() && s.melody[i + len] == 0) ++len;
    // Sounds for 85 % of its span, which leaves a small gap before the next note. A 76 followed by
    // one rest spans two eighths.
    Render(b,
           {.start = eighth * i,
            .length = eighth * len * 0.85,
            .freq = Midi(s.melody[i]),
            .wave = s.lead,
            .amp = 0.16f,
            .env = {0.005, 0.1, 0.6, 0.06},
            .lowpass = 3500,
            .vibratoHz = 5,
            .vibratoDepth = 0.004},
           true);
  }
  for (int i = 0; i < s.beats * 2; ++i) {  // drums, by eighth
    double at = eighth * i;
    bool onBeat = i % 2 == 0;
    int beatIndex = i / 2;
    // The bass drum falls on each beat in a busy tune and on every second beat otherwise.
    if (onBeat && (s.busyDrums || beatIndex % 2 == 0))
      Render(b,
             {.start = at,
              .length = 0.15,
              .freq = 130,
              .freqEnd = 42,
              .amp = 0.7f,
              .env = Pluck(0.16, 0.04)},
             true);
    // The snare answers on the beats between, counting from 0: beats 1, 3, 5 and 7. It is made of
    // filtered noise with a short 190 Hz tone for its body.
    if (onBeat && beatIndex % 2 == 1) {
      Render(b,
             {.start = at,
              .length = 0.12,
              .wave = Wave::Noise,
              .amp = 0.3f,
              .env = Pluck(0.12, 0.05),
              .lowpass = 5000,
              .highpass = 900},
             true);
      Render(b, {.start = at, .length = 0.06, .freq = 190, .amp = 0.2f, .env = Pluck(0.06)}, true);
    }
    // The hi-hat marks the off-beats, and in a busy tune the beats as well.
    if (!onBeat || s.busyDrums)
      Render(b,
             {.start = at,
              .length = 0.025,
              .wave = Wave::Noise,
              .amp = 0.12f,
              .env = Pluck(0.025, 0.01),
              .highpass = 6000},
             true);
  }
  // Has to come last, as the level is known only once all layers are mixed.
  Normalize(b, 0.85f);
  return b;
}

Buffer GarageMusic() {  // relaxed, 120 bpm: C Am F G
  return Music({.bpm = 120,
                .beats = 8,
                .chords = {60, 57, 53, 55},
                .minor = {false, true, false, false},
                .melody = {76, 0, 79, 84, 79, 0, 76, 0, 81, 0,  79, 76, 72, 0, 74, 0,
                           77, 0, 81, 84, 81, 0, 77, 0, 79, 83, 86, 0,  83, 0, 79, 0},
                .bassPerBeat = 2,
                .lead = Wave::Triangle,
                .busyDrums = false});
}

Buffer LevelMusic() {  // driving, 150 bpm: Am F C G
  return Music({.bpm = 150,
                .beats = 8,
                .chords = {57, 53, 60, 55},
                .minor = {true, false, false, false},
                .melody = {69, 72, 76, 72, 81, 0, 79, 76, 77, 0, 72, 77, 81, 0, 77, 72,
                           76, 79, 84, 79, 76, 0, 72, 76, 74, 0, 79, 83, 86, 0, 83, 79},
                .bassPerBeat = 4,
                .lead = Wave::Square,
                .busyDrums = true});
}

// The name becomes the file name without its ending, and main also uses it to decide which sounds
// to level.
struct Sound {
  const char* name;
  std::function<Buffer()> make;
};
}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 0 for success or --help, 2 for a wrong number of arguments, 1 when a folder or
  // file could not be written.
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: soundgen OUTDIR   (writes the game's sounds as OUTDIR/*.wav)\n");
    return argc == 2 ? 0 : 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  // With an error code this reports a failure instead of throwing. Missing parent folders are
  // created too, and a folder that already exists is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "soundgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  // Sounds are made in this order, and those with noise share one generator, so new noisy entries
  // belong at the end if the existing files are to stay unchanged.
  const Sound sounds[] = {
      {"click", Click},
      {"popup_open", [] { return Sweep(0.18, 420, 900); }},
      {"popup_close", [] { return Sweep(0.16, 800, 360); }},
      {"reward", Reward},
      {"coin_collect", CoinCollect},
      {"coin_tick", CoinTick},
      {"star", Star},
      {"checkpoint", Checkpoint},
      {"countdown", Countdown},
      {"impact", Impact},
      {"fail", Fail},
      {"finish", Finish},
      {"wow", Wow},
      {"car_unlock", CarUnlock},
      {"error", Error},
      {"spinner", Spinner},
      {"engine", EngineHum},
      {"brake", Brake},
      {"engine_start", EngineStart},
      {"garage_music", GarageMusic},
      {"level_music", LevelMusic},
  };
  int failures = 0;
  for (const Sound& s : sounds) {
    Buffer b = s.make();
    // Loops and tunes come from their builders already levelled, at 0.8 and 0.85, and must keep
    // that; the rest are raised or lowered to 0.9. The two loops are matched by their full name,
    // so "engine_start" is levelled here.
    if (std::string(s.name).find("music") == std::string::npos && s.name != std::string("engine") &&
        s.name != std::string("brake"))
      Normalize(b, 0.9f);
    std::string error;
    std::filesystem::path file = dir / (std::string(s.name) + ".wav");
    // A file that cannot be written is reported and counted, and the remaining sounds are still
    // made; the exit code then tells the caller.
    if (!WriteWav16(file, b, 1, kRate, &error)) {
      std::fprintf(stderr, "soundgen: %s\n", error.c_str());
      ++failures;
      continue;
    }
    std::printf("%-14s %5.2f s\n", s.name, static_cast<double>(b.size()) / kRate);
  }
  return failures == 0 ? 0 : 1;
}
