#include "content/DrumNotation.h"

#include <algorithm>
#include <cstring>

namespace VX
{
int drumIndex(char letter) noexcept
{
    for (int i = 0; i < kDrumCount; ++i)
        if (kDrumInstruments[static_cast<std::size_t>(i)].letter == letter)
            return i;
    return -1;
}

DrumSection parseDrums(const char* text, int stepsPerBar)
{
    DrumSection section;
    if (text == nullptr)
        return section;

    const char* segment = text;
    for (;;)
    {
        const char* end = std::strchr(segment, '|');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - segment) : std::strlen(segment);

        // Segments are taken exactly as cut: " K:..." has a space where the letter belongs and is skipped.
        const int instrument = length >= 3 && segment[1] == ':' ? drumIndex(segment[0]) : -1;
        if (instrument >= 0)
        {
            std::string line;
            line.reserve(length - 2);
            for (std::size_t i = 2; i < length; ++i)
                if (segment[i] != ' ')
                    line.push_back(segment[i]);

            // A later segment for the same instrument replaces the line, but the bars it counted stay counted.
            if (stepsPerBar > 0)
                section.bars = std::max(section.bars, static_cast<int>(line.size()) / stepsPerBar);
            section.lines[static_cast<std::size_t>(instrument)] = std::move(line);
        }

        if (end == nullptr)
            break;
        segment = end + 1;
    }
    return section;
}
} // namespace VX
