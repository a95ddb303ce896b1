#pragma once
#include "arranger/EngineSettings.h"
#include "arranger/Overrides.h"
#include "content/Chords.h"
#include "content/DemoCompiler.h"
#include "content/Patterns.h"
#include "content/Rhythms.h"
#include "content/Tones.h"
#include "effects/Chorus.h"
#include "effects/Ensemble.h"
#include "effects/Limiter.h"
#include "effects/Reverb.h"
#include "effects/SoloEcho.h"
#include "effects/Speaker.h"
#include "sound/DrumPlayer.h"
#include "sound/KitSynthesis.h"
#include "sound/ToneSynth.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace VX
{
// Sections of the running accompaniment (the `section` member).
enum TransportSection : int
{
    Intro = 0,
    Main = 1,
    FillIn = 2,
    BreakBar = 3,
    Ending = 4
};

// States of the chord looper (the `looperState` member).
enum LooperState : int
{
    Idle = 0,
    Armed = 1,
    Recording = 2,
    Playing = 3,
    Stopped = 4
};

// The arranger: holds every piece of playing state and renders the whole instrument.
// Everything except prepare runs on the audio thread; the processor writes the key state directly.
class Engine
{
public:
    // One chord-looper event, saved with the song.
    struct LoopEvent
    {
        int bar = 0;
        int step = 0;
        int kind = 0; // 0 chord, 1 variation, 2 fill, 3 break
        int arg = 0;  // the variation for kind 1
        Chord chord;
    };

    // A strummed chord note waiting for its moment; delay -1 marks a free slot.
    struct StrumNote
    {
        int delay = -1;
        int note = 0;
        int length = 0;
        float velocity = 0.0f;
    };

    static constexpr int kMaxLoopEvents = 4096;
    static constexpr int kStrumSlots = 8;

    // Output rates the engine plays at; after a preparation at any other rate, or at one that is not a
    // number, it renders silence until a preparation at a usable rate. The range reaches well past what
    // audio devices offer at both ends, and inside it every formula stays sane (filter corners below
    // Nyquist, delay lines of a sensible size).
    static constexpr double kLowestRate = 1000.0;
    static constexpr double kHighestRate = 768000.0;
    // The largest span rendered in one piece; a host's longer blocks are rendered in spans of this length.
    static constexpr int kLargestBlock = 65536;

    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- Settings and content selection ---------------------------------------------------------
    void setSettings(const EngineSettings& s);
    void applyKit();
    void applyTones();
    float drumTune(int instrument) const;
    Voicing chordVoicing() const;
    const ToneDef& toneFor(Part part) const;

    int clampedRhythm() const noexcept;               // currentRhythm clamped to the table
    const Rhythm& rhythmNow() const;                  // the factory rhythm being played
    int stepsPerBar() const;
    const RhythmEdit* rhythmEdit() const;             // the user's edit of the current rhythm, or null
    int selectionKey(Part part) const;                // tone key of the bass or chord part
    int lineKey(Part part) const;                     // line key of the bass or chord part
    const NotePattern& patternInUse(Part part) const; // bank pattern or the rhythm's own
    const std::string& lineFor(Part part, int variation) const;
    const DrumSection& drumSectionFor(int which) const; // edited or factory section 0..5
    int fillFor(int variation) const;                 // 4 FILL A or 5 FILL B
    double tempoNow() const noexcept;                 // the tempo the engine plays at, at least 20

    // --- Transport, sections and commands -------------------------------------------------------
    void start();
    void stopNow();
    void startFill(int targetVariation);
    void action(int code, int arg);
    double stepBeats(int step) const;
    double stepSamples(int step) const; // duration of a step in samples

    // --- Chord recognition, voicing and bass notes ----------------------------------------------
    void recogniseChord();
    void chordChanged();
    void buildVoicing(Voicing v);
    int bassNoteFor(char symbol) const;

    // --- Block rendering ------------------------------------------------------------------------
    void process(float* left, float* right, int n);

    // --- Solo voice and harmony -----------------------------------------------------------------
    void soloKeyOn(int note, float velocity);
    void releaseNote(int note);    // lets go of one melody or harmony use of a solo-synth note
    void releaseSoloKey(int note); // the key's own note and its harmony notes
    void harmonyFor(int note, int out[2]) const;

    // --- Preparation ----------------------------------------------------------------------------
    void prepare(double newSampleRate, int newBlockSize);
    static bool usableRate(double rate) noexcept; // within kLowestRate..kHighestRate, so not NaN

    // --- Chord looper ---------------------------------------------------------------------------
    void loopRecord(int kind, int arg);
    void looperButton(int code);
    void looperRecordChord();
    void looperOnStart();
    void looperOnStop();
    void looperBarLine();
    void looperPlayStep();
    void lockLoop() noexcept;
    void unlockLoop() noexcept;

    // --- Demo playback --------------------------------------------------------------------------
    void demoCommand(int arg);
    void demoStart(int index);
    void demoEnd();
    void demoReleaseNote();
    void demoPlayStep();
    void demoSongStopped();
    void demoCountdownDone();
    void applyDemoSettings();

    // Output and sizes (prepare). sampleRate is always a usable rate; playable is false until a
    // preparation at a usable rate has run, and process renders silence while it is.
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool playable = false;

    // Settings in force, after the demo overrides, and the edits played from
    EngineSettings settings;
    const Overrides* appliedOverrides = nullptr;

    // Voices: drum kits, drum player and the three tone synthesisers
    std::vector<KitRom> kitRoms;
    DrumPlayer drums;
    ToneSynth bassSynth { 2 };
    ToneSynth chordSynth { 12 };
    ToneSynth soloSynth { 16 };

    // Effect stages and their fixed settings
    Chorus chordChorus;
    Chorus soloChorus;
    Ensemble chordEnsemble;
    Ensemble soloEnsemble;
    SoloEcho soloEcho;
    Reverb reverb;
    Speaker speaker;
    Limiter limiter;
    FxSettings chorusSettings;
    int lookahead = 72;

    // Part buses (one segment at a time) and the reverb send
    std::vector<float> drumsL, drumsR, bassL, bassR, chordsL, chordsR, soloL, soloR;
    std::vector<float> sendL, sendR;

    // Rhythm and tone selection
    int currentRhythm = -1;
    int pendingRhythm = -1;
    int cachedTone[3] = { -1, -1, -1 }; // bass, chords, solo

    // Transport
    bool running = false;
    bool introArmed = false;
    bool syncArmed = false;
    bool startPending = false;
    int section = Main;
    int variation = 0;
    int pendingVariation = 0;
    int bar = 0;
    int step = 0;
    bool fillPending = false;
    bool breakPending = false;
    bool endingRequested = false;
    bool crashPending = false;
    double samplesToStep = 0.0;
    std::uint32_t drumRandom = 0x1234567u;

    // Chord keys, the current chord, its voicing and the tied accompaniment notes
    bool chordKeys[128] = {};
    std::vector<int> heldNotes;
    int detectCountdown = -1;
    Chord chord;
    int lastBassNote = -1;
    int voicingNotes[6] = {};
    int voicingCount = 0;
    float voicingCentre = 62.0f;
    int bassHold = 0;
    int chordHold = 0;
    char bassSymbol = 0;
    StrumNote strumNotes[kStrumSlots];

    // Solo keys, pedal, note reference counts and harmony
    bool soloKeys[128] = {};
    bool sustainedKeys[128] = {};
    bool pedal = false;
    std::uint8_t noteRefs[128] = {};
    int harmonyNotes[128][2] = {};
    float soloVelocity[128] = {};

    // Chord looper (loopLock guards the events, the loop fields and recording changes of state).
    // The song state reads and writes the loop on the message thread, so the fields that the audio
    // thread also reads outside the lock are atomic.
    LoopEvent loopEvents[kMaxLoopEvents];
    std::atomic<bool> loopLock { false };
    std::atomic<int> loopCount { 0 };
    std::atomic<int> loopBars { 16 };
    std::atomic<int> loopBar { 0 };
    std::atomic<int> loopPlayIndex { 0 };
    int loopStartVariation = 0;
    bool loopArrangement = true;
    bool loopApplying = false;
    std::atomic<int> looperState { Idle };

    // Demo playback
    std::vector<DemoTimeline> demos;
    int demoIndex = -1;
    int demoPass = 0;
    int demoStep = 0;
    int demoNote = -1;
    int demoNextCountdown = -1;
    std::uint64_t demoCursor = 0;
    Chord savedChord;
    int savedVariation = 0;
    EngineSettings userSettings;
    const Overrides* overrides = nullptr;

private:
    // What the output chain reads besides the buses: the bus effects the chord and solo tones ask for, the
    // echo and the mix. A segment plays through one setup, so it ends where a step or a demo changes it.
    struct OutputSetup
    {
        int chordEffect = 0; // 0 none, 1 chorus, 2 ensemble
        int soloEffect = 0;
        EchoParams echo;
        float drums = 0.0f, bass = 0.0f, chords = 0.0f, solo = 0.0f, reverb = 0.0f, volume = 0.0f;
        bool speaker = false;

        bool operator==(const OutputSetup& o) const noexcept;
    };

    OutputSetup outputSetup() const noexcept;
    int renderSegment(float* left, float* right, int length);
    void renderChunk(int offset, int length);
    void outputChain(float* left, float* right, int length, const OutputSetup& setup);
    void playStep();
    void playDrums();
    void playLines();
    void playBassSymbol(char symbol, const std::string& line, int pos);
    void playChordSymbol(char symbol, const std::string& line, int pos);
    int noteLength(const std::string& line, int pos, bool bassPart, bool& tied) const;
    void advanceStep();
    void barLine();
    void releaseAccompaniment();
    void moveHarmony(int key);
    void beginLoopRecording();
    void storeLoopEvent(int kind, int arg);
};
} // namespace VX
