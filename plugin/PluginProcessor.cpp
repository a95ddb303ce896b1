#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <algorithm>
#include <climits>

namespace
{
// How many of a block's key messages the keyboard state is shown in order, the last message per key
// of any further ones, the keys the engine let go of since the last block, and room for the on-screen
// events it adds after them (each stored with its position and length: 9 bytes). Everything still plays;
// the keyboard only sees fewer steps.
constexpr int kShownEvents = 2048;
constexpr int kLateEvents = 128;
constexpr int kLetGoEvents = 128;
constexpr int kScreenEvents = 512;
constexpr int kKeyboardEventBytes = (kShownEvents + kLateEvents + kLetGoEvents + kScreenEvents) * 9;
// The copies are filed before any position the keyboard state gives its own events (-1 and up).
constexpr int kBeforeTheBlock = INT_MIN;
// The engine has one set of keys for every channel, and so has the picture: the host's key messages
// reach the keyboard state on one channel, whichever they came on. It is not the on-screen keyboard's
// channel (1): the player's own keys there are switched only by the player, so letting go of one always
// sends its release, whatever the host did to the same key meanwhile.
constexpr juce::uint8 kHostChannel = 15;
constexpr juce::uint8 kReleased = 0x80;

// A message that moves keys, as the keyboard state is shown it: note-on and note-off, and both
// controllers that release every key (the keyboard state knows only all-notes-off). Everything else
// stays out, realtime bytes and system exclusive above all: the keyboard state turns every event into
// a juce::MidiMessage, and a long one would allocate its data.
bool keyMessage(const juce::uint8* data, int size, juce::uint8 (&shown)[3]) noexcept
{
    if (size < 3)
        return false;
    const int kind = data[0] & 0xf0;
    const auto first = static_cast<juce::uint8>(data[1] & 0x7f);
    const auto second = static_cast<juce::uint8>(data[2] & 0x7f);
    if (kind == 0x80 || kind == 0x90)
    {
        shown[0] = static_cast<juce::uint8>(kind | kHostChannel);
        shown[1] = first;
        shown[2] = second;
        return true;
    }
    if (kind == 0xb0 && (first == 120 || first == 123))
    {
        shown[0] = 0xb0 | kHostChannel;
        shown[1] = 123;
        shown[2] = 0;
        return true;
    }
    return false;
}

// Visits the host's events and the on-screen ones in time order, the host's first at equal times,
// without a write to the host's buffer. The buffer may hold a system exclusive message whose size
// the framework's own insertion and search cannot step over (65,530 bytes and up: their 16-bit
// total size wraps); its iterator counts sizes in size_t and walks any buffer the framework built.
template <typename Visit>
void inTimeOrder(const juce::MidiBuffer& host, juce::MidiBufferIterator screen, juce::MidiBufferIterator screenEnd,
                 Visit&& visit) noexcept
{
    auto next = host.cbegin();
    const auto hostEnd = host.cend();
    while (next != hostEnd || screen != screenEnd)
    {
        const bool fromScreen = next == hostEnd || (screen != screenEnd && (*screen).samplePosition < (*next).samplePosition);
        const auto event = fromScreen ? *screen++ : *next++;
        visit(event);
    }
}
} // namespace

VexolinProcessor::VexolinProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, juce::Identifier("Vexolin"), createLayout())
{
}

VexolinProcessor::~VexolinProcessor() = default;

const juce::String VexolinProcessor::getName() const { return "Vexolin"; }
void VexolinProcessor::releaseResources() {}
double VexolinProcessor::getTailLengthSeconds() const { return 2.0; }
bool VexolinProcessor::acceptsMidi() const { return true; }
bool VexolinProcessor::producesMidi() const { return false; }
bool VexolinProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* VexolinProcessor::createEditor() { return new VexolinEditor(*this); }
bool VexolinProcessor::hasEditor() const { return true; }
int VexolinProcessor::getNumPrograms() { return 1; }
int VexolinProcessor::getCurrentProgram() { return 0; }
void VexolinProcessor::setCurrentProgram(int) {}
// Hosts list the one program by name, and the VST3 contract wants every listed program named.
const juce::String VexolinProcessor::getProgramName(int) { return "Default"; }
void VexolinProcessor::changeProgramName(int, const juce::String&) {}

