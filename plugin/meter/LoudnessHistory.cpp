#include "LoudnessHistory.h"

#include "Levels.h"
#include "Loudness.h"

#include <algorithm>
#include <cmath>

namespace
{
// Readings below anything measurable, or not finite, become "no reading", so
// that the highest of a merged span is always well defined.
float loudnessOrNone (float lufs) noexcept
{
    return std::isfinite (lufs) && lufs > loudness::noLoudness ? lufs : loudness::noLoudness;
}

// A reader is slower than the writer's merges by orders of magnitude, so a
// read that keeps colliding with them is left for the next call.
constexpr int readAttempts = 4;
} // namespace

LoudnessHistory::LoudnessHistory (Layout layout)
{
    // Merging takes two points at a time, so no ring can hold fewer; the
    // finest keeps one more than promised, as it merges on reaching capacity.
    const auto finest = static_cast<std::uint64_t> (std::max (2, layout.fullResolutionPoints + 1));
    const auto coarser = static_cast<std::uint64_t> (std::max (2, layout.pointsPerCoarserRing));

    ringCount = 1 + static_cast<std::size_t> (std::clamp (layout.coarserRings, 0, 40));
    rings = std::make_unique<Ring[]> (ringCount);
    slotCount = static_cast<std::size_t> (finest + coarser * (ringCount - 1));
    storage = std::make_unique<Slot[]> (slotCount);

    Slot* next = storage.get();
    for (std::size_t r = 0; r < ringCount; ++r)
    {
        rings[r].slots = next;
        rings[r].capacity = r == 0 ? finest : coarser;
        next += rings[r].capacity;
    }
}

LoudnessHistory::~LoudnessHistory() = default;

std::size_t LoudnessHistory::bytesReserved() const noexcept
{
    return sizeof (*this) + slotCount * sizeof (Slot) + ringCount * sizeof (Ring);
}

void LoudnessHistory::push (float momentary, float shortTerm, float integrated, float truePeakMagnitude) noexcept
{
    append (0, { loudnessOrNone (momentary), loudnessOrNone (shortTerm), loudnessOrNone (integrated), linearToDbfs (truePeakMagnitude) });
}

void LoudnessHistory::startTake() noexcept
{
    const auto before = changes.load (std::memory_order_relaxed);
    changes.store (before + 1, std::memory_order_relaxed);
    for (std::size_t r = 0; r < ringCount; ++r)
    {
        rings[r].begin.store (0, std::memory_order_release);
        rings[r].end.store (0, std::memory_order_release);
    }
    take.store (take.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    changes.store (before + 2, std::memory_order_release);
}

// Stores into slots are releases: a reader that sees a slot's new value then
// also sees the change count that tells it the slot was reused.
void LoudnessHistory::append (std::size_t ringIndex, const Values& first) noexcept
{
    const auto before = changes.load (std::memory_order_relaxed);
    bool moving = false;
    Values values = first;

    for (std::size_t r = ringIndex; r < ringCount; ++r)
    {
        Ring& ring = rings[r];
        const auto begin = ring.begin.load (std::memory_order_relaxed);
        const auto end = ring.end.load (std::memory_order_relaxed);
        const bool full = end - begin == ring.capacity;

        Values merged {};
        if (full)
        {
            if (! moving)
                changes.store (before + 1, std::memory_order_relaxed);
            moving = true;

            const auto older = valuesAt (ring, begin);
            const auto newer = valuesAt (ring, begin + 1);
            merged = { std::max (older.momentary, newer.momentary), std::max (older.shortTerm, newer.shortTerm), newer.integrated, std::max (older.truePeak, newer.truePeak) };
            ring.begin.store (begin + 2, std::memory_order_release);
        }

        Slot& slot = ring.slots[end % ring.capacity];
        slot.momentary.store (values.momentary, std::memory_order_release);
        slot.shortTerm.store (values.shortTerm, std::memory_order_release);
        slot.integrated.store (values.integrated, std::memory_order_release);
        slot.truePeak.store (values.truePeak, std::memory_order_release);
        ring.end.store (end + 1, std::memory_order_release);

        // The coarsest ring, once full, lets its oldest points go.
        if (! full)
            break;
        values = merged;
    }

    if (moving)
        changes.store (before + 2, std::memory_order_release);
}

LoudnessHistory::Values LoudnessHistory::valuesAt (const Ring& ring, std::uint64_t index) const noexcept
{
    const Slot& slot = ring.slots[index % ring.capacity];
    return { slot.momentary.load (std::memory_order_acquire), slot.shortTerm.load (std::memory_order_acquire), slot.integrated.load (std::memory_order_acquire), slot.truePeak.load (std::memory_order_acquire) };
}

std::size_t LoudnessHistory::read (Cursor& cursor, std::span<Point> out) const noexcept
{
    for (int attempt = 0; attempt < readAttempts; ++attempt)
        if (const auto copied = readOnce (cursor, out))
            return *copied;
    return 0;
}

// A point at index n of ring k spans the blocks from n * 2^k up to (n + 1) * 2^k.
std::optional<std::size_t> LoudnessHistory::readOnce (Cursor& cursor, std::span<Point> out) const noexcept
{
    const auto changesBefore = changes.load (std::memory_order_acquire);
    if ((changesBefore & 1) != 0)
        return std::nullopt;

    const auto readTake = take.load (std::memory_order_acquire);
    auto from = readTake == cursor.take ? cursor.endBlock : 0;
    std::size_t copied = 0;

    for (std::size_t k = ringCount; k-- > 0 && copied < out.size();)
    {
        const Ring& ring = rings[k];
        const auto begin = ring.begin.load (std::memory_order_acquire);
        const auto end = ring.end.load (std::memory_order_acquire);

        // A point merged from finer ones of which the reader has only some comes
        // whole, so the reader's copy has no gap; its end still follows `from`.
        for (auto n = std::max (begin, from >> k); n < end && copied < out.size(); ++n)
        {
            const auto values = valuesAt (ring, n);
            out[copied++] = { (n + 1) << k, values.momentary, values.shortTerm, values.integrated, values.truePeak };
            from = (n + 1) << k;
        }
    }

    if (changes.load (std::memory_order_acquire) != changesBefore)
        return std::nullopt;

    cursor = { readTake, from };
    return copied;
}
