/*
 * Builds the front panel. The constructor wires faders and knobs to processor parameters through
 * attachments, and it gives each button a handler that only queues a processor command, writes a
 * parameter or opens an edit panel. It fills the tab banks from the factory rhythm, tone and
 * pattern lists, and it adds the edit panels hidden. showPanel then switches between the banks and
 * one edit panel. Focus handling keeps computer-key playing on the split keyboard: every other
 * child refuses focus, and a mouse listener on the whole tree hands focus back on each click. A 33
 * ms timer drives the refresh.
 */
#include "PluginEditor.h"

#include <content/Patterns.h>
#include <content/Rhythms.h>
#include <content/Tones.h>

#include <utility>

namespace
{
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// Shared by the reverb knob and the three echo knobs: vertical dragging turns them, and no value
// box is shown.
void makeRotary(juce::Slider& knob)
{
    knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
}

// Computer-key playing must always reach the keyboard, so nothing else may take the focus,
// not even by a click.
void keepFocusOff(juce::Component& parent, const juce::Component& keyboard)
{
    // Recurses through the whole child tree but skips the keyboard's subtree entirely. Components
    // added after this call keep their default focus settings.
    for (auto* child : parent.getChildren())
    {
        if (child == &keyboard)
            continue;
        child->setWantsKeyboardFocus(false);
        child->setMouseClickGrabsKeyboardFocus(false);
        keepFocusOff(*child, keyboard);
    }
}
} // namespace

