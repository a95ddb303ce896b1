#pragma once
#include <algorithm>
#include <vector>

namespace VX
{
// Circular delay line read at fractional positions with linear interpolation.
//
// Two read conventions are in use, and the order of calls is what selects them:
//  - "write, then read": push(x) then read(d). The newest sample sits at distance 1 (chorus,
//    ensemble, reverb pre-delay).
//  - "read, then write": read(d) then push(x). The read sees only older samples (echo, reverb lines).
class DelayLine
{
public:
    // Allocates; call from preparation only.
    void setSize(int length)
    {
        buffer.assign(length > 0 ? std::size_t(length) : 1u, 0.0f);
        index = 0;
    }

    void reset() noexcept
    {
        for (auto& v : buffer)
            v = 0.0f;
        index = 0;
    }

    int size() const noexcept { return int(buffer.size()); }
    int writeIndex() const noexcept { return index; }

    // Stores x at the write index and advances the index (wrapping).
    void push(float x) noexcept
    {
        buffer[std::size_t(index)] = x;
        if (++index >= int(buffer.size()))
            index = 0;
    }

    // Value at `delay` samples behind the current write index.
    float read(double delay) const noexcept
    {
        const int length = int(buffer.size());
        double pos = double(index) - delay;
        while (pos < 0.0)
            pos += length;
        if (pos >= length)
            pos -= length;
        int i = int(pos);
        if (!(i > 0 && i < length))
            i = 0;
        double f = pos - i;
        f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
        const int j = i + 1 < length ? i + 1 : 0; // the next slot, wrapping without a division
        const float a = buffer[std::size_t(i)];
        const float b = buffer[std::size_t(j)];
        return a + (b - a) * float(f);
    }

    // The same as push() for each of x[0..m-1] in turn.
    void write(const float* x, int m) noexcept
    {
        const int length = int(buffer.size());
        float* data = buffer.data();
        for (int k = 0; k < m;)
        {
            const int span = std::min(m - k, length - index);
            std::copy(x + k, x + k + span, data + index);
            k += span;
            index += span;
            if (index >= length)
                index = 0;
        }
    }

    // "Read, then write" for a run of m samples whose writes all come after the run: out[k] is what
    // read(delays[k]) would give after k more pushes. Each delay must lie in m..size()-1, so that no read
    // reaches a sample the run has yet to write and no position needs more than one wrap.
    void readAhead(const float* delays, float* out, int m) const noexcept
    {
        const int length = int(buffer.size());
        const float* data = buffer.data();
        constexpr int kRun = 64;
        int first[kRun], second[kRun];
        float weight[kRun];
        for (int start = 0; start < m; start += kRun)
        {
            const int count = std::min(kRun, m - start);
            // Positions and weights first, in a loop of plain arithmetic that vectorises; the loads after.
            for (int k = 0; k < count; ++k)
            {
                // index + k - delay split into a whole and a fractional part, both exact in int and float:
                // the same position and weight as working it out in double.
                const float delay = delays[start + k];
                const int whole = int(delay);
                const float fraction = delay - float(whole);
                const int between = fraction > 0.0f ? 1 : 0;
                int i = index + start + k - whole - between;
                i = i < 0 ? i + length : i;
                first[k] = i;
                second[k] = i + 1 < length ? i + 1 : 0;
                // A product rather than a choice between floats, which would keep the loop from vectorising.
                weight[k] = (1.0f - fraction) * float(between);
            }
            // Mostly the whole part of the delay holds over the run and the taps lie side by side, away from
            // the end of the buffer: then the loads need no indices and vectorise too.
            int apart = 0;
            for (int k = 0; k < count; ++k)
                apart |= int(first[k] - k != first[0]);
            if (apart == 0 && first[0] + count < length)
            {
                const float* tap = data + first[0];
                for (int k = 0; k < count; ++k)
                    out[start + k] = tap[k] + (tap[k + 1] - tap[k]) * weight[k];
            }
            else
                for (int k = 0; k < count; ++k)
                {
                    const float a = data[first[k]];
                    const float b = data[second[k]];
                    out[start + k] = a + (b - a) * weight[k];
                }
        }
    }

private:
    std::vector<float> buffer = std::vector<float>(1, 0.0f);
    int index = 0;
};
} // namespace VX
