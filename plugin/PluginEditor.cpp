#include "PluginEditor.h"

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p)
{
    setSize (560, 360);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor() = default;

void QuorvelAudioProcessorEditor::paint (juce::Graphics&) {}

void QuorvelAudioProcessorEditor::resized() {}
