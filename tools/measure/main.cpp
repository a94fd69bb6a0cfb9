#include "CommandLine.h"
#include "InputWalk.h"
#include "MeasureQueue.h"
#include "ProgressLine.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    auto parsed = parseCommandLine (argc, argv);
    if (const auto* status = std::get_if<int> (&parsed))
        return *status;
    const auto& options = std::get<ToolOptions> (parsed);

    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (const auto& input : options.inputs)
        arguments.add (juce::String::fromUTF8 (input.c_str()));
    const auto inputs = walkInputs (arguments);

    ProgressLine progress (std::cerr, ! options.quiet && standardErrorIsTerminal());
    const auto writer = makeRecordWriter (options.format, std::cout, fileRecordKeys (options.target.has_value()));

    bool allMeasured = true;
    bool allPass = true;
    measureAll (
        inputs,
        options.jobs,
        options.measure,
        [&] (FileMeasurement&& file)
        {
            progress.erase();
            std::cerr << file.notes;
            if (! file.measured())
            {
                std::cerr << "halvorine-measure: cannot read " << file.name.toStdString() << ": " << *file.problem << '\n';
                allMeasured = false;
                return;
            }
            std::cout << file.logLines;
            const auto record = fileRecord (file, options.target);
            allPass = passes (record) && allPass;
            writer->write (record);
        },
        [&] (const QueueProgress& state) { progress.show (state); });
    progress.erase();

    if (inputs.empty())
        std::cerr << "halvorine-measure: no audio files found\n";
    if (! allMeasured || inputs.empty())
        return exitStatus::unreadable;
    return allPass ? exitStatus::ok : exitStatus::targetMissed;
}
