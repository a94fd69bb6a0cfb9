/*
 * Measures K-weighted loudness by first letting prepare() fix the rate, the measured layout, the
 * block length in samples and the filter coefficients, then starting from fullReset(). process()
 * cuts each call into stretches that end on a grid of ten steps per 100 ms block, and filters the
 * front pair and each weighted other channel into running energy sums. Each finished step hands
 * its growth in energy to the momentary loudness. Each finished block writes its per-lane energy
 * and length into a 30-slot ring, from which the short-term reading, the range histogram and the
 * integrated gating blocks are all derived. The running sums, runningCount and stepIndex are the
 * state shared between inStretches(), completeStep() and completeBlock().
 */
#include "LoudnessMeter.h"

#include "KWeightedEnergy.h"
#include "KWeighting.h"
#include "Levels.h"
#include "LoudnessRange.h"
#include "StereoPass.h"

#include <algorithm>
#include <cmath>

void LoudnessMeter::prepare (double effectiveSampleRate, const ChannelLayout& layout) noexcept
{
    sampleRate = effectiveSampleRate;
    measuredLayout = layout.usable() ? layout : ChannelLayout::stereo();
    frontLeft = measuredLayout.frontLeft();
    frontRight = measuredLayout.frontRight();
    // One 100 ms block in samples, rounded, so 48000 Hz gives 4800 and 44100 Hz gives 4410; the
    // floor of 1 keeps the block from being empty at tiny rates.
    blockLength = std::max (1, static_cast<int> (std::lround (0.1 * effectiveSampleRate)));

    shelfDesign = designKWeightingShelf (effectiveSampleRate);
    highPassDesign = designKWeightingHighPass (effectiveSampleRate);

    for (int c = 0; c < 2; ++c)
    {
        shelf[(size_t) c].takeCoefficientsFrom (shelfDesign);
        highPass[(size_t) c].takeCoefficientsFrom (highPassDesign);
    }

    // Asking with the layout's own count always returns the cached front pair with wholeLayout
    // true.
    const auto front = frontOf (measuredLayout.count);
    weightedOthers = 0;
    for (int c = 0; c < measuredLayout.count; ++c)
    {
        // Channels whose weight is not above zero, a NaN weight included, are skipped; the rest
        // are packed from slot 0 in layout order, and otherChannel maps each slot back to its
        // channel.
        if (c == front.left || c == front.right || ! (measuredLayout.weight (c) > 0.0f))
            continue;
        const auto o = (size_t) weightedOthers++;
        otherChannel[o] = c;
        otherWeight[o] = static_cast<double> (measuredLayout.weight (c));
        otherShelf[o].takeCoefficientsFrom (shelfDesign);
        otherHighPass[o].takeCoefficientsFrom (highPassDesign);
    }

    fullReset();
}

void LoudnessMeter::clearFilterStates() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        shelf[(size_t) c].clearState();
        highPass[(size_t) c].clearState();
    }
    // Every slot is cleared, not just the weightedOthers in use, so a slot that a later prepare()
    // takes up starts from silence.
    for (int o = 0; o < mostOthers; ++o)
    {
        otherShelf[(size_t) o].clearState();
        otherHighPass[(size_t) o].clearState();
    }
}

// Drops the block being collected and its step bookkeeping, but leaves the ring of finished blocks
// alone.
void LoudnessMeter::clearRunningBlock() noexcept
{
    runningSum.fill (0.0);
    otherSum.fill (0.0);
    runningCount = 0;
    stepIndex = 0;
    stepStartSum.fill (0.0);
    otherStepStartSum.fill (0.0);
    stepStartCount = 0;
}

void LoudnessMeter::restartMomentaryAndMaxima() noexcept
{
    momentaryLoudness.clear();
    maxShortTermMeanSquare = 0.0;
    maxShortTermReading = loudness::noLoudness;
    maxTruePeak = 0.0f;
    peakToLoudnessReading = loudness::noRatio;
}

void LoudnessMeter::fullReset() noexcept
{
    clearFilterStates();
    clearRunningBlock();
    for (auto& lane : blockEnergy)
        lane.fill (0.0);
    blockSamples.fill (0);
    writeIndex = 0;
    filledBlocks = 0;
    momentaryBlocks = 0;
    integratedHistogram.clear();
    rangeHistogram.clear();
    restartMomentaryAndMaxima();
    shortTermReading = loudness::noLoudness;
    integratedReading = loudness::noLoudness;
    rangeReading = loudness::noRange;
}

