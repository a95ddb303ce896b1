#pragma once
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define VXTEST_HAS_MXCSR 1
#endif

// The engine runs in two floating-point modes: on the processor's audio thread, which flushes denormals to
// zero (FTZ and DAZ, as hosts do), and as a plain library, which keeps them. Tests of what happens to
// decaying signals run in both.
namespace VXTest
{
struct FloatMode
{
    const char* name;
    bool flushDenormals;
};

// Both modes where the test can switch them (x86, through the SSE control register); elsewhere only the
// mode the thread already has.
inline std::vector<FloatMode> floatModes()
{
#if defined(VXTEST_HAS_MXCSR)
    return { { "denormals kept", false }, { "denormals flushed to zero", true } };
#else
    return { { "the platform's default mode", false } };
#endif
}

// Sets a mode for its scope and restores the thread's previous mode after.
class ScopedFloatMode
{
public:
    explicit ScopedFloatMode(const FloatMode& mode)
    {
#if defined(VXTEST_HAS_MXCSR)
        constexpr unsigned kFlushBits = 0x8040; // FTZ (bit 15) and DAZ (bit 6)
        saved = _mm_getcsr();
        _mm_setcsr(mode.flushDenormals ? (saved | kFlushBits) : (saved & ~kFlushBits));
#else
        (void) mode;
#endif
    }

    ~ScopedFloatMode()
    {
#if defined(VXTEST_HAS_MXCSR)
        _mm_setcsr(saved);
#endif
    }

    ScopedFloatMode(const ScopedFloatMode&) = delete;
    ScopedFloatMode& operator=(const ScopedFloatMode&) = delete;

private:
    [[maybe_unused]] unsigned saved = 0;
};
} // namespace VXTest
