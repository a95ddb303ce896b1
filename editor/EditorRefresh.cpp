/*
 * Refreshes the panel on the editor's timer. Each tick reads the processor's published atomics and
 * parameters and pushes them into lamps, latches, sub-labels, tab selections, the keyboard and the
 * two LCDs. A tick counter drives a shared blink phase, which flips every 8 ticks, and the tinsel
 * animation, which steps every 2. One-shot handoffs are handled too: a learned split is taken with
 * exchange and written as a parameter, and the echo time knob is rebound when sync changes.
 * keepKeysOnKeyboard runs each tick to hand keyboard focus back to the on-screen keyboard.
 */
#include "PluginEditor.h"

#include <content/Chords.h>
#include <content/Demos.h>

#include <algorithm>
#include <cmath>

// The refresh is the only writer of what the panel shows. Every write compares first, so a tick
// that changes nothing repaints nothing.
namespace
{
// Lamp colours used below: green for start, play, demo and speaker; amber for armed, pending and
// switch lamps; red for selections such as variation, mode and loop length.
const juce::Colour kGreenLed { 0xff62ff6e };
const juce::Colour kAmberLed { 0xffffb73b };
const juce::Colour kRedLed { 0xffff4d3b };

void setLamp(PanelButton& b, bool lit, bool blink, juce::Colour colour)
{
    if (b.lit != lit || b.blink != blink || b.ledColour != colour)
    {
        b.lit = lit;
        b.blink = blink;
        b.ledColour = colour;
        b.repaint();
    }
}

void setLatched(PanelButton& b, bool latched)
{
    if (b.latched != latched)
    {
        b.latched = latched;
        b.repaint();
    }
}

void setSubLabel(PanelButton& b, const juce::String& text)
{
    if (b.subLabel != text)
    {
        b.subLabel = text;
        b.repaint();
    }
}

// Steady lamps ignore the phase, so only blinking ones repaint when it flips.
void setBlinkPhase(PanelButton& b, bool phase)
{
    if (b.blink && b.blinkPhase != phase)
    {
        b.blinkPhase = phase;
        b.repaint();
    }
}

void setLit(SmallButton& b, bool lit)
{
    if (b.lit != lit)
    {
        b.lit = lit;
        b.repaint();
    }
}

void setLcd(Lcd& lcd, const juce::String& text1, const juce::String& text2)
{
    if (lcd.line1 != text1 || lcd.line2 != text2)
    {
        lcd.line1 = text1;
        lcd.line2 = text2;
        lcd.repaint();
    }
}

// An index outside the bank, such as -1, leaves every tab unselected. dontSendNotification keeps
// the refresh from notifying the tabs' listeners.
void selectTab(juce::OwnedArray<TabButton>& bank, int selected)
{
    for (int i = 0; i < bank.size(); ++i)
        bank[i]->setToggleState(i == selected, juce::dontSendNotification);
}

bool inSeason()
{
    const auto now = juce::Time::getCurrentTime();
    // JUCE counts months from 0, so the window is the year's last month plus days 1 to 6 of its
    // first.
    return now.getMonth() == 11 || (now.getMonth() == 0 && now.getDayOfMonth() < 7);
}
} // namespace

