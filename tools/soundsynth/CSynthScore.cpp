/*
 * Turns the text of a score into interleaved 16-bit samples in two stages: Parse fills a Parsed
 * with settings, voices and events, then Render adds the events into a float mix and converts it
 * at the end. Parsing stops at the first faulty line, and the caller's output is left untouched in
 * that case. The variant entry point alters the parsed score between the two stages, so both entry
 * points share one grammar and one mixer. A voice must be declared before the lines that name it,
 * whereas rate, tempo and length apply to the whole score wherever they stand.
 */
#include "tools/soundsynth/CSynthScore.h"

#include "tools/formats/CFmtDescriptionLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace Synth {
namespace {

enum class Timbre { kSine, kSquare, kSaw, kTriangle, kNoise };

struct Envelope {
  float attack = 0.005f, decay = 0.05f, sustain = 0.8f, release = 0.05f;
};

struct Voice {
  Timbre timbre = Timbre::kSine;
  float gain = 0.5f;
  float pan = 0.0f;
  Envelope envelope;
};

// Times stay in beats until Render converts them, while the pitches are already in Hz. A glideTo
// of 0 means no glide, and a hit leaves both pitches at 0.
struct Event {
  std::string voice;
  float start = 0.0f, beats = 0.0f, pitch = 0.0f, glideTo = 0.0f;
  bool noise = false;
};

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxSeconds = 600;

// A leading digit selects a plain frequency, and anything else must be a letter, at most one
// accidental and a single octave digit from 0 to 8.
bool ParsePitch(const std::string& text, float* hz) {
  if (text.empty()) return false;
  if ((text[0] >= '0' && text[0] <= '9')) {
    char* end = nullptr;
    *hz = std::strtof(text.c_str(), &end);
    // The end check refuses trailing characters, so "440x" fails instead of passing as 440.
    return *end == '\0' && *hz > 0.0f && *hz < 20000.0f;
  }
  static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  // Clearing this bit folds lower case to upper. A leading 'b' is therefore the note B, and "bb3"
  // is B flat 3, because an accidental is looked for only from the second character on.
  const char letter = char(text[0] & ~0x20);
  if (letter < 'A' || letter > 'G') return false;
  int semitone = kSteps[letter - 'A'];
  size_t at = 1;
  if (at < text.size() && (text[at] == '#' || text[at] == 'b')) semitone += text[at++] == '#' ? 1 : -1;
  if (at >= text.size() || text[at] < '0' || text[at] > '8' || at + 1 != text.size()) return false;
  const int octave = text[at] - '0';
  // MIDI numbering, where A4 is 12 * 5 + 9 = 69 and so gives exactly 440 Hz. Cb4 has semitone -1
  // and becomes 59, the same as B3.
  const int midi = 12 * (octave + 1) + semitone;
  *hz = 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f);
  return true;
}

bool ParseTimbre(const std::string& text, Timbre* timbre) {
  static const std::map<std::string, Timbre> kNames = {{"sine", Timbre::kSine},
                                                       {"square", Timbre::kSquare},
                                                       {"saw", Timbre::kSaw},
                                                       {"triangle", Timbre::kTriangle},
                                                       {"noise", Timbre::kNoise}};
  auto it = kNames.find(text);
  if (it == kNames.end()) return false;
  *timbre = it->second;
  return true;
}

float Wave(Timbre timbre, float phase, uint32_t* noise) {
  switch (timbre) {
    case Timbre::kSine:
      return std::sin(2.0f * kPi * phase);
    case Timbre::kSquare:
      return phase < 0.5f ? 0.6f : -0.6f;
    case Timbre::kSaw:
      return 0.7f * (2.0f * phase - 1.0f);
    case Timbre::kTriangle:
      return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
    case Timbre::kNoise:
    default:
      *noise = *noise * 1664525u + 1013904223u;
      // The upper 24 bits of the state, less half their range, give a value from -1 to just under
      // 1.
      return float(int32_t(*noise >> 8) - (1 << 23)) / float(1 << 23);
  }
}

