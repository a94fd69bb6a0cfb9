#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// The loudness of the take so far, one point per completed 100 ms block,
// written by the audio thread and read by the message thread.
//
// Memory is reserved once, at construction. The newest points sit in a ring at
// full resolution; when it is full its two oldest points are merged into one
// point of twice the span in the next, coarser ring, and so on: each ring
// covers twice the time per point of the one before. A long take thus keeps
// its beginning, at a resolution that halves with age, and every point's time
// follows from its ring and its position alone. Rings of whole points, rather
// than halving a region in place, mean that a point, once written, never
// changes while it stays where the reader may look, so the reader only needs
// to know whether the writer has moved points between rings meanwhile.
//
// One writer (push, startTake) and one reader (read); neither locks nor waits.
class LoudnessHistory
{
public:
    struct Point
    {
        std::uint64_t endBlock; // 100 ms blocks from the take's start to the end of the point's span
        float momentary;
        float shortTerm;
        float integrated;
        float truePeak; // dBTP
    };

    // Where a reader has got to: which take, and the end of the last point it has.
    struct Cursor
    {
        std::uint32_t take = 0;
        std::uint64_t endBlock = 0;
    };

    struct Layout
    {
        int fullResolutionPoints; // guaranteed at 100 ms, however long the take
        int pointsPerCoarserRing;
        int coarserRings;
    };

    // Two hours at full resolution; the coarser rings then reach back more than
    // 25 years, beyond which a take loses its oldest points.
    static constexpr Layout defaultLayout { 72'000, 4096, 20 };

    explicit LoudnessHistory (Layout = defaultLayout);
    ~LoudnessHistory();

    // Audio thread: one completed 100 ms block, its loudness readings (LUFS) as
    // they stand at its end and the highest true peak within it, a linear
    // magnitude. A merged point holds the highest momentary and short-term
    // values of its span, the integrated loudness at its end and its highest
    // true peak.
    void push (float momentary, float shortTerm, float integrated, float truePeakMagnitude) noexcept;
    void startTake() noexcept;

    // Message thread. Copies into `out`, oldest first, the points after the
    // cursor (all of a take the cursor does not name) and moves the cursor on.
    // A point merged since the reader last looked, of which the reader already
    // has the first part, comes whole: its end follows the cursor, its start
    // may not. Returns how many were copied; 0 also when the writer kept moving
    // points under the reader, which the next call retries.
    std::size_t read (Cursor& cursor, std::span<Point> out) const noexcept;

    std::size_t bytesReserved() const noexcept;
    std::uint32_t currentTake() const noexcept { return take.load (std::memory_order_acquire); }

private:
    struct Slot
    {
        std::atomic<float> momentary, shortTerm, integrated, truePeak;
    };

    struct Ring
    {
        Slot* slots = nullptr;
        std::uint64_t capacity = 0;
        std::atomic<std::uint64_t> begin { 0 }, end { 0 }; // indices of points since the take started
    };

    struct Values
    {
        float momentary, shortTerm, integrated, truePeak;
    };

    void append (std::size_t ringIndex, const Values&) noexcept;
    Values valuesAt (const Ring&, std::uint64_t index) const noexcept;
    std::optional<std::size_t> readOnce (Cursor&, std::span<Point> out) const noexcept;

    std::unique_ptr<Slot[]> storage;
    std::size_t slotCount = 0;
    std::unique_ptr<Ring[]> rings;
    std::size_t ringCount = 0;

    // Odd while the writer moves points between rings or starts a take.
    std::atomic<std::uint64_t> changes { 0 };
    std::atomic<std::uint32_t> take { 1 };

    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
