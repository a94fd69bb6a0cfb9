/*
 * Copies the take as it stands for a save. The history is read in fixed-size pieces through a
 * cursor, and the copy starts over if a new take begins mid-read. A summary is then built from the
 * published readings, the highest true peak of the copied points and a verdict against the chosen
 * target.
 */
#include "TakeAsItStands.h"

#include "ContractText.h"
#include "DeliveryJudgement.h"
#include "MainBus.h"
#include "contract/PageBounds.h"
#include "contract/Parameters.h"

#include <algorithm>

namespace
{
// Points copied per read: about seven minutes of full resolution.
constexpr std::size_t pointsPerRead = 4096;

float maxTruePeakOf (const std::vector<LoudnessHistory::Point>& points)
{
    // Starts from the summary's default peak, so an empty take reports that default.
    auto highest = TakeSummary {}.maxTruePeak;
    for (const auto& p : points)
        highest = std::max (highest, p.truePeak);
    return highest;
}

// The plug-in's target judges as the page does: the page's on-target bound
// about the chosen loudness, its true-peak limit as the ceiling.
std::optional<TakeVerdict> verdictOf (const QuorvelAudioProcessor& processor, float lufsI, float maxTruePeak)
{
    const auto& choices = contract::target.choices;
    // The choice parameter holds its index as a float. It is rounded, then clamped, so an index
    // past either end picks the first or last choice.
    const auto index = juce::roundToInt (processor.apvts.getRawParameterValue (juceText (contract::target.id))->load());
    const auto& choice = choices[static_cast<size_t> (std::clamp (index, 0, static_cast<int> (choices.size()) - 1))];
    // A choice with no loudness gets no verdict.
    if (! choice.lufs)
        return std::nullopt;

    const DeliveryTarget target { std::string (choice.label), static_cast<double> (*choice.lufs), contract::onTargetLu, contract::truePeakLimit };
    const auto verdict = judge (target, lufsI, maxTruePeak);
    return TakeVerdict { .target = target.name,
                         .targetLufs = target.lufs,
                         .tolerance = target.tolerance,
                         .maxTruePeak = target.maxTruePeak,
                         .pass = verdict.pass,
                         .why = verdict.reason,
                         .targetOffset = verdict.offset,
                         .truePeakMargin = verdict.truePeakMargin };
}
} // namespace

std::vector<LoudnessHistory::Point> copyOfTake (const LoudnessHistory& history)
{
    std::vector<LoudnessHistory::Point> points;
    // One buffer, allocated once, is reused for every read.
    std::vector<LoudnessHistory::Point> piece (pointsPerRead);
    LoudnessHistory::Cursor cursor;
    for (;;)
    {
        const auto takeBefore = cursor.take;
        const auto count = history.read (cursor, piece);
        // When the read moved the cursor onto a new take, the points copied so far belong to the
        // old one and are dropped.
        if (cursor.take != takeBefore)
            points.clear();
        // A read that yields nothing ends the copy.
        if (count == 0)
            return points;
        points.insert (points.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t> (count));
    }
}

Take takeAsItStands (const QuorvelAudioProcessor& processor)
{
    Take take;
    take.points = copyOfTake (processor.history());

    const auto readings = readMeterSnapshot (processor);
    auto& summary = take.summary;
    // With no points the take lasts 0 seconds; otherwise the last point's endBlock over 10, so 600
    // gives 60 s.
    summary.seconds = take.points.empty() ? 0.0 : static_cast<double> (take.points.back().endBlock) / 10.0;
    summary.sampleRate = processor.getSampleRate();
    summary.layout = layoutNameOf (processor.getChannelLayoutOfBus (true, 0)).toStdString();
    summary.lufsI = readings[readingIndex ("lufsI")];
    summary.lra = readings[readingIndex ("lra")];
    summary.maxMomentary = readings[readingIndex ("maxMomentary")];
    summary.maxShortTerm = readings[readingIndex ("maxShortTerm")];
    // Taken from the copied points, not the readings, so the peak agrees with the points saved.
    summary.maxTruePeak = maxTruePeakOf (take.points);
    summary.plr = readings[readingIndex ("plr")];
    // Judged on the loudness and peak stored just above.
    summary.verdict = verdictOf (processor, summary.lufsI, summary.maxTruePeak);
    return take;
}
