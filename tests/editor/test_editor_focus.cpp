// The keyboard focus among real windows on one display. The panel takes the focus when it is shown,
// clicked or its window is made active again, and gives the computer keys back after a wrapper's
// button had the focus; it never takes the focus from another program's window.
//
// Without a window manager (a bare virtual display) the X focus goes exactly where a client sets it,
// so the tests move it with xdotool, as a window manager or the player's click would, and read it back.
#include "EditorHarness.h"

using VXTest::EditorFixture;
using VXTest::pumpUntil;

namespace
{
// What a helper program printed, trimmed; empty when it could not run or failed.
juce::String runTool(const juce::StringArray& args)
{
    juce::ChildProcess process;
    if (!process.start(args, juce::ChildProcess::wantStdOut))
        return {};
    const auto out = process.readAllProcessOutput().trim();
    return process.getExitCode() == 0 ? out : juce::String();
}

bool haveTool(const char* name)
{
    return runTool({ "sh", "-c", juce::String("command -v ") + name }).isNotEmpty();
}

juce::String windowId(juce::ComponentPeer* peer)
{
    return peer == nullptr ? juce::String()
                           : juce::String(static_cast<juce::uint64>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())));
}

juce::String focusedWindow()
{
    return runTool({ "xdotool", "getwindowfocus", "-f" });
}

void focusWindow(const juce::String& id)
{
    runTool({ "xdotool", "windowfocus", id });
}

// Another program's window beside the panel.
struct OtherProgram
{
    juce::ChildProcess process;
    juce::String window;

    OtherProgram()
    {
        if (!process.start(juce::StringArray { "xlogo", "-geometry", "140x140+1130+20" }, 0))
            return;
        pumpUntil([this] {
            window = runTool({ "xdotool", "search", "--onlyvisible", "--classname", "xlogo" })
                         .upToFirstOccurrenceOf("\n", false, false);
            return window.isNotEmpty();
        });
    }
    ~OtherProgram() { process.kill(); }
};

// A window of the program's own beside the panel, like the standalone's audio settings dialog.
struct Dialog : juce::Component
{
    juce::TextEditor field;

    Dialog()
    {
        addAndMakeVisible(field);
        field.setBounds(10, 10, 200, 24);
        setBounds(1130, 200, 220, 44);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible(true);
    }
};

class FocusTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(haveTool("xdotool") && haveTool("xlogo")) << "scripts/setup installs xdotool and x11-apps";
    }

    // Makes the panel handle every window-system event sent to it so far. A pointer move is queued
    // behind them; once the panel has seen the pointer arrive, it has handled them all.
    void settle()
    {
        moveToKeyboard = !moveToKeyboard;
        juce::Component& target = moveToKeyboard ? static_cast<juce::Component&>(editor->keyboard)
                                                 : static_cast<juce::Component&>(editor->looperLcd);
        const auto centre = target.getScreenBounds().getCentre();
        runTool({ "xdotool", "mousemove", juce::String(centre.x), juce::String(centre.y) });
        ASSERT_TRUE(pumpUntil([&target] { return target.isMouseOver(false); }));
    }

    juce::String panelWindow() { return windowId(editor->getPeer()); }

    bool keysOnKeyboard() { return editor->keyboard.hasKeyboardFocus(false); }

    bool moveToKeyboard = false;
};
} // namespace

TEST_F(FocusTest, NeverTakesTheFocusFromAnotherWindow)
{
    OtherProgram other;
    ASSERT_TRUE(other.window.isNotEmpty());

    // Shown: the panel takes the focus.
    refresh();
    settle();
    EXPECT_EQ(focusedWindow(), panelWindow());
    EXPECT_TRUE(keysOnKeyboard());

    // The player turns to the other program; the panel sees its window lose the focus.
    focusWindow(other.window);
    ASSERT_TRUE(pumpUntil([&] { return focusedWindow() == other.window; }));
    settle();
    ASSERT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // A second of refresh ticks leaves the focus with the other program.
    editor->startTimer(33);
    const int from = editor->tick;
    ASSERT_TRUE(pumpUntil([&] { return editor->tick >= from + 30; }));
    EXPECT_EQ(focusedWindow(), other.window);
    settle();
    EXPECT_FALSE(keysOnKeyboard());

    // The panel's window made active again: the computer keys play at once.
    focusWindow(panelWindow());
    EXPECT_TRUE(pumpUntil([&] { return keysOnKeyboard(); }));
    EXPECT_EQ(focusedWindow(), panelWindow());
    editor->stopTimer();
}

TEST_F(FocusTest, WrapperButtonAndSettingsDialogGiveTheKeysBack)
{
    // The panel inside a window of its wrapper, with an Options button above it, as the standalone
    // program shows it.
    juce::Component window;
    juce::TextButton options { "Options" };
    juce::TextEditor wrapperField;
    window.addAndMakeVisible(options);
    options.setBounds(0, 0, 100, 24);
    window.addAndMakeVisible(wrapperField);
    wrapperField.setBounds(110, 0, 200, 24);
    window.addAndMakeVisible(*editor);
    editor->setTopLeftPosition(0, 30);
    window.setBounds(20, 20, 1100, 730);
    window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    refresh();
    settle();
    ASSERT_TRUE(keysOnKeyboard());

    // After the Options button the next tick gives the keys back ...
    click(options);
    ASSERT_TRUE(options.hasKeyboardFocus(false));
    refresh();
    EXPECT_TRUE(keysOnKeyboard());

    // ... and so does a click anywhere on the panel, at once.
    click(options);
    ASSERT_TRUE(options.hasKeyboardFocus(false));
    click(editor->startButton);
    EXPECT_TRUE(keysOnKeyboard());

    // A text field keeps what is typed into it.
    wrapperField.grabKeyboardFocus();
    refresh();
    EXPECT_TRUE(wrapperField.hasKeyboardFocus(false));

    // The settings dialog, opened from the Options button, takes the focus and keeps it.
    click(options);
    ASSERT_TRUE(options.hasKeyboardFocus(false));
    {
        Dialog dialog;
        ASSERT_TRUE(pumpUntil([&] { return dialog.isShowing(); }));
        dialog.field.grabKeyboardFocus();
        ASSERT_TRUE(pumpUntil([&] { return focusedWindow() == windowId(dialog.getPeer()); }));
        settle();
        for (int i = 0; i < 5; ++i)
            refresh();
        EXPECT_TRUE(dialog.field.hasKeyboardFocus(false));
        EXPECT_EQ(focusedWindow(), windowId(dialog.getPeer()));
    }

    // Closed, the main window is made active again and gets back its Options button's focus; the
    // next tick hands the keys to the keyboard.
    focusWindow(windowId(window.getPeer()));
    ASSERT_TRUE(pumpUntil([&] { return focusedWindow() == windowId(window.getPeer()); }));
    settle();
    ASSERT_TRUE(options.hasKeyboardFocus(false));
    refresh();
    EXPECT_TRUE(keysOnKeyboard());
}
