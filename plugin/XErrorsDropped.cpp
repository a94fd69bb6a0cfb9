#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XErrorsDropped.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
namespace
{
int dropError (::Display*, XErrorEvent*) { return 0; }

// Errors arrive after the requests that caused them; a round trip delivers
// every one that is owed, so each lands under the handler its request ran under.
void collectOwedErrors (::Display* display)
{
    juce::X11Symbols::getInstance()->xSync (display, False);
}
} // namespace

void withXErrorsDropped (const std::function<void()>& action)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
    {
        action();
        return;
    }

    collectOwedErrors (display);
    const auto previousHandler = juce::X11Symbols::getInstance()->xSetErrorHandler (dropError);
    action();
    collectOwedErrors (display);
    juce::X11Symbols::getInstance()->xSetErrorHandler (previousHandler);
}
#else
void withXErrorsDropped (const std::function<void()>& action)
{
    action();
}
#endif