bool VexolinProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.outputBuses.size() > 0 && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void VexolinProcessor::pushAction(VX::Action action, int value) noexcept
{
    actionQueue.push(action, value);
}

// The song state (getStateInformation, setStateInformation) lives in ProcessorState.cpp and the edit
// operations in ProcessorEdits.cpp.

// --- Preparation -------------------------------------------------------------------------------------

void VexolinProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    audioBusy.store(true);
    // The newest snapshot goes in before the settings: applying settings may load kit and tones
    // through the engine's snapshot pointer. Every tone reloads from a new one, the solo tone too: an
    // edited solo tone must be heard after preparation.
    const bool fresh = takeNewestSnapshot();
    if (fresh || engine.appliedOverrides != engine.overrides)
    {
        engine.appliedOverrides = engine.overrides;
        std::fill(std::begin(engine.cachedTone), std::end(engine.cachedTone), -2);
    }
    acknowledgedGeneration.store(takenGeneration, std::memory_order_release);
    engine.setSettings(readSettings());
    engine.prepare(sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples(engine.lookahead);
    keyboardState.reset();
    hostKeysShown.fill(false);
    keyboardEvents.ensureSize(kKeyboardEventBytes);
    audioBusy.store(false, std::memory_order_release);
}

// --- The audio block ---------------------------------------------------------------------------------

void VexolinProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Sequentially consistent, like the publisher's stores and its look at this flag: a publication
    // that finds no block running can rely on the next block to load its snapshot or a newer one.
    audioBusy.store(true);
    const int n = buffer.getNumSamples();

    VX::EngineSettings s = readSettings();
    // The standalone program has no host transport; its play head would only report a stopped one.
    if (wrapperType != wrapperType_Standalone)
        if (auto* playHead = getPlayHead())
            if (const auto position = playHead->getPosition())
                if (position->getIsPlaying())
                    if (const auto bpm = position->getBpm())
                        s.tempo = *bpm;

    handOverSnapshot();
    engine.setSettings(s);

    actionQueue.drain([this](VX::Action a, int value) { engine.action(a, value); });

    followKeyboard(midi, n);

    renderWithEvents(buffer, midi, n);

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, n);

    publishStatus();
    audioBusy.store(false, std::memory_order_release);
}

// Takes the newest publication when there is one this thread has not taken yet. Without one the
// snapshot taken before is still alive: a taken snapshot is released only once a newer one is
// published, and that one waits here until it is taken.
bool VexolinProcessor::takeNewestSnapshot() noexcept
{
    // Sequentially consistent, like the publisher's exchange and its look at the busy flag.
    const Snapshot* newest = pendingSnapshot.exchange(nullptr);
    if (newest == nullptr)
        return false;
    engine.overrides = &newest->edits;
    takenGeneration = newest->generation;
    return true;
}

void VexolinProcessor::handOverSnapshot() noexcept
{
    const bool fresh = takeNewestSnapshot();
    // Demos play factory content only.
    const VX::Overrides* toApply = engine.demoIndex < 0 ? engine.overrides : nullptr;
    if (fresh || toApply != engine.appliedOverrides)
    {
        engine.appliedOverrides = toApply;
        std::fill(std::begin(engine.cachedTone), std::end(engine.cachedTone), -2);
        engine.applyKit();
        engine.applyTones();
    }
    // From here on this thread reads no snapshot older than the one it took.
    acknowledgedGeneration.store(takenGeneration, std::memory_order_release);
}

