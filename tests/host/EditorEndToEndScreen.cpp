#include "EditorEndToEndScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <memory>

namespace halvorine::endtoend
{
namespace
{
    struct DisplayCloser
    {
        void operator() (Display* d) const { XCloseDisplay (d); }
    };
    using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

    DisplayPtr openDisplay() { return DisplayPtr (XOpenDisplay (nullptr)); }
} // namespace

juce::Image grabScreen (juce::Rectangle<int> area)
{
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    const auto display = openDisplay();
    if (display == nullptr)
        return result;

    auto* image = XGetImage (display.get(), DefaultRootWindow (display.get()), area.getX(), area.getY(), static_cast<unsigned> (area.getWidth()), static_cast<unsigned> (area.getHeight()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return result;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            result.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> ((pixel >> 16) & 0xff), static_cast<juce::uint8> ((pixel >> 8) & 0xff), static_cast<juce::uint8> (pixel & 0xff)));
        }

    XDestroyImage (image);
    return result;
}

void click (juce::Point<int> screenPosition)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return;

    XTestFakeMotionEvent (display.get(), -1, screenPosition.x, screenPosition.y, CurrentTime);
    XTestFakeButtonEvent (display.get(), 1, True, 30);
    XTestFakeButtonEvent (display.get(), 1, False, 60);
    XFlush (display.get());
    XSync (display.get(), False);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int different = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++different;
    return different;
}

int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}
} // namespace halvorine::endtoend