// Unlike fullReset(), this keeps the ring, writeIndex, filledBlocks, the filter states and
// shortTermReading. With momentaryBlocks at 0, the next gating blocks span only the blocks
// finished since the reset.
void LoudnessMeter::requestedReset() noexcept
{
    momentaryBlocks = 0;
    clearRunningBlock();
    integratedHistogram.clear();
    rangeHistogram.clear();
    restartMomentaryAndMaxima();
    integratedReading = loudness::noLoudness;
    rangeReading = loudness::noRange;
}

void LoudnessMeter::takeTruePeak (float magnitude) noexcept
{
    // A NaN, an infinity or a lower magnitude leaves the maximum as it is, so the ratio is
    // recomputed only on a new highest peak.
    if (std::isfinite (magnitude) && magnitude > maxTruePeak)
    {
        maxTruePeak = magnitude;
        updatePeakToLoudness();
    }
}

// Recomputed only when one of its two parts changes, not for every host block.
void LoudnessMeter::updatePeakToLoudness() noexcept
{
    // For example, a peak of -1 dBFS over an integrated -23 LUFS gives 22; while either part is
    // missing, the reading is noRatio.
    peakToLoudnessReading = integratedReading == loudness::noLoudness || ! (maxTruePeak > 0.0f)
                                ? loudness::noRatio
                                : linearToDbfs (maxTruePeak) - integratedReading;
}

void LoudnessMeter::process (const float* const* channels, int numChannels, int numSamples) noexcept
{
    processWith (channels, numChannels, numSamples, nullptr);
}

void LoudnessMeter::process (const float* const* channels, int numChannels, int numSamples, StereoRiders& riders) noexcept
{
    // A single channel has no pair for the riders to follow, so they are dropped.
    processWith (channels, numChannels, numSamples, numChannels >= 2 ? &riders : nullptr);
}

LoudnessMeter::Front LoudnessMeter::frontOf (int numChannels) const noexcept
{
    // For example, a 5.1 layout with a 2-channel block gives {0, 1, false}, and a 1-channel block
    // gives {0, 0, false}.
    const bool pair = measuredLayout.count > 1 && numChannels > 1;
    if (numChannels < measuredLayout.count)
        return { 0, pair ? 1 : 0, false };
    return { frontLeft, frontRight, true };
}

void LoudnessMeter::processWith (const float* const* channels, int numChannels, int numSamples, StereoRiders* riders) noexcept
{
    const auto front = frontOf (numChannels);
    const float* left = channels[front.left];
    const float* right = channels[front.right];
    const int frontChannels = front.left != front.right ? 2 : 1;
    // Channels the block does not hold add nothing; their sums stay as they are.
    // Stereo and mono have none, and skip them without a call.
    const auto others = front.wholeLayout && weightedOthers > 0 ? channels : nullptr;

    if (riders != nullptr && frontChannels == 2)
    {
        const stereo::Filters filters { shelf, highPass, runningSum };
        const stereo::Needles needles { riders->positions, riders->velocities, riders->dt };
        const stereo::TruePeaks truePeaks { riders->truePeakHistories, riders->peaks };
        inStretches (numSamples, frontChannels, [&] (int done, int stretch)
                     {
                         stereo::run (left + done, right + done, stretch, filters, needles, truePeaks);
                         if (others != nullptr)
                             addOthers (others, done, stretch);
                     });
        return;
    }

    // Measuring one channel of two, the riders run on their own.
    if (riders != nullptr)
    {
        // These riders see channels 0 and 1 over the whole call rather than in stretches, while
        // the loudness below follows the single front channel.
        needle::runPair (riders->positions, riders->velocities, channels[0], channels[1], numSamples, riders->dt);
        for (int c = 0; c < 2; ++c)
            riders->peaks[(size_t) c].take (truepeak::measure (channels[c], numSamples, riders->truePeakHistories[(size_t) c].data()));
    }

    if (frontChannels == 2)
        inStretches (numSamples, frontChannels, [&] (int done, int stretch)
                     {
                         addKWeightedEnergy (shelf, highPass, left + done, right + done, stretch, runningSum);
                         if (others != nullptr)
                             addOthers (others, done, stretch);
                     });
    else
        inStretches (numSamples, frontChannels, [&] (int done, int stretch)
                     {
                         // A mono front feeds lane 0 only, so runningSum[1] stays 0.
                         addKWeightedEnergy (shelf[0], highPass[0], left + done, stretch, runningSum[0]);
                         if (others != nullptr)
                             addOthers (others, done, stretch);
                     });
}