// The keyboard state follows the block's key messages and hands back the keys played on screen
// since the last block, which then play among the host's events (renderWithEvents).
void VexolinProcessor::followKeyboard(const juce::MidiBuffer& midi, int n) noexcept
{
    keyboardEvents.clear();
    // A host key that the engine has let go of for another reason (the player's release of the same key
    // on screen, a change of chord mode) is drawn up from this block on.
    for (int note = 0; note < 128; ++note)
    {
        if (!hostKeysShown[std::size_t(note)] || engine.chordKeys[note] || engine.soloKeys[note])
            continue;
        hostKeysShown[std::size_t(note)] = false;
        const juce::uint8 release[3] = { 0x80 | kHostChannel, static_cast<juce::uint8>(note), 0 };
        keyboardEvents.addEvent(release, 3, kBeforeTheBlock);
    }

    int shown = 0;
    // Past the number shown in order, a key's last message decides how it is drawn at the end of
    // the block (0 none, 1..127 pressed at that velocity, kReleased): a release is never lost,
    // however many messages come before it.
    juce::uint8 lateKeys[128] {};
    bool anyLateKey = false;
    juce::uint8 key[3];
    for (const auto event : midi)
    {
        if (!keyMessage(event.data, event.numBytes, key))
            continue;
        const bool allOff = (key[0] & 0xf0) == 0xb0;
        const bool pressed = (key[0] & 0xf0) == 0x90 && key[2] > 0;
        if (allOff)
            hostKeysShown.fill(false);
        else
            hostKeysShown[key[1]] = pressed;
        if (shown < kShownEvents)
        {
            ++shown;
            keyboardEvents.addEvent(key, 3, kBeforeTheBlock);
            continue;
        }
        anyLateKey = true;
        if (allOff)
            std::fill(std::begin(lateKeys), std::end(lateKeys), kReleased);
        else
            lateKeys[key[1]] = pressed ? key[2] : kReleased;
    }
    for (int note = 0; anyLateKey && note < 128; ++note)
    {
        const juce::uint8 last = lateKeys[note];
        if (last == 0)
            continue;
        const bool pressed = last != kReleased;
        const juce::uint8 message[3] = { static_cast<juce::uint8>((pressed ? 0x90 : 0x80) | kHostChannel),
                                         static_cast<juce::uint8>(note), pressed ? last : juce::uint8 { 0 } };
        keyboardEvents.addEvent(message, 3, kBeforeTheBlock);
    }
    keyboardState.processNextMidiBuffer(keyboardEvents, 0, n, true);
}

void VexolinProcessor::renderWithEvents(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int n) noexcept
{
    const auto screen = keyboardEvents.findNextSamplePosition(kBeforeTheBlock + 1);
    const auto screenEnd = keyboardEvents.cend();
    if (buffer.getNumChannels() < 2)
    {
        // Only a stereo output is ever accepted; keep the keys right even so.
        buffer.clear();
        inTimeOrder(midi, screen, screenEnd, [this](const juce::MidiMessageMetadata& event) { handleMessage(event.data, event.numBytes); });
        return;
    }

    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    int done = 0;
    // Each event takes effect at its own sample: render up to it, then apply it. Events at the same
    // position cause no empty render call; one stamped past the end acts after the whole block.
    inTimeOrder(midi, screen, screenEnd, [&](const juce::MidiMessageMetadata& event) {
        const int pos = std::clamp(event.samplePosition, 0, n);
        if (pos > done)
        {
            engine.process(left + done, right + done, pos - done);
            done = pos;
        }
        handleMessage(event.data, event.numBytes);
    });
    if (done < n)
        engine.process(left + done, right + done, n - done);
}

// --- Key logic ---------------------------------------------------------------------------------------

// Raw bytes rather than juce::MidiMessage: building a message object from a long event allocates.
// The channel is never looked at: every channel plays the same instrument.
void VexolinProcessor::handleMessage(const juce::uint8* data, int size) noexcept
{
    if (size < 3)
        return;
    const int kind = data[0] & 0xf0;
    const int first = data[1] & 0x7f;
    const int second = data[2] & 0x7f;

    if (kind == 0x90 && second > 0)
        noteOn(first, static_cast<float>(second) / 127.0f);
    else if (kind == 0x80 || kind == 0x90)
        noteOff(first);
    else if (kind == 0xb0)
    {
        if (first == 64)
            sustainPedal(second);
        else if (first == 120 || first == 123)
            allNotesOff();
    }
}

