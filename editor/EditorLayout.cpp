/*
 * Places each front-panel control of the editor at fixed pixel positions, going down from the
 * faders and tempo display through the tab banks and the button rows to the keyboard. The four
 * edit panels all get the same rectangle over the tab banks, so they overlap one another there.
 * The layout assumes a 1100 px wide editor, matching the width of the top strip.
 */
#include "PluginEditor.h"

namespace
{
// Two rows of tall tabs: the first half of a bank on top, the rest below, caps facing each other.
void placeBank(juce::OwnedArray<TabButton>& bank, int firstX)
{
    // Column is the index within a row. For example, a bank of 8 has half 4, and tab 5 goes to
    // column 1 of the lower row. With 7 tabs the lower row holds four. A single tab has half 0 and
    // lands at column 0 of the lower row.
    const int half = bank.size() / 2;
    for (int i = 0; i < bank.size(); ++i)
    {
        const int column = half > 0 ? i % half : i;
        bank[i]->setBounds(firstX + 38 * column, i < half ? 126 : 202, 36, 76);
    }
}
} // namespace

void VexolinEditor::resized()
{
    drumsFader.setBounds(270, 46, 96, 30);
    bassFader.setBounds(376, 46, 96, 30);
    chordsFader.setBounds(482, 46, 96, 30);
    soloFader.setBounds(588, 46, 96, 30);
    speakerButton.setBounds(690, 26, 50, 58);
    demoButton.setBounds(746, 26, 58, 58);
    tempoLcd.setBounds(820, 38, 74, 44);
    tempoUpButton.setBounds(898, 37, 28, 24);
    tempoDownButton.setBounds(898, 61, 28, 24);
    tapButton.setBounds(928, 38, 40, 46);
    chordLcd.setBounds(976, 38, 108, 44);

    placeBank(rhythmTabs, 34);
    placeBank(bassTabs, 378);
    placeBank(chordTabs, 570);
    placeBank(toneTabs, 762);

    // Four positions, so at most four custom buttons can be placed. The harmony table below
    // likewise holds three.
    const int customX[] = { 282, 474, 666, 1010 };
    for (int i = 0; i < customButtons.size(); ++i)
        customButtons[i]->setBounds(customX[i], 108, 58, 18);

    const juce::Rectangle<int> harmonyBounds[] = { { 892, 108, 28, 18 }, { 922, 108, 38, 18 }, { 962, 108, 38, 18 } };
    for (int i = 0; i < harmonyButtons.size(); ++i)
        harmonyButtons[i]->setBounds(harmonyBounds[i]);

    // All four panels share the same bounds, covering the tab banks.
    for (auto* panel : { static_cast<juce::Component*>(&drumPanel), static_cast<juce::Component*>(&bassPanel),
                         static_cast<juce::Component*>(&chordPanel), static_cast<juce::Component*>(&tonePanel) })
        panel->setBounds(24, 104, 1052, 182);

    startButton.setBounds(32, 308, 62, 60);
    syncButton.setBounds(100, 308, 52, 60);
    introButton.setBounds(156, 308, 52, 60);
    for (int i = 0; i < variationButtons.size(); ++i)
        variationButtons[i]->setBounds(212 + 56 * i, 308, 52, 60);
    fillButton.setBounds(436, 308, 52, 60);
    breakButton.setBounds(492, 308, 52, 60);
    for (int i = 0; i < chordModeButtons.size(); ++i)
        chordModeButtons[i]->setBounds(612 + 52 * i, 308, 50, 60);
    memoryButton.setBounds(842, 308, 52, 60);
    autoFillButton.setBounds(896, 308, 52, 60);
    splitButton.setBounds(948, 308, 50, 60);

    recButton.setBounds(32, 402, 52, 60);
    playButton.setBounds(88, 402, 52, 60);
    clearButton.setBounds(144, 402, 52, 60);
    for (int i = 0; i < loopLengthButtons.size(); ++i)
        loopLengthButtons[i]->setBounds(210 + 46 * i, 402, 44, 60);
    loopArrButton.setBounds(402, 402, 64, 60);
    looperLcd.setBounds(480, 414, 130, 44);
    echoButton.setBounds(642, 402, 52, 60);
    echoSyncButton.setBounds(698, 402, 52, 60);
    echoTimeKnob.setBounds(772, 414, 42, 42);
    echoRepeatsKnob.setBounds(838, 414, 42, 42);
    echoLevelKnob.setBounds(904, 414, 42, 42);
    reverbKnob.setBounds(1007, 414, 42, 42);
    volumeFader.setBounds(1010, 330, 80, 30);

    // Set before the key width, so the next line reads the new width. 1052 / 29 gives keys about
    // 36.3 px wide.
    keyboard.setBounds(24, 504, 1052, 182);
    // 29 white keys from note 48 to note 96 fill the width.
    keyboard.setKeyWidth(static_cast<float>(keyboard.getWidth() / 29.0));

    // A 34 px strip across the full top edge, above the faders at y = 46.
    tinsel.setBounds(0, 0, 1100, 34);
}
