#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "EmbeddedWindows.h"

#include "XErrorsDropped.h"

#if JUCE_LINUX
namespace
{
// The children of an X window, in stacking order.
std::vector<::Window> childrenOf (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> result;
    if (juce::X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        juce::X11Symbols::getInstance()->xFree (children);
    }
    return result;
}

bool viewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}
} // namespace

// JUCE embeds each foreign window into a host window of its own, a child of
// the component's window: the embedded windows are the hosts' children.
bool embeddedWindowsViewable (const juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return true;

    bool allViewable = true;
    // A window that goes away between the calls is no longer ours to judge,
    // and nor is what a host does to our own window: a host may hide it.
    withXErrorsDropped ([&]
                        {
                            juce::XWindowSystemUtilities::ScopedXLock lock;
                            const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
                            if (! viewable (display, window))
                                return;
                            for (const auto host : childrenOf (display, window))
                                for (const auto embedded : childrenOf (display, host))
                                    allViewable = allViewable && viewable (display, embedded);
                        });
    return allViewable;
}
#else
bool embeddedWindowsViewable (const juce::Component&)
{
    return true;
}
#endif
