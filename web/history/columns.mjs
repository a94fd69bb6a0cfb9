// The graph draws a take by columns of the screen, however many points each
// holds: per column the first, lowest, highest and last reading of a line,
// which keeps every peak and dip of a long take at a cost set by the width.
import { firstEndingAtOrAfter, TRUE_PEAK_FLOOR } from "./points.mjs";

// A point belongs to the column its span ends in; column c covers [c, c + 1) times colSec.
export function columnOf(t, colSec) {
  return Math.floor(t / colSec);
}

function lineSummary(count) {
  return {
    first: new Float32Array(count).fill(NaN),
    low: new Float32Array(count).fill(NaN),
    high: new Float32Array(count).fill(NaN),
    last: new Float32Array(count).fill(NaN),
  };
}

function take(line, k, v) {
  if (Number.isNaN(v)) return;
  if (Number.isNaN(line.first[k])) {
    line.first[k] = line.low[k] = line.high[k] = v;
  } else {
    if (v < line.low[k]) line.low[k] = v;
    if (v > line.high[k]) line.high[k] = v;
  }
  line.last[k] = v;
}

// Columns c0 to c1 (c1 excluded) of the history h: the momentary and
// short-term lines, and the highest true peak of each column (the floor where empty).
export function summariseColumns(h, colSec, c0, c1) {
  const count = Math.max(0, c1 - c0);
  const out = { c0, count, m: lineSummary(count), st: lineSummary(count), tp: new Float32Array(count).fill(TRUE_PEAK_FLOOR) };
  for (let n = firstEndingAtOrAfter(h, c0 * colSec); n < h.length; n++) {
    const k = columnOf(h.t[n], colSec) - c0;
    if (k >= count) break;
    if (k < 0) continue;
    take(out.m, k, h.m[n]);
    take(out.st, k, h.st[n]);
    if (h.tp[n] > out.tp[k]) out.tp[k] = h.tp[n];
  }
  return out;
}
