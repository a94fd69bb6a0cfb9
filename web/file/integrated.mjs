// A file's integrated loudness, measured a slice at a time so that the page
// stays responsive and a newer file can take over.
import { kWeightingCoefficients, biquad, kWeightRun, kWeightRunPair } from "./k-weighting.mjs";
import { windowEnergies, gatedLoudness } from "./gating.mjs";

// source: { channels, frames, slice(from, to) }, the slice giving each
// channel's samples from..to as arrays that start at index 0. After each half
// second of samples the measurement ends if `alive()` says it is no longer
// wanted, tells `progress` the share done and waits for `pause()`.
export async function measureIntegrated(source, fs, { alive, progress, pause }) {
  const [pre, rlb] = kWeightingCoefficients(fs);
  const nc = source.channels;
  const filters = Array.from({ length: nc }, () => [biquad(pre), biquad(rlb)]);
  const blk = Math.max(1, Math.round(0.1 * fs));
  const slice = Math.max(blk, Math.round(0.5 * fs));
  const N = source.frames;
  const blocks = [];
  let sums = new Float64Array(nc);
  let count = 0;
  let i = 0;
  while (i < N) {
    const sliceStart = i;
    const sliceEnd = Math.min(N, i + slice);
    const chans = source.slice(sliceStart, sliceEnd);
    while (i < sliceEnd) {
      const end = Math.min(sliceEnd, i + (blk - count));
      const from = i - sliceStart, to = end - sliceStart;
      if (nc === 2) {
        kWeightRunPair(chans[0], chans[1], from, to, ...filters[0], ...filters[1], sums);
      } else {
        for (let c = 0; c < nc; c++) sums[c] += kWeightRun(chans[c], from, to, ...filters[c]);
      }
      count += end - i;
      i = end;
      if (count === blk) {
        blocks.push(sums);
        sums = new Float64Array(nc);
        count = 0;
      }
    }
    if (!alive()) throw new Error("superseded");
    progress(i / N);
    await pause();
  }
  return gatedLoudness(windowEnergies(blocks, blk));
}
