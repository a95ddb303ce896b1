#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::ParameterID id(const char* name) { return juce::ParameterID { name, 1 }; }

using Float = juce::AudioParameterFloat;
using Int = juce::AudioParameterInt;
using Bool = juce::AudioParameterBool;
using Choice = juce::AudioParameterChoice;

// Nearest integer with halves away from zero, taken from the raw float. (juce::roundToInt rounds
// halves to even, which would read a host's 2.5 as 2.)
int nearest(float raw) { return static_cast<int>(std::lround(raw)); }

int nearestClamped(float raw, int lo, int hi) { return std::clamp(nearest(raw), lo, hi); }

bool flag(float raw) { return raw > 0.5f; }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VexolinProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The identifiers are stored in every saved song: never rename them.
    layout.add(std::make_unique<Int>   (id("rhythm"),       "Rhythm",                     0, 15, 0));
    layout.add(std::make_unique<Int>   (id("bassPattern"),  "Bass pattern",               0, 7, 0));
    layout.add(std::make_unique<Int>   (id("chordPattern"), "Chord pattern",              0, 7, 0));
    layout.add(std::make_unique<Int>   (id("soloTone"),     "Solo tone",                  0, 15, 0));
    layout.add(std::make_unique<Choice>(id("chordMode"),    "Chord mode",                 juce::StringArray { "Off", "Easy", "Fingered", "Fingered on bass" }, 2));
    layout.add(std::make_unique<Int>   (id("split"),        "Split",                      36, 84, 60));
    layout.add(std::make_unique<Bool>  (id("memory"),       "Memory",                     true));
    layout.add(std::make_unique<Choice>(id("autoFill"),     "Auto fill",                  juce::StringArray { "Off", "4 bars", "8 bars", "16 bars" }, 0));
    layout.add(std::make_unique<Choice>(id("loopLength"),   "Looper length",              juce::StringArray { "8 bars", "16 bars", "32 bars", "64 bars" }, 1));
    layout.add(std::make_unique<Bool>  (id("loopArr"),      "Looper records variations",  true));
    layout.add(std::make_unique<Float> (id("tempo"),        "Tempo",                      juce::NormalisableRange<float> { 40.0f, 240.0f, 1.0f, 1.0f }, 112.0f));
    layout.add(std::make_unique<Float> (id("drums"),        "Drums",                      0.0f, 1.0f, 0.75f));
    layout.add(std::make_unique<Float> (id("bass"),         "Bass",                       0.0f, 1.0f, 0.75f));
    layout.add(std::make_unique<Float> (id("chords"),       "Chords",                     0.0f, 1.0f, 0.75f));
    layout.add(std::make_unique<Float> (id("solo"),         "Solo",                       0.0f, 1.0f, 0.75f));
    layout.add(std::make_unique<Float> (id("volume"),       "Volume",                     0.0f, 1.0f, 0.8f));
    layout.add(std::make_unique<Float> (id("reverb"),       "Reverb",                     0.0f, 1.0f, 0.3f));
    layout.add(std::make_unique<Bool>  (id("speaker"),      "Speaker",                    true));
    layout.add(std::make_unique<Bool>  (id("echo"),         "Solo echo",                  false));
    layout.add(std::make_unique<Bool>  (id("echoSync"),     "Echo sync",                  true));
    // Skew 0.5 gives short echoes most of the knob's travel: the middle is 280 ms.
    layout.add(std::make_unique<Float> (id("echoTime"),     "Echo time",                  juce::NormalisableRange<float> { 40.0f, 1000.0f, 1.0f, 0.5f }, 375.0f));
    layout.add(std::make_unique<Choice>(id("echoDiv"),      "Echo division",              juce::StringArray { "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/4.", "1/2" }, 3));
    layout.add(std::make_unique<Float> (id("echoRepeats"),  "Echo repeats",               0.0f, 0.9f, 0.35f));
    layout.add(std::make_unique<Float> (id("echoLevel"),    "Echo level",                 0.0f, 1.0f, 0.35f));
    layout.add(std::make_unique<Choice>(id("harmony"),      "Solo harmony",               juce::StringArray { "Off", "2 notes", "3 notes" }, 0));
    return layout;
}

VX::EngineSettings VexolinProcessor::readSettings() const
{
    // Choice indices become bars and beats here; the engine never sees the choice lists.
    static constexpr int fills[4]     = { 0, 4, 8, 16 };
    static constexpr int lengths[4]   = { 8, 16, 32, 64 };
    static constexpr float beats[7]   = { 0.25f, 1.0f / 3.0f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f };

    // StringRef lookups neither allocate nor lock, so the audio thread may call this.
    // Automation reaches the raw values unchecked. A NaN or an infinity reads as the parameter's default;
    // a number an int cannot hold reads as the nearer end of the parameter's range, so that rounding
    // stays defined. Other whole numbers are read unclamped: the engine limits them itself.
    const auto raw = [this](const char* name) {
        const auto& p = *parameters.getParameter(name);
        const float v = parameters.getRawParameterValue(name)->load();
        if (!std::isfinite(v))
            return p.convertFrom0to1(p.getDefaultValue());
        const auto& range = p.getNormalisableRange();
        return std::fabs(v) < 1.0e9f ? v : std::clamp(v, range.start, range.end);
    };
    // Levels and times go into the feedback of the echo, the reverb and the speaker filters, where one
    // huge number (squared to an infinity) would stay for good: they are kept to what the control offers.
    const auto level = [this, &raw](const char* name) {
        const auto& range = parameters.getParameter(name)->getNormalisableRange();
        return std::clamp(raw(name), range.start, range.end);
    };

    VX::EngineSettings s;
    s.rhythm       = nearest(raw("rhythm"));
    s.bassPattern  = nearest(raw("bassPattern"));
    s.chordPattern = nearest(raw("chordPattern"));
    s.soloTone     = nearest(raw("soloTone"));
    s.chordMode    = nearest(raw("chordMode"));
    s.split        = nearest(raw("split"));
    s.memory       = flag(raw("memory"));
    s.autoFillBars = fills[nearestClamped(raw("autoFill"), 0, 3)];
    s.loopBars     = lengths[nearestClamped(raw("loopLength"), 0, 3)];
    s.loopArr      = flag(raw("loopArr"));
    s.tempo        = static_cast<double>(level("tempo"));
    s.drums        = level("drums");
    s.bass         = level("bass");
    s.chords       = level("chords");
    s.solo         = level("solo");
    s.volume       = level("volume");
    s.reverb       = level("reverb");
    s.speaker      = flag(raw("speaker"));
    s.echo         = flag(raw("echo"));
    s.echoSync     = flag(raw("echoSync"));
    s.echoTime     = level("echoTime");
    s.echoBeats    = beats[nearestClamped(raw("echoDiv"), 0, 6)];
    s.echoRepeats  = level("echoRepeats");
    s.echoLevel    = level("echoLevel");
    s.harmony      = nearestClamped(raw("harmony"), 0, 2);
    return s;
}