VexolinEditor::VexolinEditor(VexolinProcessor& p)
    : juce::AudioProcessorEditor(p),
      processorRef(p),
      drumPanel(p),
      bassPanel(p, VX::Bass),
      chordPanel(p, VX::Chords),
      tonePanel(p),
      keyboard(p.keyboardState)
{
    // Every child inherits this look-and-feel. The destructor clears it so the editor no longer
    // refers to look while members are torn down.
    setLookAndFeel(&look);
    auto& params = processorRef.parameters;

    const std::pair<juce::Slider*, const char*> faders[] = {
        { &drumsFader, "drums" }, { &bassFader, "bass" }, { &chordsFader, "chords" },
        { &soloFader, "solo" },   { &volumeFader, "volume" }
    };
    // Each attachment keeps its slider and parameter in step both ways. The attachments vector is
    // declared after the sliders, so it is destroyed first.
    for (const auto& [fader, id] : faders)
    {
        fader->setSliderStyle(juce::Slider::LinearHorizontal);
        fader->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible(*fader);
        attachments.push_back(std::make_unique<Attachment>(params, id, *fader));
    }
    makeRotary(reverbKnob);
    addAndMakeVisible(reverbKnob);
    attachments.push_back(std::make_unique<Attachment>(params, "reverb", reverbKnob));

    addAndMakeVisible(demoButton);
    demoButton.onClick = [this] { processorRef.pushAction(VX::Demo, -1); };
    addAndMakeVisible(speakerButton);
    speakerButton.onClick = [this] { toggle("speaker"); };
    addAndMakeVisible(tempoLcd);
    addAndMakeVisible(chordLcd);
    for (auto* b : { &tempoDownButton, &tempoUpButton, &tapButton })
    {
        addAndMakeVisible(*b);
        b->hasLed = false;
    }
    // currentValue and setParameter both work in the parameter's own range, so a step is one whole
    // unit, for example 120 to 121.
    tempoDownButton.onClick = [this] { setParameter("tempo", currentValue("tempo") - 1.0f); };
    tempoUpButton.onClick = [this] { setParameter("tempo", currentValue("tempo") + 1.0f); };
    tapButton.onClick = [this] { tapTempo(); };

    juce::StringArray rhythmNames, toneNames, bassNames, chordNames;
    juce::String rhythmColours;
    for (const auto& r : VX::factoryRhythms())
    {
        rhythmNames.add(r.name);
        // Each rhythm's style value becomes one colour-code character for its tab, in the same
        // order as the names.
        rhythmColours += juce::String::charToString(static_cast<juce::juce_wchar>(r.style));
    }
    // Only the first 16 factory tones get tabs, so the list must hold at least 16 entries.
    for (int i = 0; i < 16; ++i)
        toneNames.add(VX::factoryTones()[static_cast<size_t>(i)].name);
    for (const auto& pattern : VX::bassBank())
        bassNames.add(pattern.name);
    for (const auto& pattern : VX::chordBank())
        chordNames.add(pattern.name);

    makeBank(rhythmTabs, rhythmNames, rhythmColours, "rhythm", true);
    // One code per tab: "iirrbbbb" gives ivory, ivory, red, red, then four blue. Tabs beyond the
    // string's length fall back to 'i'.
    makeBank(bassTabs, bassNames, "iirrbbbb", "bassPattern", false);
    makeBank(chordTabs, chordNames, "iirrbbbb", "chordPattern", false);
    makeBank(toneTabs, toneNames, "iiirrrbbiirrbbbb", "soloTone", false);

    addAndMakeVisible(startButton);
    startButton.onClick = [this] { processorRef.pushAction(VX::StartStop, 0); };
    addAndMakeVisible(syncButton);
    syncButton.onClick = [this] { processorRef.pushAction(VX::SyncStart, 0); };
    addAndMakeVisible(introButton);
    introButton.onClick = [this] { processorRef.pushAction(VX::IntroEnding, 0); };

    for (int i = 0; i < 4; ++i)
    {
        auto* b = variationButtons.add(new PanelButton("VAR", juce::String(i + 1), juce::Colour(0xff4a56a8), kRed));
        addAndMakeVisible(b);
        b->onClick = [this, i] { processorRef.pushAction(VX::Variation, i); };
    }

    addAndMakeVisible(fillButton);
    fillButton.onClick = [this] { processorRef.pushAction(VX::Fill, 0); };
    addAndMakeVisible(breakButton);
    breakButton.onClick = [this] { processorRef.pushAction(VX::Break, 0); };

    const char* modeLabels[] = { "OFF", "EASY", "FINGER", "F.BASS" };
    for (int i = 0; i < 4; ++i)
    {
        auto* b = chordModeButtons.add(new PanelButton(modeLabels[i], "", juce::Colour(0xff57504a), kRed));
        addAndMakeVisible(b);
        b->onClick = [this, i] { setParameter("chordMode", static_cast<float>(i)); };
    }

    addAndMakeVisible(memoryButton);
    memoryButton.onClick = [this] { toggle("memory"); };
    addAndMakeVisible(autoFillButton);
    autoFillButton.onClick = [this] {
        // Cycles through 0, 1, 2, 3 and back to 0.
        setParameter("autoFill", static_cast<float>((static_cast<int>(currentValue("autoFill")) + 1) % 4));
    };
    addAndMakeVisible(splitButton);
    splitButton.onClick = [this] {
        // A plain load and store: the audio thread may take the request in between, and then the
        // key it learned stands and no request is left behind.
        processorRef.splitLearn.store(!processorRef.splitLearn.load());
    };

    const char* harmonyLabels[] = { "OFF", "2 NOTES", "3 NOTES" };
    for (int i = 0; i < 3; ++i)
    {
        auto* b = harmonyButtons.add(new SmallButton(harmonyLabels[i]));
        addAndMakeVisible(b);
        b->onClick = [this, i] { setParameter("harmony", static_cast<float>(i)); };
    }

    for (int i = 0; i < 4; ++i)
    {
        auto* b = customButtons.add(new SmallButton("CUSTOM"));
        addAndMakeVisible(b);
        // The first three CUSTOM buttons open edit panels 0 to 2. The fourth opens the tone panel
        // for the solo part rather than calling showPanel(3) directly.
        if (i < 3)
            b->onClick = [this, i] { showPanel(i); };
        else
            b->onClick = [this] { openTonePanel(VX::Solo); };
    }

    for (CustomPanel* panel : { static_cast<CustomPanel*>(&drumPanel), static_cast<CustomPanel*>(&bassPanel),
                                static_cast<CustomPanel*>(&chordPanel), static_cast<CustomPanel*>(&tonePanel) })
    {
        // Added hidden. Each panel's close callback returns to the banks through showPanel(-1).
        addChildComponent(panel);
        panel->closeCallback = [this] { showPanel(-1); };
    }
    bassPanel.toneCallback = [this] { openTonePanel(VX::Bass); };
    chordPanel.toneCallback = [this] { openTonePanel(VX::Chords); };

    addAndMakeVisible(recButton);
    addAndMakeVisible(playButton);
    addAndMakeVisible(clearButton);
    addAndMakeVisible(loopArrButton);
    addAndMakeVisible(looperLcd);
    recButton.onClick = [this] { processorRef.pushAction(VX::LooperRec, 0); };
    playButton.onClick = [this] { processorRef.pushAction(VX::LooperPlay, 0); };
    clearButton.onClick = [this] { processorRef.pushAction(VX::LooperClear, 0); };
    loopArrButton.onClick = [this] { toggle("loopArr"); };

    const char* lengthLabels[] = { "8", "16", "32", "64" };
    for (int i = 0; i < 4; ++i)
    {
        auto* b = loopLengthButtons.add(new PanelButton(lengthLabels[i], "BARS", juce::Colour(0xff57504a), kRed));
        addAndMakeVisible(b);
        b->onClick = [this, i] { setParameter("loopLength", static_cast<float>(i)); };
    }

    addAndMakeVisible(echoButton);
    echoButton.onClick = [this] { toggle("echo"); };
    addAndMakeVisible(echoSyncButton);
    echoSyncButton.onClick = [this] { toggle("echoSync"); };

    for (auto* knob : { &echoTimeKnob, &echoRepeatsKnob, &echoLevelKnob })
    {
        makeRotary(*knob);
        addAndMakeVisible(*knob);
    }
    for (auto* knob : { &echoTimeKnob, &echoRepeatsKnob, &echoLevelKnob, &reverbKnob })
        knob->onValueChange = [this] { repaintKnobArea(); };

    // The TIME knob gets no attachment here, since its attachment lives apart in
    // echoTimeAttachment.
    echoAttachments.push_back(std::make_unique<Attachment>(params, "echoRepeats", echoRepeatsKnob));
    echoAttachments.push_back(std::make_unique<Attachment>(params, "echoLevel", echoLevelKnob));

    // MIDI notes 48 to 96 span four octaves. With middle C as octave 4, note 60 is labelled C4.
    keyboard.setAvailableRange(48, 96);
    keyboard.setOctaveForMiddleC(4);
    addAndMakeVisible(keyboard);

    keepFocusOff(*this, keyboard);
    // Registered with wantsEventsForAllNestedChildComponents set to true, so a press on any
    // descendant reaches clickFocus.
    addMouseListener(&clickFocus, true);

    // Added after the focus pass: the garland never takes clicks, so it needs no focus settings.
    addChildComponent(tinsel);

    setSize(1100, 700);
    // Roughly 30 refreshes a second.
    startTimer(33);
}