// Both times are in seconds from the start of the note. With attack 0.005, decay 0.05 and sustain
// 0.8, the level at 0.03 is 1 - 0.2 * 0.025 / 0.05 = 0.9.
float EnvelopeAt(const Envelope& e, float t, float held) {
  float level;
  if (t < e.attack)
    level = t / std::max(e.attack, 1e-6f);
  else if (t < e.attack + e.decay)
    level = 1.0f - (1.0f - e.sustain) * (t - e.attack) / std::max(e.decay, 1e-6f);
  else
    level = e.sustain;
  // The release scales whatever level the earlier stages give at this moment, so a note shorter
  // than its attack fades from where it had got to. The floor avoids a division by zero when
  // release is 0.
  if (t > held) level *= std::max(0.0f, 1.0f - (t - held) / std::max(e.release, 1e-6f));
  return level;
}

// voiceOrder exists because the map sorts by name, while a variant needs the voice declared first.
// A length of 0 means that no length line was read.
struct Parsed {
  int rate = 44100, channels = 1;
  float tempo = 120.0f, length = 0.0f;
  std::map<std::string, Voice> voices;
  std::vector<std::string> voiceOrder;
  std::vector<Event> events;
};

bool Parse(const std::string& text, Parsed* p, std::string* error) {
  std::string failure;
  CFmtDescriptionLines lines(text, failure);
  auto fail = [&](const std::string& why) {
    lines.Fail(why);
    if (error) *error = failure;
    return false;
  };
  std::string word;
  std::istringstream words;
  while (lines.Next(word, words)) {
    if (word == "rate") {
      if (!(words >> p->rate) || p->rate < 8000 || p->rate > 96000) return fail("rate 8000..96000");
    } else if (word == "channels") {
      if (!(words >> p->channels) || (p->channels != 1 && p->channels != 2)) return fail("channels 1 or 2");
    } else if (word == "tempo") {
      if (!(words >> p->tempo) || !(p->tempo >= 10.0f && p->tempo <= 1000.0f)) return fail("tempo 10..1000");
    } else if (word == "length") {
      if (!(words >> p->length) || !(p->length > 0.0f)) return fail("length in beats");
    } else if (word == "voice") {
      std::string name, timbre;
      Voice voice;
      if (!(words >> name >> timbre >> voice.gain) || !ParseTimbre(timbre, &voice.timbre))
        return fail("voice NAME TIMBRE GAIN [PAN]");
      // A missing pan leaves the voice in the centre, and one out of range is pulled to the nearer
      // side, not refused.
      words >> voice.pan;
      voice.pan = std::clamp(voice.pan, -1.0f, 1.0f);
      // Declaring a name again replaces the voice, resetting its envelope to the defaults, but
      // keeps its first place in the order.
      if (!p->voices.count(name)) p->voiceOrder.push_back(name);
      p->voices[name] = voice;
    } else if (word == "envelope") {
      std::string name;
      Envelope e;
      if (!(words >> name >> e.attack >> e.decay >> e.sustain >> e.release) || !p->voices.count(name))
        return fail("envelope VOICE ATTACK DECAY SUSTAIN RELEASE of a known voice");
      p->voices[name].envelope = e;
    } else if (word == "note" || word == "hit") {
      Event event;
      event.noise = word == "hit";
      std::string pitch, glide;
      if (!(words >> event.voice >> event.start >> event.beats) || !p->voices.count(event.voice) ||
          event.start < 0.0f || !(event.beats > 0.0f))
        return fail(word + " of a known voice with start and beats");
      if (!event.noise) {
        if (!(words >> pitch) || !ParsePitch(pitch, &event.pitch)) return fail("note pitch");
        if (words >> glide && !ParsePitch(glide, &event.glideTo)) return fail("glide pitch");
      }
      p->events.push_back(event);
    } else {
      return fail("unknown word '" + word + "'");
    }
  }
  // Without a length line the score ends with its last note: notes ending at beats 4 and 6 give 6.
  // Release time is not added, so the final tail is cut.
  if (p->length <= 0.0f)
    for (const Event& e : p->events) p->length = std::max(p->length, e.start + e.beats);
  // This has to wait until all lines are read, since tempo and length may come in either order. At
  // tempo 10, 7000 beats would last 42000 seconds.
  if (p->length * 60.0f / p->tempo > float(kMaxSeconds)) return fail("longer than ten minutes");
  return true;
}

