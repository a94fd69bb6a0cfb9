#include "MeterPayload.h"

#include "PluginProcessor.h"

#include <array>
#include <charconv>

namespace
{
// std::to_chars ignores both the C and the C++ global locale, unlike stream
// formatting (juce::String's own included), which follows the global locale.
void appendFixed (juce::String& text, float value, int decimals)
{
    std::array<char, 64> digits {};
    const auto result = std::to_chars (digits.data(), digits.data() + digits.size(),
                                       static_cast<double> (value), std::chars_format::fixed, decimals);
    text.appendCharPointer (juce::CharPointer_ASCII (digits.data()),
                            juce::CharPointer_ASCII (result.ptr));
}

void appendMember (juce::String& text, const char* key, float value, int decimals)
{
    text << key;
    appendFixed (text, value, decimals);
}
} // namespace

MeterSnapshot readMeterSnapshot (const QuorvelAudioProcessor& p) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    return { p.vuL.load (relaxed), p.vuR.load (relaxed), p.pkL.load (relaxed), p.pkR.load (relaxed),
             p.tpL.load (relaxed), p.tpR.load (relaxed), p.lufsST.load (relaxed), p.lufsI.load (relaxed),
             p.lra.load (relaxed) };
}

juce::String makeMeterPayload (const MeterSnapshot& m)
{
    juce::String text;
    text.preallocateBytes (160);
    appendMember (text, "{\"vuL\":", m.vuL, 6);
    appendMember (text, ",\"vuR\":", m.vuR, 6);
    appendMember (text, ",\"pkL\":", m.pkL, 2);
    appendMember (text, ",\"pkR\":", m.pkR, 2);
    appendMember (text, ",\"lufsST\":", m.lufsST, 2);
    appendMember (text, ",\"lufsI\":", m.lufsI, 2);
    appendMember (text, ",\"tpL\":", m.tpL, 2);
    appendMember (text, ",\"tpR\":", m.tpR, 2);
    appendMember (text, ",\"lra\":", m.lra, 2);
    text << "}";
    return text;
}
