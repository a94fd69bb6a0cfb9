#pragma once

// Inter-sample peak of one channel over one block, by 4x polyphase
// interpolation with the filter of ITU-R BS.1770-4 Annex 2. `history` holds
// the channel's last 12 sanitised input samples, newest first, and carries the
// oversampled signal across block boundaries. Returns a linear magnitude: the
// largest of every input sample and its four interpolated values; 0 when that
// is not finite. numSamples must be at least 1.
namespace truepeak
{
inline constexpr int taps = 12;

// The ways the filter can run, narrowest first. The wider ones compute runs
// of 8 or 16 consecutive samples side by side, each lane adding its products
// in the same order as the portable form, so every path gives the same bits.
enum class Path
{
    portable,
    avx,
    avx512
};

// The widest path this processor runs, found once at start-up.
Path widestPath() noexcept;

// What a stretch of one channel peaked at: its largest sample magnitude and
// its largest interpolated one, the latter infinite after an overflow.
struct Peaks
{
    float samples = 0.0f;
    float interpolated = 0.0f;

    void take (const Peaks& more) noexcept;

    // The stretch's true peak: 0 when it is not finite.
    float truePeak() const noexcept;
};

// runTruePeak()'s work with the two peaks apart.
Peaks measure (const float* samples, int numSamples, float* history, Path path = widestPath()) noexcept;

// Phases 0 and 1 of the interpolator, first tap on the newest sample.
// Phase 2 is phase 1 reversed and phase 3 is phase 0 reversed.
inline constexpr float phase0[taps] = {
    0.0017089843750f,
    0.0109863281250f,
    -0.0196533203125f,
    0.0332031250000f,
    -0.0594482421875f,
    0.1373291015625f,
    0.9721679687500f,
    -0.1022949218750f,
    0.0476074218750f,
    -0.0266113281250f,
    0.0148925781250f,
    -0.0083007812500f
};
inline constexpr float phase1[taps] = {
    -0.0291748046875f,
    0.0292968750000f,
    -0.0517578125000f,
    0.0891113281250f,
    -0.1665039062500f,
    0.4650878906250f,
    0.7797851562500f,
    -0.2003173828125f,
    0.1015625000000f,
    -0.0582275390625f,
    0.0330810546875f,
    -0.0189208984375f
};
} // namespace truepeak

// path: which way to run the filter; tests force each in turn. A path wider
// than the processor runs falls back to the widest it does.
float runTruePeak (const float* samples, int numSamples, float* history, truepeak::Path path = truepeak::widestPath()) noexcept;
