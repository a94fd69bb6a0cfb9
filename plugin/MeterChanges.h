#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Which meter payloads the page needs. The page keeps showing the last payload
// it got, so the same text again would cost the message thread, the web view
// and the page a frame each for nothing. A page that has just started (opened,
// reopened or reloaded) has none yet and is owed the present one, changed or not.
class MeterChanges
{
public:
    // True when the page lacks `payload`; it then counts as sent.
    bool take (const juce::String& payload)
    {
        if (lastSent.has_value() && *lastSent == payload)
            return false;
        lastSent = payload;
        return true;
    }

    void pageStarted() noexcept { lastSent.reset(); }

private:
    std::optional<juce::String> lastSent;
};
