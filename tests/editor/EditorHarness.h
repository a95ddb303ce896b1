#pragma once
#include "ControlTestSupport.h"
#include "PluginEditor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace VXTest
{
// The GUI runtime (with the window-manager atoms a bare virtual display lacks) and the message pump
// are shared with the control tests.
using VXControls::pumpMessages;
using VXControls::pumpUntil;

// A prepared processor with its front panel open in a window on the (virtual) screen.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harness = std::make_unique<ProcessorHarness>();
        openEditor();
    }

    // A new front panel for the processor, open in a window on the screen.
    void openEditor()
    {
        editor = std::make_unique<VexolinEditor>(*harness->processor);
        editor->stopTimer(); // the tests call the refresh themselves
        editor->addToDesktop(0);
        editor->setTopLeftPosition(20, 20);
        editor->setVisible(true);
        pumpMessages(50);
    }

    void TearDown() override
    {
        editor.reset();
        harness.reset();
    }

    VexolinProcessor& processor() { return *harness->processor; }
    VX::Engine& engine() { return harness->engine(); }
    float value(const char* id) { return processor().parameters.getRawParameterValue(id)->load(); }

    // A real left click in the middle of the control, delivered through its window like the mouse's.
    void click(juce::Component& c)
    {
        auto* peer = c.getPeer();
        ASSERT_NE(peer, nullptr);
        const auto centre = peer->getComponent().getLocalArea(&c, c.getLocalBounds()).getCentre().toFloat();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        time += 1000; // far apart: never a double click
        peer->handleMouseEvent(mouse, centre, juce::ModifierKeys(), 0.0f, 0.0f, time);
        peer->handleMouseEvent(mouse, centre, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, time + 10);
        peer->handleMouseEvent(mouse, centre, juce::ModifierKeys(), 0.0f, 0.0f, time + 20);
    }

    // One audio block, so that queued commands reach the engine and the status values are stored.
    void block() { harness->runBlock(harness->block); }

    void refresh() { editor->timerCallback(); }

    std::unique_ptr<ProcessorHarness> harness;
    std::unique_ptr<VexolinEditor> editor;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace VXTest
