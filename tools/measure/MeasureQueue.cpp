#include "MeasureQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

void measureAll (const std::vector<MeasureInput>& inputs,
                 int jobs,
                 const MeasureOptions& options,
                 const std::function<void (FileMeasurement&&)>& deliver,
                 const std::function<void (const QueueProgress&)>& progress)
{
    std::vector<std::optional<FileMeasurement>> finished (inputs.size());
    std::mutex mutex;
    std::condition_variable someFinished;
    std::atomic<std::size_t> next { 0 };

    QueueProgress state;
    state.files = inputs.size();
    for (const auto& input : inputs)
        state.bytes += input.bytes;
    const auto start = std::chrono::steady_clock::now();

    {
        std::vector<std::jthread> workers;
        const auto threads = std::clamp<std::size_t> (static_cast<std::size_t> (std::max (1, jobs)), 1, std::max<std::size_t> (1, inputs.size()));
        for (std::size_t t = 0; t < threads; ++t)
        {
            workers.emplace_back ([&]
                                  {
                                      // Format readers keep decoding state, so every thread has its own.
                                      juce::AudioFormatManager formats;
                                      formats.registerBasicFormats();
                                      for (auto i = next++; i < inputs.size(); i = next++)
                                      {
                                          auto result = measureFile (inputs[i].file, inputs[i].name, options, formats);
                                          const std::scoped_lock lock (mutex);
                                          finished[i] = std::move (result);
                                          someFinished.notify_one();
                                      }
                                  });
        }

        for (std::size_t delivered = 0; delivered < inputs.size();)
        {
            std::optional<FileMeasurement> result;
            {
                std::unique_lock lock (mutex);
                someFinished.wait_for (lock, std::chrono::milliseconds (250), [&]
                                       {
                                           return finished[delivered].has_value();
                                       });
                if (finished[delivered])
                {
                    result = std::move (finished[delivered]);
                    finished[delivered].reset();
                }
            }

            if (result)
            {
                state.filesDone = ++delivered;
                state.bytesDone += inputs[delivered - 1].bytes;
                state.audioSeconds += result->seconds;
                deliver (std::move (*result));
            }
            state.elapsedSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            progress (state);
        }
    }
}
