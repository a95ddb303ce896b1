#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Seasonal garland across the top edge of the panel. The tinsel is drawn once into a cached image
// (fixed random seed, so it always looks the same); each paint adds the glints of the current frame.
class Tinsel : public juce::Component
{
public:
    struct Glint
    {
        juce::Point<float> pos; // centre in component coordinates
        float phase;            // radians, 0 to 2 pi
        float speed;            // phase advance per frame
    };

    Tinsel();

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Image cache;
    std::vector<Glint> glints;
    int frame = 0; // advanced by the editor's refresh

    // True on the dates the garland hangs: all of December and 1 to 6 January, local time.
    static bool inSeason(const juce::Time& date);

    // How bright a glint is at an animation frame: 0 to 1, or below 0 while it is dark.
    static float glintStrength(const Glint& glint, int frame);

private:
    void buildCache();
};
