// The graph's two axes: which loudness range it shows, where the ticks go on
// both axes, and how times and values are written.

// The loudness scales to choose from: one fitted to the material, and the
// EBU scales reaching 9 and 18 LU above the target (or -23 LUFS without one),
// from 18 and 36 LU below it.
export const SCALES = ["auto", "+9", "+18"];
export const DEFAULT_REFERENCE = -23;
const EBU_SCALES = { "+9": [-18, 9], "+18": [-36, 18] };
// The fitted range spans at least this much, keeps a margin around the
// material and moves in steps of the grid, so it rarely needs to change.
const AUTO_MIN_SPAN = 15;
const AUTO_MARGIN = 2;
const AUTO_GRID = 3;
// Below the absolute gate there is nothing to show but silence.
export const SILENCE = -70;

// The lowest and highest loudness of the material that the fitted scale keeps in view.
export function createMaterial() {
  return { low: Infinity, high: -Infinity };
}

export function addMaterial(mat, shortTerm, momentary) {
  if (shortTerm >= SILENCE) {
    if (shortTerm < mat.low) mat.low = shortTerm;
    if (shortTerm > mat.high) mat.high = shortTerm;
  }
  if (momentary >= SILENCE && momentary > mat.high) mat.high = momentary;
}

// The range { lo, hi } in LUFS the graph shows for a scale, a target (null
// for none) and the material; `held` is the fitted range shown so far, which
// is kept while the material and the target stay inside it.
export function loudnessRange(scale, target, mat, held = null) {
  const ref = target ?? DEFAULT_REFERENCE;
  const ebu = EBU_SCALES[scale];
  if (ebu) return { lo: ref + ebu[0], hi: ref + ebu[1] };
  if (!(mat.low <= mat.high)) return loudnessRange("+9", target, mat);
  let low = Math.min(mat.low, ref) - AUTO_MARGIN;
  let high = Math.max(mat.high, ref) + AUTO_MARGIN;
  if (held && held.lo <= low && held.hi >= high) return held;
  low = Math.floor(low / AUTO_GRID) * AUTO_GRID;
  high = Math.ceil(high / AUTO_GRID) * AUTO_GRID;
  const short = AUTO_MIN_SPAN - (high - low);
  if (short > 0) {
    const below = Math.ceil(short / 2 / AUTO_GRID) * AUTO_GRID;
    low -= below;
    high = Math.max(high, low + AUTO_MIN_SPAN);
  }
  return { lo: low, hi: high };
}

const LOUDNESS_STEPS = [1, 2, 3, 6, 9, 12, 18, 24];

// Grid levels in LUFS, whole steps from the reference level so that the
// target (or -23) is always a grid line; at `pxPerLu` pixels to an LU the
// lines stand at least minPx apart.
export function loudnessTicks(lo, hi, ref, pxPerLu, minPx) {
  const step = LOUDNESS_STEPS.find((s) => s * pxPerLu >= minPx) ?? LOUDNESS_STEPS.at(-1);
  const ticks = [];
  for (let k = Math.ceil((lo - ref) / step); ref + k * step <= hi; k++) ticks.push(ref + k * step);
  return ticks;
}

// The time spans the graph can show across its width, in seconds; the take
// scrolls once it is longer.
export const SPANS = [60, 300, 600, 1800, 3600, 7200];
export const DEFAULT_SPAN = 600;
const TIME_STEPS = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200];

// The time between grid lines, in seconds: the shortest that leaves at least minPx between them.
export function timeStep(secPerPx, minPx) {
  return TIME_STEPS.find((s) => s / secPerPx >= minPx) ?? TIME_STEPS.at(-1);
}

function two(n) {
  return String(n).padStart(2, "0");
}

// "m:ss" within the first hour, "h:mm:ss" after it; `decimals` adds tenths for the hover readout.
export function formatTime(sec, decimals = 0) {
  const scale = 10 ** decimals;
  const total = Math.round(Math.max(0, sec) * scale) / scale;
  const whole = Math.floor(total);
  const h = Math.floor(whole / 3600), m = Math.floor(whole / 60) % 60, s = whole % 60;
  const frac = decimals > 0 ? (total - whole).toFixed(decimals).slice(1) : "";
  return (h > 0 ? h + ":" + two(m) : String(m)) + ":" + two(s) + frac;
}

// A loudness, ratio or peak with one decimal; "-\u221E" below the floor of readings, "\u2014" where there is none.
export function formatLevel(v, floor = -200) {
  if (typeof v !== "number" || Number.isNaN(v)) return "\u2014";
  if (v <= floor) return "-\u221E";
  return v.toFixed(1);
}
