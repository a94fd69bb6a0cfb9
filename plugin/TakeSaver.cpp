#include "TakeSaver.h"

#include "PagePicture.h"
#include "SaveFolder.h"

TakeSaver::~TakeSaver()
{
    // Every save asked for is written before the plug-in goes.
    while (pool != nullptr && pool->getNumJobs() > 0)
        juce::Thread::sleep (5);
}

void TakeSaver::save (Request request, Done done)
{
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (juce::ThreadPoolOptions {}.withThreadName ("Halvorine saves").withNumberOfThreads (1));

    pool->addJob ([request = std::move (request), done = std::move (done)]
                  {
                      const auto folder = request.chosenFolder.value_or (SaveFolder::byDefault());
                      const auto picture = pagepicture::decode (request.picture);
                      if (const auto* problem = std::get_if<juce::String> (&picture))
                          done (folder, { {}, *problem });
                      else
                          done (folder, takefiles::save (folder, ! request.chosenFolder.has_value(), request.take, std::get<juce::MemoryBlock> (picture), request.when));
                  });
}
