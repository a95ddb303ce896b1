#pragma once
#include "PluginEditor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <memory>

namespace juce
{
// The Linux message loop's own pump; the test drives it where real timers must fire.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace VXTest
{
// The virtual display runs without a window manager, so the atoms a window manager would have made
// do not exist yet. JUCE's window code asks for some of them only if they exist and then uses the
// missing atom (0) all the same, which X answers with a fatal error. Making them first avoids that.
inline void internWindowManagerAtoms()
{
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;
    // The connection stays open: when the last client leaves, the server resets and forgets its atoms.
    if (void* display = openDisplay(nullptr))
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS" })
            internAtom(display, name, 0);
    }
}

// JUCE's GUI lives as long as the test program: windows, fonts and the message manager.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        internWindowManagerAtoms();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

inline ::testing::Environment* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Runs the message loop for about `ms` milliseconds, so timers and async messages are delivered.
inline void pumpMessages(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// A prepared processor with its front panel open in a window on the (virtual) screen.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harness = std::make_unique<ProcessorHarness>();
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

    // A real left click in the middle of the control, delivered through the window like the mouse's.
    void click(juce::Component& c)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE(peer, nullptr);
        const auto centre = editor->getLocalArea(&c, c.getLocalBounds()).getCentre().toFloat();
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