void LoudnessMeter::addOthers (const float* const* channels, int done, int stretch) noexcept
{
    for (int o = 0; o < weightedOthers; ++o)
    {
        const auto i = (size_t) o;
        addKWeightedEnergy (otherShelf[i], otherHighPass[i], channels[otherChannel[i]] + done, stretch, otherSum[i]);
    }
}

// Runs the samples through `pass` in stretches that end where the 10 ms
// steps do, completing each step as it ends.
template <typename Pass>
void LoudnessMeter::inStretches (int numSamples, int frontChannels, Pass&& pass) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        // The stretch stops at the current step's end or at the input's end, whichever comes
        // first, so no pass crosses a step boundary.
        const int stretch = std::min (numSamples - done, stepEnd() - runningCount);
        pass (done, stretch);
        runningCount += stretch;
        done += stretch;

        // A loop, because at absurdly low rates a step can span no samples.
        while (runningCount >= stepEnd())
            completeStep (frontChannels);
    }
}

// The steps tile the block exactly, so the momentary windows and the 100 ms
// blocks cover the same samples; their lengths differ by one at most.
int LoudnessMeter::stepEnd() const noexcept
{
    // Integer division spreads the remainder across the block: for 4805 samples the steps end at
    // 480, 961, 1441 and so on, and the tenth ends at 4805.
    return static_cast<int> (static_cast<std::int64_t> (blockLength) * (stepIndex + 1) / stepsPerBlock);
}

namespace
{
double growth (double sum, double atStepStart) noexcept
{
    const double e = sum - atStepStart;
    // Rounding in the running sums can make the difference slightly negative, and a non-finite sum
    // makes it meaningless; either case counts as no energy.
    return std::isfinite (e) && e > 0.0 ? e : 0.0;
}
} // namespace

void LoudnessMeter::completeStep (int frontChannels) noexcept
{
    // The block's sums run on unbroken, exactly as without steps, so the
    // 100 ms readings stay bit for bit what they were; a step's energy is the
    // growth of those sums over it, exact to far below any shown digit.
    MomentaryLoudness::Energies energy {};
    for (int c = 0; c < frontChannels; ++c)
        energy[(size_t) c] = growth (runningSum[(size_t) c], stepStartSum[(size_t) c]);
    for (int o = 0; o < weightedOthers; ++o)
        energy[2] += otherWeight[(size_t) o] * growth (otherSum[(size_t) o], otherStepStartSum[(size_t) o]);
    // The count passed is the step's own length, which can be 0 when a block holds fewer than ten
    // samples.
    momentaryLoudness.add (energy, runningCount - stepStartCount);

    stepStartSum = runningSum;
    otherStepStartSum = otherSum;
    stepStartCount = runningCount;
    // The tenth step ends the block, and completeBlock() resets stepIndex through
    // clearRunningBlock().
    if (++stepIndex == stepsPerBlock)
        completeBlock (frontChannels);
}

void LoudnessMeter::completeBlock (int frontChannels) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        // A biquad holding a non-finite state keeps producing non-finite output, so the sum and
        // both filter states are cleared, and this block counts as silent in the ring.
        if (! std::isfinite (runningSum[(size_t) c]))
        {
            runningSum[(size_t) c] = 0.0;
            shelf[(size_t) c].clearState();
            highPass[(size_t) c].clearState();
        }
    }
    double others = 0.0;
    for (int o = 0; o < weightedOthers; ++o)
    {
        const auto i = (size_t) o;
        if (! std::isfinite (otherSum[i]))
        {
            otherSum[i] = 0.0;
            otherShelf[i].clearState();
            otherHighPass[i].clearState();
        }
        others += otherWeight[i] * otherSum[i];
    }

    const auto w = (size_t) writeIndex;
    for (int c = 0; c < frontChannels; ++c)
        blockEnergy[(size_t) c][w] = runningSum[(size_t) c];
    // Without this, a mono front would leave lane 1 of the slot holding an older stereo block's
    // energy.
    if (frontChannels == 1)
        blockEnergy[1][w] = 0.0;
    blockEnergy[2][w] = others;
    blockSamples[w] = runningCount;

    // The ring holds 30 blocks, which is 3 s; the momentary gating needs only the newest 4, which
    // is 400 ms.
    writeIndex = (writeIndex + 1) % ringSlots;
    filledBlocks = std::min (filledBlocks + 1, ringSlots);
    momentaryBlocks = std::min (momentaryBlocks + 1, gatingBlockSlots);
    clearRunningBlock();

    const double shortTermMeanSquare = updateShortTerm();
    // The range histogram takes short-term values only once the ring holds a full 3 s.
    if (filledBlocks == ringSlots)
        takeInShortTerm (shortTermMeanSquare);
    // Maxima are compared by mean square, and the reading stored is the one just computed for that
    // mean square.
    if (std::isfinite (shortTermMeanSquare) && shortTermMeanSquare > maxShortTermMeanSquare)
    {
        maxShortTermMeanSquare = shortTermMeanSquare;
        maxShortTermReading = shortTermReading;
    }
    addGatingBlock();
    updateIntegrated();
    updatePeakToLoudness();
}

