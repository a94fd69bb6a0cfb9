#include "PageSaves.h"

#include "PagePicture.h"
#include "TakeAsItStands.h"

namespace
{
juce::var answer (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    const juce::DynamicObject::Ptr object = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        object->setProperty (name, value);
    return object.get();
}
} // namespace

PageSaves::PageSaves (QuorvelAudioProcessor& p)
    : processor (p)
{
}

PageSaves::~PageSaves() = default;

juce::File PageSaves::folder() const
{
    return processor.saveFolder.chosen().value_or (SaveFolder::byDefault());
}

void PageSaves::save (const juce::Array<juce::var>& arguments, juce::WebBrowserComponent::NativeFunctionCompletion completion)
{
    const auto where = folder();
    const auto picture = arguments.isEmpty() ? juce::var() : arguments.getReference (0);
    if (const auto refused = pagepicture::refusedUnread (picture))
    {
        completion (answer ({ { "folder", where.getFullPathName() }, { "problem", *refused } }));
        return;
    }

    const auto when = juce::Time::getCurrentTime();
    TakeSaver::Request request { .folder = where,
                                 .makeFolder = ! processor.saveFolder.chosen().has_value(),
                                 .take = takeAsItStands (processor),
                                 .picture = picture.toString(),
                                 .when = when };
    processor.takeSaver.save (std::move (request),
                              [self = juce::WeakReference<PageSaves> (this), completion, where] (const takefiles::Outcome& outcome)
                              {
                                  juce::MessageManager::callAsync ([self, completion, where, outcome]
                                                                   {
                                                                       // The completion points into the window's web view.
                                                                       if (self == nullptr)
                                                                           return;
                                                                       const auto path = where.getFullPathName();
                                                                       completion (outcome.problem.isEmpty() ? answer ({ { "folder", path }, { "name", outcome.name } })
                                                                                                             : answer ({ { "folder", path }, { "problem", outcome.problem } }));
                                                                   });
                              });
}

void PageSaves::chooseFolder (const juce::Array<juce::var>&, juce::WebBrowserComponent::NativeFunctionCompletion completion)
{
    // One chooser at a time; a second ask is answered as if it was closed.
    if (choosing)
    {
        completion (answer ({ { "folder", folder().getFullPathName() }, { "chosen", false } }));
        return;
    }

    const auto start = folder();
    chooser = std::make_unique<juce::FileChooser> ("Where Halvorine saves takes", start.isDirectory() ? start : start.getParentDirectory());
    choosing = true;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [self = juce::WeakReference<PageSaves> (this), completion] (const juce::FileChooser& closed)
                          {
                              if (self == nullptr)
                                  return;
                              self->choosing = false;
                              const auto picked = closed.getResult();
                              const auto chosen = picked != juce::File() && picked.isDirectory();
                              if (chosen)
                                  self->processor.saveFolder.choose (picked);
                              completion (answer ({ { "folder", self->folder().getFullPathName() }, { "chosen", chosen } }));
                          });
}