void Render(const Parsed& p, Rendered* out) {
  const float secondsPerBeat = 60.0f / p.tempo;
  const size_t frames = size_t(std::ceil(p.length * secondsPerBeat * float(p.rate)));
  std::vector<float> mix(frames * size_t(p.channels), 0.0f);
  // The fixed seed makes a score render the same each time. The state runs on from event to event,
  // so successive hits get different noise.
  uint32_t noise = 12345u;
  for (const Event& e : p.events) {
    const Voice& v = p.voices.at(e.voice);
    const float held = e.beats * secondsPerBeat;
    const size_t first = size_t(e.start * secondsPerBeat * float(p.rate));
    // The event sounds on through its release after its beats are over, and the loop stops early
    // where the mix ends.
    const size_t count = size_t((held + v.envelope.release) * float(p.rate));
    float phase = 0.0f;
    for (size_t i = 0; i < count && first + i < frames; ++i) {
      const float t = float(i) / float(p.rate);
      float hz = e.pitch;
      // The glide moves by equal ratios, so 220 to 880 Hz passes 440 at half time. The cap holds
      // the target pitch during the release.
      if (e.glideTo > 0.0f) hz = e.pitch * std::pow(e.glideTo / e.pitch, std::min(t / held, 1.0f));
      const float s =
          Wave(e.noise ? Timbre::kNoise : v.timbre, phase, &noise) * v.gain * EnvelopeAt(v.envelope, t, held);
      // Adding up the phase step by step keeps the wave continuous while the pitch glides, and the
      // wrap keeps it in the range Wave expects.
      phase += hz / float(p.rate);
      phase -= std::floor(phase);
      if (p.channels == 1) {
        mix[first + i] += s;
      } else {
        // Pan only lowers the far side: 0 leaves both at full level, and 0.5 gives left 0.5 and
        // right 1.
        mix[(first + i) * 2] += s * std::min(1.0f, 1.0f - v.pan);
        mix[(first + i) * 2 + 1] += s * std::min(1.0f, 1.0f + v.pan);
      }
    }
  }
  out->rate = p.rate;
  out->channels = p.channels;
  out->samples.resize(mix.size());
  // Overlapping events may sum past full scale, so the clamp must come before the conversion to 16
  // bits.
  for (size_t i = 0; i < mix.size(); ++i)
    out->samples[i] = int16_t(std::lrint(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

bool RenderScore(const std::string& text, Rendered* out, std::string* error) {
  Parsed parsed;
  if (!Parse(text, &parsed, error)) return false;
  Render(parsed, out);
  return true;
}

bool RenderScoreVariant(const std::string& text, const std::string& name, Rendered* out, std::string* error) {
  Parsed parsed;
  if (!Parse(text, &parsed, error)) return false;
  // A 32-bit FNV-1a hash, relying on unsigned wraparound. The same name gives the same variation
  // on every run.
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ uint8_t(c)) * 16777619u;
  // The factor runs from 0.85 to 1.15, with a remainder of 50 leaving the tempo as it was.
  parsed.tempo *= 0.85f + 0.3f * float(hash % 101u) / 100.0f;
  // A shift of -3 to 3 semitones; a remainder of 6 gives +3, a factor of about 1.19. Scaling
  // glideTo too keeps the interval of a glide, and 0 still means none.
  const float transpose = std::pow(2.0f, float(int((hash >> 8) % 7u) - 3) / 12.0f);
  for (Event& e : parsed.events) {
    e.pitch *= transpose;
    e.glideTo *= transpose;
  }
  if (!parsed.voiceOrder.empty()) {
    static const Timbre kTimbres[4] = {Timbre::kSine, Timbre::kSquare, Timbre::kSaw, Timbre::kTriangle};
    Voice& lead = parsed.voices[parsed.voiceOrder.front()];
    // A noise voice keeps its timbre, and a tonal one may draw the timbre it already had.
    if (lead.timbre != Timbre::kNoise) lead.timbre = kTimbres[(hash >> 16) % 4u];
  }
  Render(parsed, out);
  return true;
}

}  // namespace Synth