double LoudnessMeter::updateShortTerm() noexcept
{
    std::int64_t samples = 0;
    // Unfilled slots hold 0 samples and 0 energy, so until the ring fills the mean covers only the
    // blocks so far; after 5 blocks at 48 kHz that is 24000 samples.
    for (const auto n : blockSamples)
        samples += n;

    if (samples <= 0)
    {
        shortTermReading = loudness::noLoudness;
        return 0.0;
    }

    double e0 = 0.0, e1 = 0.0, e2 = 0.0;
    for (int s = 0; s < ringSlots; ++s)
    {
        e0 += blockEnergy[0][(size_t) s];
        e1 += blockEnergy[1][(size_t) s];
        e2 += blockEnergy[2][(size_t) s];
    }

    // Without other channels e2 is exactly 0, and adding it changes no bit.
    const auto n = static_cast<double> (samples);
    const double q = ((e0 / n + 0.0) + e1 / n) + e2 / n;
    shortTermReading = q > 0.0 ? static_cast<float> (loudness::fromMeanSquare (q)) : loudness::noLoudness;
    return q;
}

void LoudnessMeter::takeInShortTerm (double meanSquare) noexcept
{
    if (! (std::isfinite (meanSquare) && meanSquare > 0.0))
        return;

    const double value = loudness::fromMeanSquare (meanSquare);
    // Short-term values below -70 LUFS stay out of the range histogram.
    if (value < -70.0)
        return;

    rangeHistogram.add (value, meanSquare);
    rangeReading = loudnessRangeOf (rangeHistogram);
}

void LoudnessMeter::addGatingBlock() noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    std::int64_t samples = 0;
    // The walk starts at the newest slot (slot 29 when writeIndex is 0) and goes back over
    // momentaryBlocks slots. After a requested reset, the first gating blocks therefore cover 100,
    // 200 and 300 ms.
    int slot = (writeIndex + ringSlots - 1) % ringSlots;

    for (int j = 0; j < momentaryBlocks; ++j)
    {
        s0 += blockEnergy[0][(size_t) slot];
        s1 += blockEnergy[1][(size_t) slot];
        s2 += blockEnergy[2][(size_t) slot];
        samples += blockSamples[(size_t) slot];
        slot = slot == 0 ? ringSlots - 1 : slot - 1;
    }

    if (samples <= 0)
        return;

    const auto n = static_cast<double> (samples);
    const double meanSquare = s0 / n + s1 / n + s2 / n;
    if (! (meanSquare > 0.0))
        return;

    const double value = loudness::fromMeanSquare (meanSquare);
    // Gating blocks below -70 LUFS never enter the integrated histogram.
    if (value < -70.0)
        return;

    integratedHistogram.add (value, meanSquare);
}

void LoudnessMeter::updateIntegrated() noexcept
{
    integratedReading = integratedOf (integratedHistogram);
}

float LoudnessMeter::integratedOf (const IntegratedHistogram& histogram) noexcept
{
    const auto all = histogram.total();
    if (all.count == 0)
        return loudness::noLoudness;

    // The relative gate sits 10 LU below the power mean of every block counted; the result is the
    // mean square of what totalFrom() counts from that gate, turned back into LUFS.
    const auto gated = histogram.totalFrom (IntegratedHistogram::relativeGate (all, -10.0));

    return gated.count <= 0 ? loudness::noLoudness
                            : static_cast<float> (loudness::fromMeanSquare (gated.energy / static_cast<double> (gated.count)));
}