VexolinEditor::~VexolinEditor()
{
    // Removed while clickFocus is still alive, because members are destroyed only after the
    // destructor's body.
    removeMouseListener(&clickFocus);
    setLookAndFeel(nullptr);
}

void VexolinEditor::ClickFocus::mouseDown(const juce::MouseEvent& e)
{
    // A control that takes the focus itself (the keyboard, a text field) keeps it.
    if (e.eventComponent != nullptr && e.eventComponent->getWantsKeyboardFocus())
        return;
    // Any other press, including one on a control whose focus was turned off, returns focus to the
    // keyboard.
    keyboard.grabKeyboardFocus();
}

void VexolinEditor::makeBank(juce::OwnedArray<TabButton>& bank, const juce::StringArray& names,
                             const juce::String& colourCodes, const char* parameterId, bool setsTempo)
{
    const int n = names.size();
    const juce::String id(parameterId);
    for (int i = 0; i < n; ++i)
    {
        // Codes past the end of colourCodes default to ivory.
        const char code = i < colourCodes.length() ? static_cast<char>(colourCodes[i]) : 'i';
        // The first n / 2 tabs form the top row. With 8 names, tabs 0 to 3 go on top. With 7
        // names, 3 go on top and 4 go below.
        auto* tab = new TabButton(names[i], code, i < n / 2);
        tab->setClickingTogglesState(false);
        bank.add(tab);
        addAndMakeVisible(tab);
        // The id is captured as a juce::String copy, not the raw pointer, along with the tab's
        // index and whether the bank sets the tempo.
        tab->onClick = [this, i, id, setsTempo] { selectFromBank(id, i, setsTempo); };
    }
}

void VexolinEditor::showPanel(int index)
{
    currentPanel = index;
    // At most one panel is visible. An index of -1, or any index outside 0 to 3, hides all four.
    drumPanel.setVisible(index == 0);
    bassPanel.setVisible(index == 1);
    chordPanel.setVisible(index == 2);
    tonePanel.setVisible(index == 3);

    if (index >= 0 && index < 4)
    {
        CustomPanel* panels[] = { &drumPanel, &bassPanel, &chordPanel, &tonePanel };
        // The panel being opened refreshes its contents first, so it never shows stale values.
        panels[index]->update();
    }

    // An open panel covers the banks; everything else on the panel stays usable.
    const bool banksShown = index < 0;
    for (auto* bank : { &rhythmTabs, &bassTabs, &chordTabs, &toneTabs })
        for (auto* tab : *bank)
            tab->setVisible(banksShown);
    for (auto* b : customButtons)
        b->setVisible(banksShown);
    for (auto* b : harmonyButtons)
        b->setVisible(banksShown);
}