void VexolinEditor::keepKeysOnKeyboard()
{
    const bool showing = isShowing();
    // Detects the first tick on which the editor is showing, by comparing with the previous tick.
    const bool justShown = showing && !wasShowing;
    wasShowing = showing;
    // Nothing is done while hidden, while the keyboard already has focus, or while a modal
    // component blocks the editor.
    if (!showing || keyboard.hasKeyboardFocus(false) || isCurrentlyBlockedByAnotherModalComponent())
        return;
    if (justShown)
    {
        // On the first showing tick the keys are taken unconditionally, without the window checks
        // below.
        keyboard.grabKeyboardFocus();
        return;
    }

    // Only while this panel's own window is the active one: asking the window system for the focus
    // at any other time takes it away from whatever the player is typing into elsewhere.
    auto* peer = getPeer();
    if (peer == nullptr || !peer->isFocused())
        return;
    // In our own window anything but a text field (a wrapper's button, say) gives the keys back.
    if (dynamic_cast<juce::TextInputTarget*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return;
    keyboard.grabKeyboardFocus();
}

void VexolinEditor::timerCallback()
{
    // Looper display names, indexed by looper state; the state is clamped to 0..4 before lookup.
    static const char* const names[] = { "EMPTY", "ARMED", "REC", "LOOP", "READY" };

    auto& p = processorRef;
    auto param = [&p](const char* id) { return p.parameters.getRawParameterValue(id)->load(); };
    auto intParam = [&param](const char* id) { return static_cast<int>(param(id)); };

    ++tick;
    // The phase holds for 8 ticks, then flips: ticks 0 to 7 give true, 8 to 15 give false.
    const bool phase = (tick / 8) % 2 == 0;

    const bool run = p.uiRunning.load();
    const int sec = p.uiSection.load();
    const int cur = p.uiVariation.load();
    const int pend = p.uiPendingVariation.load();
    const int demoIndex = p.uiDemo.load();
    const int demoCount = static_cast<int>(VX::demoSongs().size());
    // Only an index inside the song list counts as a demo; -1 or anything past the end means
    // normal play.
    const bool demo = demoIndex >= 0 && demoIndex < demoCount;

    // During a demo, rhythm and tone follow the demo's values and the bass and chord tabs show 0,
    // instead of the parameters.
    selectTab(rhythmTabs, demo ? p.uiDemoRhythm.load() : intParam("rhythm"));
    selectTab(bassTabs, demo ? 0 : intParam("bassPattern"));
    selectTab(chordTabs, demo ? 0 : intParam("chordPattern"));
    selectTab(toneTabs, demo ? p.uiDemoTone.load() : intParam("soloTone"));

    setLamp(demoButton, demo, !run, kGreenLed);
    setLatched(demoButton, demo);
    // Example: demo index 2 of 5 songs reads "3 OF 5".
    setSubLabel(demoButton, demo ? juce::String(demoIndex + 1) + " OF " + juce::String(demoCount) : juce::String("CAROLS"));
    setBlinkPhase(demoButton, phase);

    // Tinsel shows during a demo or in season; its frame steps every second tick while visible.
    if (demo || inSeason())
    {
        if (!tinsel.isVisible())
            tinsel.setVisible(true);
        if (tick % 2 == 0)
        {
            ++tinsel.frame;
            tinsel.repaint();
        }
    }
    else if (tinsel.isVisible())
    {
        tinsel.setVisible(false);
    }

    // Only the open custom panel is updated; any other value of currentPanel updates none.
    switch (currentPanel)
    {
        case 0: drumPanel.update(); break;
        case 1: bassPanel.update(); break;
        case 2: chordPanel.update(); break;
        case 3: tonePanel.update(); break;
        default: break;
    }

    // A part counts as edited if any of its four variation lines is. Drums count as edited if the
    // tune or any of six drum slots is.
    auto lineEditedAny = [&p](VX::Part part) {
        for (int k = 0; k < 4; ++k)
            if (p.lineEdited(part, k))
                return true;
        return false;
    };
    auto drumsEdited = [&p] {
        if (p.tuneEdited())
            return true;
        for (int k = 0; k < 6; ++k)
            if (p.drumEdited(k))
                return true;
        return false;
    };
    setLit(*customButtons[0], drumsEdited());
    setLit(*customButtons[1], p.edits.bassTones.count(p.selection(VX::Bass)) > 0 || lineEditedAny(VX::Bass));
    setLit(*customButtons[2], p.edits.chordTones.count(p.selection(VX::Chords)) > 0 || lineEditedAny(VX::Chords));
    // The solo tone parameter is rounded and clamped to 0..15 before it is looked up as an edit
    // key.
    setLit(*customButtons[3], p.edits.soloTones.count(juce::jlimit(0, 15, juce::roundToInt(param("soloTone")))) > 0);

    const int harmony = demo ? p.uiDemoHarmony.load() : intParam("harmony");
    // Values below 0 light the first button and values of 2 or more the third, so any harmony
    // value lights exactly one.
    setLit(*harmonyButtons[0], harmony <= 0);
    setLit(*harmonyButtons[1], harmony == 1);
    setLit(*harmonyButtons[2], harmony >= 2);

    const bool syncArmed = p.uiSyncArmed.load();
    const bool introArmed = p.uiIntroArmed.load();
    const bool endingRequested = p.uiEndingRequested.load();
    const bool fillPending = p.uiFillPending.load();

    setLamp(startButton, run, false, kGreenLed);
    setLatched(startButton, run);
    setLamp(syncButton, syncArmed, true, kAmberLed);
    setLatched(syncButton, syncArmed);
    // The intro lamp blinks only for a requested ending. It stays latched while armed or while
    // section 4 plays.
    setLamp(introButton, introArmed || endingRequested || (run && (sec == 0 || sec == 4)), endingRequested, kRedLed);
    setLatched(introButton, introArmed || (run && sec == 4));
    for (int i = 0; i < variationButtons.size(); ++i)
    {
        // While a change is pending the target blinks and the current variation goes dark, unless it
        // is the target itself; the pressed look always marks the current one.
        const bool lit = cur == i ? (!run || pend < 0 || pend == i) : (run && pend == i);
        setLamp(*variationButtons[i], lit, run && pend == i, kRedLed);
        setLatched(*variationButtons[i], cur == i);
    }
    // Fill lights while section 2 plays or while a fill is queued, and blinks only while it is
    // queued.
    setLamp(fillButton, (run && sec == 2) || fillPending, fillPending, kAmberLed);
    setLamp(breakButton, run && sec == 3, false, kAmberLed);

    const int m = intParam("chordMode");
    for (int i = 0; i < chordModeButtons.size(); ++i)
    {
        setLamp(*chordModeButtons[i], m == i, false, kRedLed);
        setLatched(*chordModeButtons[i], m == i);
    }
    const bool memory = param("memory") > 0.5f;
    setLamp(memoryButton, memory, false, kRedLed);
    setLatched(memoryButton, memory);
    const int autoFill = intParam("autoFill");
    setLamp(autoFillButton, autoFill > 0, false, kAmberLed);
    // Values above 2 all read "16 BARS".
    setSubLabel(autoFillButton, autoFill == 0 ? "OFF" : autoFill == 1 ? "4 BARS" : autoFill == 2 ? "8 BARS" : "16 BARS");
    const bool speaker = param("speaker") > 0.5f;
    setLamp(speakerButton, speaker, false, kGreenLed);
    setLatched(speakerButton, speaker);
    const bool learning = p.splitLearn.load();
    // While learning, the split lamp blinks amber; otherwise it is unlit, with red as its colour.
    setLamp(splitButton, learning, learning, learning ? kAmberLed : kRedLed);

    // exchange reads the learned split and clears it to -1 in one step, so each learned value is
    // applied only once.
    const int learned = p.learnedSplit.exchange(-1);
    if (learned >= 0)
    {
        setParameter("split", static_cast<float>(learned));
        repaint(); // the split marker moves
    }

    // Phases are pushed after the lamps above have set their blink flags, so this tick's flags
    // decide which lamps follow the phase.
    for (auto* b : { &startButton, &syncButton, &introButton, &fillButton, &breakButton, &splitButton })
        setBlinkPhase(*b, phase);
    for (auto* b : variationButtons)
        setBlinkPhase(*b, phase);

    const int split = intParam("split");
    if (keyboard.split != split)
    {
        keyboard.split = split;
        keyboard.repaint();
    }

    const bool echo = param("echo") > 0.5f;
    const bool echoSync = param("echoSync") > 0.5f;
    setLamp(echoButton, echo, false, kAmberLed);
    setLatched(echoButton, echo);
    setSubLabel(echoButton, echo ? "ON" : "OFF");
    setLamp(echoSyncButton, echoSync, false, kAmberLed);
    setLatched(echoSyncButton, echoSync);

    // Rebinding happens only when sync flips: sync on binds the knob to echoDiv, sync off to
    // echoTime.
    const int s = echoSync ? 1 : 0;
    if (s != lastEchoSync)
    {
        lastEchoSync = s;
        // The old binding must go before the new one takes the same knob.
        echoTimeAttachment.reset();
        echoTimeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
            p.parameters, s == 1 ? "echoDiv" : "echoTime", echoTimeKnob);
        repaint();
    }

    const int looperState = p.uiLooperState.load();
    // While the looper plays (state 3), the keyboard is shown in mode 0, whatever the chord mode
    // parameter says.
    const int keyboardMode = looperState == 3 ? 0 : m;
    if (keyboard.chordMode != keyboardMode)
    {
        keyboard.chordMode = keyboardMode;
        keyboard.repaint();
    }

    // Rec lights in states 1 and 2, blinks only in state 1, and is latched only in state 2.
    setLamp(recButton, looperState == 1 || looperState == 2, looperState == 1, kRedLed);
    setLatched(recButton, looperState == 2);
    setLamp(playButton, looperState == 3, false, kGreenLed);
    setLatched(playButton, looperState == 3);
    const int loopLength = intParam("loopLength");
    for (int i = 0; i < loopLengthButtons.size(); ++i)
    {
        setLamp(*loopLengthButtons[i], loopLength == i, false, kRedLed);
        setLatched(*loopLengthButtons[i], loopLength == i);
    }
    const bool loopArr = param("loopArr") > 0.5f;
    setLamp(loopArrButton, loopArr, false, kAmberLed);
    setSubLabel(loopArrButton, loopArr ? "ON" : "OFF");
    setBlinkPhase(recButton, phase);

    const int loopBars = p.uiLoopBars.load();
    // While recording or looping, e.g. bar index 4 of 8 reads "05/8"; otherwise the line reads "8
    // BARS".
    const juce::String looperText2 = (looperState == 2 || looperState == 3)
                                         ? juce::String(p.uiLooperBar.load() + 1).paddedLeft('0', 2) + "/" + juce::String(loopBars)
                                         : juce::String(loopBars) + " BARS";
    setLcd(looperLcd, names[juce::jlimit(0, 4, looperState)], looperText2);

    keepKeysOnKeyboard();

    const double tempo = demo ? p.uiDemoTempo.load() : static_cast<double>(param("tempo"));
    // The tempo is rounded to a whole number, so 119.6 reads "120"; the second line is left empty.
    setLcd(tempoLcd, juce::String(static_cast<long long>(std::round(tempo))), {});

    juce::String chordText = "---";
    const int root = p.uiChordRoot.load();
    if (root >= 0)
    {
        // The root picks a note name modulo 12 and the chord type is clamped to 0..18. A slash
        // bass is added only when it differs from the root.
        chordText = juce::String(VX::kNotes[root % 12]) + VX::kNames[juce::jlimit(0, 18, p.uiChordType.load())];
        const int bass = p.uiChordBass.load();
        if (bass >= 0 && bass != root)
            chordText += juce::String("/") + VX::kNotes[bass % 12];
    }
    juce::String sectionText;
    if (demo)
        sectionText = VX::demoSongs()[static_cast<size_t>(demoIndex)].title;
    else if (run)
    {
        switch (sec)
        {
            case 0: sectionText = "INTRO"; break;
            case 2: sectionText = "FILL " + juce::String(pend + 1); break;
            case 3: sectionText = "BREAK"; break;
            case 4: sectionText = "ENDING"; break;
            default: sectionText = "VAR " + juce::String(cur + 1); break;
        }
        // The beat is shown 1-based after the section name.
        sectionText += " " + juce::String(p.uiBeat.load() + 1);
    }
    else
    {
        // When stopped, an armed sync takes priority over an armed intro.
        sectionText = p.uiSyncArmed.load() ? "SYNC" : p.uiIntroArmed.load() ? "INTRO" : "STOP";
    }
    setLcd(chordLcd, chordText, sectionText);

    // The editor repaints only when the split or the marker's mode changes, because paint draws
    // the marker; -1 stands for looper playback, when the marker is hidden.
    const int markerMode = looperState == 3 ? -1 : m;
    if (split != lastSplit || markerMode != lastMode)
    {
        lastSplit = split;
        lastMode = markerMode;
        repaint();
    }
}
