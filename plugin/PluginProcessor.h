#pragma once

#include "PageView.h"
#include "meter/LoudnessHistory.h"
#include "meter/LoudnessMeter.h"
#include "meter/Needle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in: passes audio through untouched and measures it. Readings are
// published as independent lock-free atomics for the editor's timer; nothing
// here locks or allocates on the audio thread.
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

    // The published readings; MeterReadings.h gives each its key and format.
    std::atomic<float> vuL { 0.0f }, vuR { 0.0f };
    // The peaks are the host block's linear magnitudes: turned into dBFS where
    // they are read, a few dozen times a second, not for every host block.
    std::atomic<float> samplePeakL { 0.0f }, samplePeakR { 0.0f };
    std::atomic<float> truePeakL { 0.0f }, truePeakR { 0.0f };
    LoudnessMeter loudness;
    std::atomic<float> lufsST { loudness::noLoudness }, lufsI { loudness::noLoudness };
    std::atomic<float> lra { loudness::noRange };
    std::atomic<float> lufsM { loudness::noLoudness };
    std::atomic<float> maxMomentary { loudness::noLoudness }, maxShortTerm { loudness::noLoudness };
    std::atomic<float> plr { loudness::noRatio };

    // Set by the editor; taken by the next non-empty audio block.
    std::atomic<bool> resetRequested { false };

    // The loudness of the take, point by point; the editor reads it.
    const LoudnessHistory& history() const noexcept { return loudnessHistory; }

    // The page's face, saved with the state; the editor reads and sets it.
    std::atomic<PageView> pageView { PageView::dials };

    // The window's scale over its designed size, saved with the state; the
    // editor opens at it and keeps it as the window is resized.
    std::atomic<double> windowScale { 1.0 };

    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<PageView>::is_always_lock_free);
    static_assert (std::atomic<double>::is_always_lock_free);

private:
    void publishLoudness() noexcept;
    bool transportJustStarted() noexcept;
    void startTake() noexcept;
    void measureLoudnessAndPeaks (const float* left, const float* right, bool stereo, int numSamples, bool silent) noexcept;

    double sampleRate = 44100.0;
    float invSampleRate = static_cast<float> (1.0 / 44100.0);
    std::array<Needle, 2> needle {};
    std::array<std::array<float, 12>, 2> truePeakHistory {};
    bool wasPlaying = false;
    LoudnessHistory loudnessHistory;
    float blockTruePeak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessor)
};
