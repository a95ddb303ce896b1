#pragma once
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

// Drives a VexolinProcessor the way a host does: prepare, then blocks of stereo audio with MIDI.
namespace VXTest
{
struct StampedMessage
{
    int sample;
    juce::MidiMessage message;
};

class ProcessorHarness
{
public:
    explicit ProcessorHarness(double sampleRate = 48000.0, int blockSize = 512)
        : processor(std::make_unique<VexolinProcessor>())
    {
        prepare(sampleRate, blockSize);
    }

    void prepare(double sampleRate, int blockSize)
    {
        rate = sampleRate;
        block = blockSize;
        processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor->prepareToPlay(sampleRate, blockSize);
        buffer.setSize(2, blockSize);
        midi.ensureSize(4096);
    }

    // Sets a parameter to a value in its own range, as a host or the front panel would.
    void set(const char* id, float value)
    {
        auto* p = processor->parameters.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    // Writes the raw value directly, bypassing the parameter's own rounding and range (automation
    // glitches, corrupt hosts).
    void setRaw(const char* id, float value) { processor->parameters.getRawParameterValue(id)->store(value); }

    // One block of `n` samples (at most the prepared size) with the given events; returns it as
    // left and right appended to `left`/`right` when those are given.
    void runBlock(int n, const std::vector<StampedMessage>& events = {},
                  std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
    {
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (const auto& e : events)
            midi.addEvent(e.message, e.sample);
        processor->processBlock(buffer, midi);
        if (left != nullptr)
            left->insert(left->end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
        if (right != nullptr)
            right->insert(right->end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + n);
    }

    // Renders `samples` samples in blocks of the prepared size; events are stamped in absolute
    // samples from the start of this call.
    void run(int samples, const std::vector<StampedMessage>& events = {},
             std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
    {
        std::vector<StampedMessage> inBlock;
        for (int start = 0; start < samples; start += block)
        {
            const int n = std::min(block, samples - start);
            inBlock.clear();
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    inBlock.push_back({ e.sample - start, e.message });
            runBlock(n, inBlock, left, right);
        }
    }

    int ms(double milliseconds) const { return static_cast<int>(std::lround(rate * milliseconds / 1000.0)); }

    VX::Engine& engine() { return processor->engineState(); }

    static juce::MidiMessage on(int note, int velocity = 100) { return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)); }
    static juce::MidiMessage off(int note) { return juce::MidiMessage::noteOff(1, note); }
    static juce::MidiMessage cc(int number, int value) { return juce::MidiMessage::controllerEvent(1, number, value); }

    std::unique_ptr<VexolinProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    int block = 512;
};

// True while any voice of the solo synth is held on `note`.
inline bool soloNoteHeld(const VX::Engine& e, int note)
{
    for (const auto& v : e.soloSynth.voices)
        if (v.active && v.held && v.note == note)
            return true;
    return false;
}
} // namespace VXTest
