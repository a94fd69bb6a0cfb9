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

void PageSaves::save (const juce::Array<juce::var>& arguments, juce::WebBrowserComponent::NativeFunctionCompletion completion)
{
    const auto picture = arguments.isEmpty() ? juce::var() : arguments.getReference (0);
    if (const auto refused = pagepicture::refusedUnread (picture))
    {
        completion (answer ({ { "problem", *refused } }));
        return;
    }

    const auto when = juce::Time::getCurrentTime();
    TakeSaver::Request request { .chosenFolder = processor.saveFolder.chosen(),
                                 .take = takeAsItStands (processor),
                                 .picture = picture.toString(),
                                 .when = when };
    processor.takeSaver.save (std::move (request),
                              [self = juce::WeakReference<PageSaves> (this), completion] (const juce::File& folder, const takefiles::Outcome& outcome)
                              {
                                  juce::MessageManager::callAsync ([self, completion, folder, outcome]
                                                                   {
                                                                       // The completion points into the window's web view.
                                                                       if (self == nullptr)
                                                                           return;
                                                                       const auto path = folder.getFullPathName();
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
        completion (answer ({ { "chosen", false } }));
        return;
    }

    // The chooser opens on the folder saves go to; finding the default reads
    // the user's settings, as the chooser reads folders, on this thread.
    const auto start = processor.saveFolder.chosen().value_or (SaveFolder::byDefault());
    chooser = std::make_unique<juce::FileChooser> ("Where Halvorine saves takes", start);
    choosing = true;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [self = juce::WeakReference<PageSaves> (this), completion] (const juce::FileChooser& closed)
                          {
                              if (self == nullptr)
                                  return;
                              self->choosing = false;
                              const auto picked = closed.getResult();
                              if (picked == juce::File())
                              {
                                  completion (answer ({ { "chosen", false } }));
                                  return;
                              }
                              self->processor.saveFolder.choose (picked);
                              // The host then knows its session has something new to save.
                              self->processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
                              completion (answer ({ { "folder", picked.getFullPathName() }, { "chosen", true } }));
                          });
}
