#pragma once

#include "meter/LoudnessHistory.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <vector>

// The single-line JSON text of the page's "history" event: the take's number
// and, oldest first, five numbers per point: the seconds from the take's start
// to the end of the point's span (one decimal), then momentary, short-term and
// integrated loudness and the true peak with the decimals of the meter payload.
juce::String makeHistoryPayload (std::uint32_t take, std::span<const LoudnessHistory::Point> points);

// What of the history a page still lacks, handed out a piece at a time, so a
// long take reaches a new page over a few timer ticks instead of one long one.
class HistoryFeed
{
public:
    static constexpr std::size_t pointsPerPiece = 2048;

    // The next "history" payload, or nothing when the page has every point.
    std::optional<juce::String> next (const LoudnessHistory&);

    // A page that has just started holds nothing: it is owed the take from its
    // first point. Until one has started, nothing is sent.
    void pageStarted() noexcept;

    // Whether the page may still lack more than a piece holds: a new page, or
    // the last piece handed out was full.
    bool behind() const noexcept { return lastCount == pointsPerPiece; }

private:
    bool pageListening = false;
    std::size_t lastCount = 0;
    LoudnessHistory::Cursor cursor;
    std::vector<LoudnessHistory::Point> piece = std::vector<LoudnessHistory::Point> (pointsPerPiece);
};