void VexolinProcessor::noteOn(int note, float velocity) noexcept
{
    if (splitLearn.exchange(false))
        learnedSplit.exchange(note);

    const bool chordZone = engine.settings.chordMode != VX::Off && note < engine.settings.split
                           && static_cast<int>(engine.looperState) != VX::Playing;
    if (chordZone)
    {
        if (engine.demoIndex >= 0)
            engine.demoEnd();
        engine.chordKeys[note] = true;
        // Keys pressed within 30 ms of each other form one chord: each restarts the wait.
        engine.detectCountdown = std::max(1, static_cast<int>(engine.sampleRate * 0.03));
        if (engine.syncArmed && !engine.running)
        {
            engine.syncArmed = false;
            engine.startPending = true;
        }
        return;
    }

    // A key struck again while it still sounds (held or sustained) ends its old note and harmony first.
    if (engine.soloKeys[note] || engine.sustainedKeys[note])
        engine.releaseSoloKey(note);
    engine.soloKeys[note] = true;
    engine.sustainedKeys[note] = false;
    engine.soloKeyOn(note, velocity);
}

void VexolinProcessor::noteOff(int note) noexcept
{
    // Both zones are checked: a key held while the split moved must still let go.
    if (engine.chordKeys[note])
    {
        engine.chordKeys[note] = false;
        const bool anyHeld = std::any_of(std::begin(engine.chordKeys), std::end(engine.chordKeys), [](bool k) { return k; });
        if (!engine.settings.memory && !anyHeld)
        {
            engine.chord = VX::Chord {};
            engine.chordChanged();
        }
    }
    if (engine.soloKeys[note])
    {
        engine.soloKeys[note] = false;
        if (engine.pedal)
            engine.sustainedKeys[note] = true;
        else
            engine.releaseSoloKey(note);
    }
}

void VexolinProcessor::sustainPedal(int value) noexcept
{
    if (value >= 64)
    {
        engine.pedal = true;
        return;
    }
    engine.pedal = false;
    for (int note = 0; note < 128; ++note)
    {
        if (engine.sustainedKeys[note])
        {
            engine.sustainedKeys[note] = false;
            engine.releaseSoloKey(note);
        }
    }
}

void VexolinProcessor::allNotesOff() noexcept
{
    engine.demoEnd();
    std::fill(std::begin(engine.chordKeys), std::end(engine.chordKeys), false);
    std::fill(std::begin(engine.soloKeys), std::end(engine.soloKeys), false);
    std::fill(std::begin(engine.sustainedKeys), std::end(engine.sustainedKeys), false);
    engine.pedal = false;
    std::fill(std::begin(engine.noteRefs), std::end(engine.noteRefs), std::uint8_t { 0 });
    for (auto& pair : engine.harmonyNotes)
        pair[0] = pair[1] = -1;
    for (auto& voice : engine.soloSynth.voices)
    {
        if (voice.active)
        {
            voice.stage = VX::ToneSynth::kRelease;
            voice.held = false;
            voice.holdSamples = -1;
        }
    }
    // Drums and the effect tails ring out: only the tonal parts and the transport stop.
    engine.stopNow();
}

// --- Status ------------------------------------------------------------------------------------------

void VexolinProcessor::publishStatus() noexcept
{
    const VX::Engine& e = engine;
    const bool demo = e.demoIndex >= 0;

    uiRunning = e.running;
    uiIntroArmed = e.introArmed;
    uiSyncArmed = e.syncArmed || e.startPending;
    uiFillPending = e.fillPending;
    uiEndingRequested = e.endingRequested;
    uiSection = e.section;
    uiVariation = e.variation;
    uiPendingVariation = (e.section == VX::FillIn || e.fillPending) ? e.pendingVariation : -1;
    uiBar = e.bar;
    uiBeat = e.step / 4;
    uiStep = e.step;
    const int looperState = static_cast<int>(e.looperState);
    uiLooperState = looperState;
    uiLooperBar = std::max(0, static_cast<int>(e.loopBar));
    // Before a recording the display shows the length the next one will have.
    uiLoopBars = looperState < VX::Recording ? e.settings.loopBars : static_cast<int>(e.loopBars);
    uiChordRoot = e.chord.root;
    uiChordType = e.chord.type;
    uiChordBass = e.chord.bass;
    uiDemoRhythm = demo ? e.settings.rhythm : 0;
    uiDemoTone = demo ? e.settings.soloTone : 0;
    uiDemoHarmony = demo ? e.settings.harmony : 0;
    uiDemoTempo = demo ? e.settings.tempo : 0.0;
    // Last, so that a reader who sees a demo index also sees that demo's values.
    uiDemo = e.demoIndex;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexolinProcessor();
}
