#pragma once
// Helpers for the front-panel control tests: a GUI runtime for the whole program, the message pump,
// and pixel checks on rendered components.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>

namespace juce
{
// The Linux message loop's own pump.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace VXControls
{
// Our own connection to the X server, through the same libX11 that JUCE loads at run time.
struct XClient
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* display = nullptr;

    template <typename Fn>
    Fn symbol(void* lib, const char* name) const
    {
        return lib != nullptr ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
    }

    XClient()
    {
        if (auto open = symbol<void* (*)(const char*)>(x11, "XOpenDisplay"))
            display = open(nullptr);
    }

    // A bare virtual display has no window manager, so the window-manager atoms that JUCE only looks
    // up (and would then use as 0) do not exist yet. Creating them lets windows open normally; the
    // connection stays open so the server keeps them.
    void createWindowManagerAtoms() const
    {
        auto intern = symbol<unsigned long (*)(void*, const char*, int)>(x11, "XInternAtom");
        if (display == nullptr || intern == nullptr)
            return;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
                                  "_NET_WM_NAME", "_NET_WM_ICON", "_MOTIF_WM_HINTS", "_NET_WM_PID",
                                  "_NET_ACTIVE_WINDOW", "_NET_WM_USER_TIME", "_NET_FRAME_EXTENTS",
                                  "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE",
                                  "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE",
                                  "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN",
                                  "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN", "UTF8_STRING" })
            intern(display, name, 0);
        if (auto sync = symbol<int (*)(void*, int)>(x11, "XSync"))
            sync(display, 0);
    }
};

inline XClient& xClient()
{
    static XClient client;
    return client;
}

class GuiRuntime : public ::testing::Environment
{
public:
    void SetUp() override
    {
        xClient().createWindowManagerAtoms();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

inline ::testing::Environment* const guiRuntime = ::testing::AddGlobalTestEnvironment(new GuiRuntime);

// Dispatches messages for `ms` milliseconds: enough to let new windows settle, never a promise that
// a timer has fired or a window-system event has arrived (a busy machine may take far longer).
inline void pumpMessages(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// Dispatches messages until `done` holds; false when it still does not after `timeoutMs`. Whatever
// a timer, the window system or another program brings about is waited for this way.
template <typename Condition>
bool pumpUntil(Condition done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages(5);
    }
    return true;
}

// The component as it paints itself, at one image pixel per component pixel.
inline juce::Image render(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

// True when every channel of `actual` lies within `tolerance` of `expected` (antialiasing and
// gradient rounding move edge pixels a little).
inline bool near(juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(actual.getAlpha(), expected.getAlpha()) && close(actual.getRed(), expected.getRed())
        && close(actual.getGreen(), expected.getGreen()) && close(actual.getBlue(), expected.getBlue());
}

inline ::testing::AssertionResult pixelIs(const juce::Image& image, int x, int y, juce::Colour expected,
                                          int tolerance = 6)
{
    const auto actual = image.getPixelAt(x, y);
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString(true)
                                         << ", expected " << expected.toDisplayString(true);
}

// First row, from the top, whose pixel in column x is not fully transparent; -1 when none is.
inline int firstOpaqueRow(const juce::Image& image, int x)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt(x, y).getAlpha() > 0)
            return y;
    return -1;
}

inline bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Bounding box of the pixels that satisfy `match`.
template <typename Match>
juce::Rectangle<int> boundsOf(const juce::Image& image, Match match)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (match(image.getPixelAt(x, y)))
            {
                const juce::Rectangle<int> px(x, y, 1, 1);
                box = any ? box.getUnion(px) : px;
                any = true;
            }
    return box;
}

// Writes a picture for a person to look at, only when VEXOLIN_PNG_DIR names a directory.
inline void savePicture(const juce::Image& image, const char* name)
{
    const char* dir = std::getenv("VEXOLIN_PNG_DIR");
    if (dir == nullptr)
        return;
    const juce::File file = juce::File(dir).getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace VXControls
