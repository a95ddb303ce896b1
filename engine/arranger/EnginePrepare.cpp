#include "arranger/Engine.h"

#include <algorithm>

namespace VX
{
bool Engine::usableRate(double rate) noexcept
{
    return rate >= kLowestRate && rate <= kHighestRate;
}

void Engine::prepare(double newSampleRate, int newBlockSize)
{
    // A rate no device runs at (0, negative, NaN, infinite, absurd) would put NaN delays and absurd line
    // lengths into every stage. The engine is prepared as usual at the rate it had, so that everything
    // stays consistent and the latency a host was told stays put, and renders silence until it is
    // prepared at a usable rate. Silent too if anything below throws half-way.
    const bool usable = usableRate(newSampleRate);
    playable = false;
    if (usable)
        sampleRate = newSampleRate;
    blockSize = std::clamp(newBlockSize, 1, kLargestBlock);

    // The kits are synthesised at their own fixed rates, whatever the output rate: the first preparation
    // makes them and later ones keep them.
    if (kitRoms.size() != factoryKits().size())
        kitRoms = synthesiseKits(factoryKits());

    demos.clear();
    for (const DemoSong& song : demoSongs())
    {
        DemoTimeline timeline;
        std::string message;
        if (buildDemo(song, timeline, message))
            demos.push_back(std::move(timeline));
    }

    demoIndex = -1;
    demoNote = -1;
    demoNextCountdown = -1;

    drums.prepare(sampleRate);
    bassSynth.prepare(sampleRate);
    chordSynth.prepare(sampleRate);
    soloSynth.prepare(sampleRate);
    bassSynth.mono = true;
    bassSynth.glideTime = 0.0f;

    chordChorus.prepare(sampleRate);
    soloChorus.prepare(sampleRate);
    chordEnsemble.prepare(sampleRate);
    soloEnsemble.prepare(sampleRate);
    soloEcho.prepare(sampleRate, blockSize);
    reverb.prepare(sampleRate, blockSize);
    limiter.prepare(sampleRate);
    lookahead = limiter.lookahead();

    for (auto* bus : { &drumsL, &drumsR, &bassL, &bassR, &chordsL, &chordsR, &soloL, &soloR, &sendL, &sendR })
        bus->assign(std::size_t(blockSize), 0.0f);

    chorusSettings = FxSettings {};
    speaker.prepare(sampleRate);

    // Build every table the sequencer reads while running, so the audio thread never builds one.
    for (int spb : { 16, 12 })
    {
        breakSection(spb);
        endSection(spb);
        for (int i = 0; i < 4; ++i)
            fixedLine(i, spb);
    }
    // Both pattern banks, always: a bank pattern first chosen while audio runs must not build its bank
    // (allocating, behind a static-initialisation guard) on the audio thread.
    bassBank();
    chordBank();
    factoryTones();

    heldNotes.reserve(128);
    stopNow();
    chord = Chord {};
    std::fill(std::begin(chordKeys), std::end(chordKeys), false);
    std::fill(std::begin(soloKeys), std::end(soloKeys), false);
    std::fill(std::begin(sustainedKeys), std::end(sustainedKeys), false);
    std::fill(std::begin(noteRefs), std::end(noteRefs), std::uint8_t(0));
    for (auto& pair : harmonyNotes)
        pair[0] = pair[1] = -1;

    currentRhythm = std::clamp(settings.rhythm, 0, int(factoryRhythms().size()) - 1);
    // All three caches: an edited solo tone must be heard after every preparation, not only the first.
    cachedTone[0] = cachedTone[1] = cachedTone[2] = -1;
    applyKit();
    applyTones();
    playable = usable;
}
} // namespace VX
