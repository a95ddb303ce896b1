#pragma once
#include <cmath>
#include <vector>

// Whether something that has played comes back to its exact resting state in silence, and stays there.
// `renderSilence(left, right, n)` renders n samples of output with no input (a stage fed zeros, an engine
// with no keys); `atRest()` says whether its state is at rest.
namespace VXTest
{
struct RestOutcome
{
    bool rested = false;     // a whole block came out exactly silent with the state at rest
    float lastSound = 0.0f;  // the last sample that was not exactly 0, as a magnitude
};

template <typename RenderSilence, typename AtRest>
RestOutcome renderUntilAtRest(RenderSilence&& renderSilence, AtRest&& atRest, int block, int maxBlocks)
{
    std::vector<float> l(static_cast<std::size_t>(block)), r(static_cast<std::size_t>(block));
    RestOutcome outcome;
    for (int blocks = 0; !outcome.rested && blocks < maxBlocks; ++blocks)
    {
        renderSilence(l.data(), r.data(), block);
        outcome.rested = atRest();
        for (std::size_t k = 0; k < l.size(); ++k)
            for (float v : { l[k], r[k] })
                if (v != 0.0f)
                {
                    outcome.lastSound = std::fabs(v);
                    outcome.rested = false;
                }
    }
    return outcome;
}

// The first of `blocks` further blocks that is not exactly silent or leaves the rest, or -1 for none.
template <typename RenderSilence, typename AtRest>
int firstBlockAwayFromRest(RenderSilence&& renderSilence, AtRest&& atRest, int block, int blocks)
{
    std::vector<float> l(static_cast<std::size_t>(block)), r(static_cast<std::size_t>(block));
    for (int b = 0; b < blocks; ++b)
    {
        renderSilence(l.data(), r.data(), block);
        if (!atRest())
            return b;
        for (std::size_t k = 0; k < l.size(); ++k)
            if (l[k] != 0.0f || r[k] != 0.0f)
                return b;
    }
    return -1;
}
} // namespace VXTest
