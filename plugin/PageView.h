#pragma once

#include "ContractText.h"
#include "contract/PageEvents.h"

#include <juce_core/juce_core.h>

#include <optional>

// The page's two faces. The choice is kept with the plug-in's state and
// travels to and from the page by these names.
enum class PageView
{
    dials,
    history
};

inline juce::String nameOf (PageView view)
{
    return juceText (view == PageView::history ? contract::views::history : contract::views::dials);
}

inline std::optional<PageView> pageViewCalled (const juce::String& name)
{
    for (const auto view : { PageView::dials, PageView::history })
        if (name == nameOf (view))
            return view;
    return std::nullopt;
}
