#pragma once

#include "MeterReadings.h"
#include "PageView.h"
#include "SaveFolder.h"
#include "TakeSaver.h"
#include "meter/MeterEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in: passes audio through untouched and has the meter engine measure
// it. The engine's readings are published as independent lock-free atomics for
// the editor's timer; nothing here locks or allocates on the audio thread.
class QuorvelAudioProcessor : public juce::AudioProcessor
{
public:
    QuorvelAudioProcessor();
    ~QuorvelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState apvts;

    // The engine's readings after the last block, for the editor's timer.
    PublishedReadings published;

    // Set by the editor; taken by the next non-empty audio block.
    std::atomic<bool> resetRequested { false };

    // The loudness of the take, point by point; the editor reads it.
    const LoudnessHistory& history() const noexcept { return engine.history(); }

    // Audio thread only, or while no audio is processed.
    const MeterEngine& meterEngine() const noexcept { return engine; }

    // The page's face, saved with the state; the editor reads and sets it.
    std::atomic<PageView> pageView { PageView::dials };

    // The window's scale over its designed size, saved with the state; the
    // editor opens at it and keeps it as the window is resized.
    std::atomic<double> windowScale { 1.0 };

    // Where the page's saves of the take go, kept with the state, and what
    // writes them: a save works on copies, so it may outlive the editor.
    SaveFolder saveFolder;
    TakeSaver takeSaver;

    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<PageView>::is_always_lock_free);
    static_assert (std::atomic<double>::is_always_lock_free);

private:
    bool transportPlaying() const noexcept;

    MeterEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessor)
};

// Every reading as the editor shows it; see PublishedReadings::snapshot().
inline MeterSnapshot readMeterSnapshot (const QuorvelAudioProcessor& processor) noexcept
{
    return processor.published.snapshot();
}
