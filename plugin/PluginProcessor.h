#pragma once
#include "ActionQueue.h"

#include <arranger/Engine.h>
#include <arranger/EngineSettings.h>
#include <arranger/Overrides.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The instrument as a host or the standalone wrapper sees it: parameters, MIDI in, stereo out.
// It owns the whole run-time state: parameters, on-screen keyboard, the user's edits and their
// published snapshots, the engine, the command queue from the front panel and the status values
// going back to it.
class VexolinProcessor : public juce::AudioProcessor
{
public:
    VexolinProcessor();
    ~VexolinProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // --- juce::AudioProcessor ---------------------------------------------------------------------
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // --- Front panel --------------------------------------------------------------------------------
    // Message thread only. A push into a full queue (63 pending) is dropped.
    void pushAction(VX::Action action, int value) noexcept;

    // The parameters as the engine reads them. Safe on any thread: reads atomics only.
    VX::EngineSettings readSettings() const;

    // The engine, for tests and tools that need to look at or set its state directly. The audio
    // thread owns it while audio runs.
    VX::Engine& engineState() noexcept { return engine; }
    const VX::Engine& engineState() const noexcept { return engine; }

    // --- Status values, stored by the audio thread at the end of every block -------------------------
    std::atomic<bool> uiRunning { false };
    std::atomic<bool> uiIntroArmed { false };
    std::atomic<bool> uiSyncArmed { false };
    std::atomic<bool> uiFillPending { false };
    std::atomic<bool> uiEndingRequested { false };
    std::atomic<int> uiSection { 1 };
    std::atomic<int> uiVariation { 0 };
    std::atomic<int> uiPendingVariation { -1 };
    std::atomic<int> uiBar { 0 };
    std::atomic<int> uiBeat { 0 };
    std::atomic<int> uiStep { 0 };
    std::atomic<int> uiLooperState { 0 };
    std::atomic<int> uiLooperBar { 0 };
    std::atomic<int> uiLoopBars { 16 };
    std::atomic<int> uiChordRoot { -1 };
    std::atomic<int> uiChordType { 0 };
    std::atomic<int> uiChordBass { -1 };
    // Split learning: the editor sets splitLearn; the next note-on is handed back in learnedSplit.
    std::atomic<int> learnedSplit { -1 };
    std::atomic<int> uiDemo { -1 }; // stored last: it says whether the four demo values mean anything
    std::atomic<int> uiDemoRhythm { 0 };
    std::atomic<int> uiDemoTone { 0 };
    std::atomic<int> uiDemoHarmony { 0 };
    std::atomic<double> uiDemoTempo { 0.0 };
    std::atomic<bool> splitLearn { false };

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;

    // The message thread's working copy of the user's edits.
    VX::Overrides edits;

    // --- User edits --------------------------------------------------------------------------------
    // Message thread only. The current rhythm is the rhythm parameter; a part is 0 bass, 1 chords,
    // 2 solo, and out-of-range indices are clamped, never rejected. Getters fall back to factory content.

    // Hands an immutable copy of `edits` to the audio thread. Call after every change of `edits`.
    void publishEdits();
    // The same with the clock given (milliseconds): a replaced copy that the audio thread took lives
    // at least 1000 ms past it; one it never took is freed at once.
    void publishEditsAt(double nowMs);
    // The newest copy; the audio thread plays it from its next block on (null before the first
    // publication).
    std::shared_ptr<const VX::Overrides> publishedEdits() const;

    int stepsPerBar() const;                                  // 16 or 12, of the current rhythm
    VX::DrumSection drumSection(int which) const;             // section 0..5 as it plays
    void setDrumSection(int which, const VX::DrumSection& section); // stores, flags edited, publishes
    bool drumEdited(int which) const;
    int kit() const;                                          // the kit in use
    float drumTune(int instrument) const;                     // semitones, 0 without an edit
    bool tuneEdited() const;
    int selection(int part) const;                            // bank pattern 1..7, 100 + rhythm, or solo tone
    int lineKey(int part) const;                              // selection x 2, + 1 on a 12-step rhythm
    const VX::NotePattern& factoryPattern(int part) const;    // the bank pattern or the rhythm's own
    void setPartLine(int part, int line, const std::string& text); // stores, flags edited, publishes
    bool lineEdited(int part, int line) const;
    int voicing() const;                                      // the chord part's voicing in use
    VX::ToneDef tone(int part) const;                         // the tone in use

private:
    // Published edits. Each publication is numbered; the message thread owns every copy, the audio
    // thread only borrows one.
    struct Snapshot
    {
        VX::Overrides edits;
        std::uint64_t generation;
    };
    std::shared_ptr<const Snapshot> snapshot; // the newest
    std::uint64_t publications = 0;
    // The newest copy while the audio thread has not taken it yet, null once it has. Taking it is an
    // exchange, and so is replacing it: a copy that comes back from the slot at the next publication
    // was never taken, and nothing but the slot ever pointed to it.
    std::atomic<const Snapshot*> pendingSnapshot { nullptr };
    // The audio side of the release: the publication it has switched to, stored once it no longer
    // touches any older copy, and whether a block or a preparation is running. A block that stalls
    // keeps the copy it took alive however long it takes; between blocks nothing is held, since every
    // block and preparation starts by taking the newest copy when there is one it has not taken.
    std::atomic<std::uint64_t> acknowledgedGeneration { 0 };
    std::atomic<bool> audioBusy { false };
    std::uint64_t takenGeneration = 0; // audio thread (or prepare)

    struct RetiredSnapshot
    {
        double retiredAtMs;
        std::uint64_t replacedBy; // the publication that replaced it
        std::shared_ptr<const Snapshot> snapshot;
    };
    std::vector<RetiredSnapshot> retired; // copies the audio thread took, once replaced

    VX::Engine engine;
    ActionQueue actionQueue;
    // Audio thread: the block's key messages as the keyboard state is shown them, followed by the
    // on-screen events it adds. Sized in prepareToPlay.
    juce::MidiBuffer keyboardEvents;
    // Audio thread: the keys the host's messages have left drawn down in the keyboard state.
    std::array<bool, 128> hostKeysShown {};

    int currentRhythm() const;
    int roundedParameter(const char* id) const;

    bool takeNewestSnapshot() noexcept;
    void handOverSnapshot() noexcept;
    void followKeyboard(const juce::MidiBuffer& midi, int numSamples) noexcept;
    void renderWithEvents(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples) noexcept;
    void handleMessage(const juce::uint8* data, int size) noexcept;
    void noteOn(int note, float velocity) noexcept;
    void noteOff(int note) noexcept;
    void sustainPedal(int value) noexcept;
    void allNotesOff() noexcept;
    void publishStatus() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VexolinProcessor)
};
