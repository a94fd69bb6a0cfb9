// The page's copy of the take's loudness history, as the plug-in sends it:
// five numbers a point (the end of its span in seconds from the take's start,
// momentary, short-term and integrated loudness, the true peak).
export const POINT_FIELDS = 5;
// At or below this a loudness means "no reading" (the plug-in writes -300).
export const NO_LOUDNESS = -200;
export const TRUE_PEAK_FLOOR = -100;
// Nothing the plug-in measures comes near this; clamping keeps the arithmetic finite.
const LIMIT = 1e6;
// The plug-in's history layout (LoudnessHistory::defaultLayout): two hours of
// 100 ms points, then rings of points each twice the span of the ring before.
// The copy keeps the same bound and merges old points as the plug-in does, so
// a page open for days shows what a page opened now would be sent.
export const PLUGIN_HISTORY_LAYOUT = { fullResolutionPoints: 72000, pointsPerCoarserRing: 4096, coarserRings: 20 };
// The most points one event brings (the editor's pieces hold 2048).
const EVENT_SLACK = 2048;
const BLOCKS_PER_SECOND = 10;

// Points in each ring as the plug-in reserves them: the finest keeps one more
// than promised, as it merges on reaching capacity; no ring holds fewer than two.
function ringCapacities(layout) {
  const rings = 1 + Math.min(40, Math.max(0, Math.floor(layout.coarserRings)));
  const finest = Math.max(2, layout.fullResolutionPoints + 1);
  const coarser = Math.max(2, layout.pointsPerCoarserRing);
  return Array.from({ length: rings }, (_, k) => (k === 0 ? finest : coarser));
}

// Values are kept as doubles: the plug-in's two decimals read back as sent.
export function createHistory(capacity = 4096, layout = PLUGIN_HISTORY_LAYOUT) {
  const capacities = ringCapacities(layout);
  return {
    take: null,
    length: 0,
    capacities,
    bound: capacities.reduce((a, b) => a + b, 0) + EVENT_SLACK,
    // where each ring's points start, in blocks, as far as the copy has merged them
    ringStarts: capacities.map(() => 0),
    t: new Float64Array(capacity),
    m: new Float64Array(capacity),
    st: new Float64Array(capacity),
    i: new Float64Array(capacity),
    tp: new Float64Array(capacity),
  };
}

function clear(h) {
  h.length = 0;
  h.ringStarts.fill(0);
}

function grow(h, need) {
  if (need <= h.t.length) return;
  let size = h.t.length;
  while (size < need) size *= 2;
  size = Math.max(need, Math.min(size, h.bound));
  for (const key of ["t", "m", "st", "i", "tp"]) {
    const next = new h[key].constructor(size);
    next.set(h[key].subarray(0, h.length));
    h[key] = next;
  }
}

// A missing loudness is stored as NaN, which the drawing and the lookup skip.
function loudness(v) {
  return typeof v === "number" && v > NO_LOUDNESS ? Math.min(v, LIMIT) : NaN;
}

function truePeak(v) {
  return typeof v === "number" && Number.isFinite(v) ? Math.min(LIMIT, Math.max(TRUE_PEAK_FLOOR, v)) : TRUE_PEAK_FLOOR;
}

function blockOf(t) {
  return Math.round(t * BLOCKS_PER_SECOND);
}

// The index of the first point whose span ends after block b.
function firstEndingAfterBlock(h, b) {
  let lo = 0, hi = h.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (blockOf(h.t[mid]) <= b) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Where each ring of the plug-in's history starts, in blocks, once its take
// holds n blocks. A ring that is full merges its two oldest points into one
// of the next ring at every other point it takes in; the coarsest lets them go.
function pluginRingStarts(capacities, n) {
  let taken = n;
  return capacities.map((capacity, k) => {
    const merges = taken > capacity ? Math.floor((taken - capacity + 1) / 2) : 0;
    taken = merges;
    return 2 * merges * 2 ** k;
  });
}

// A merged point holds the highest readings of its span and the integrated
// loudness at its end, as the plug-in merges them; a missing reading (NaN) is lower than any.
function higher(a, b) {
  return Number.isNaN(a) || b > a ? b : a;
}

function mergeInto(h, into, from) {
  h.t[into] = h.t[from];
  h.m[into] = higher(h.m[into], h.m[from]);
  h.st[into] = higher(h.st[into], h.st[from]);
  h.i[into] = h.i[from];
  h.tp[into] = Math.max(h.tp[into], h.tp[from]);
}

function copyPoint(h, into, from) {
  for (const key of ["t", "m", "st", "i", "tp"]) h[key][into] = h[key][from];
}

function removeRange(h, a, b) {
  if (b <= a) return;
  for (const key of ["t", "m", "st", "i", "tp"]) h[key].copyWithin(a, b, h.length);
  h.length -= b - a;
}

// Points [a, b) merged into whole spans of `blocks` blocks.
function mergeRange(h, a, b, blocks) {
  let w = a;
  for (let r = a; r < b; r++) {
    const span = Math.ceil(blockOf(h.t[r]) / blocks);
    if (w > a && Math.ceil(blockOf(h.t[w - 1]) / blocks) === span) {
      mergeInto(h, w - 1, r);
    } else {
      copyPoint(h, w++, r);
    }
  }
  removeRange(h, w, b);
}

// Brings the copy to the plug-in's layout for the take's length: the points
// that have fallen past each ring's start are merged into the next ring's
// spans, or let go past the coarsest. Each ring's start only moves on, so
// only the points it has passed since the last call are touched. Returns, per
// ring, the span in seconds whose points changed, or null.
function mergeAsThePluginDoes(h) {
  const starts = pluginRingStarts(h.capacities, blockOf(lastTime(h)));
  return starts.map((start, k) => {
    const before = h.ringStarts[k];
    if (!(start > before)) return null;
    h.ringStarts[k] = start;
    const a = firstEndingAfterBlock(h, before), b = firstEndingAfterBlock(h, start);
    if (k === starts.length - 1) removeRange(h, a, b);
    else mergeRange(h, a, b, 2 ** (k + 1));
    return [before / BLOCKS_PER_SECOND, start / BLOCKS_PER_SECOND];
  });
}

// Takes one "history" event (its JSON text or the record). A take other than
// the one held starts the copy afresh. Points that do not follow the last one
// held in time cannot be placed and are left out, as are malformed events.
// Returns { reset, from, merged }: whether the copy was cleared, the index of
// the first point added (equal to the length when none was), and per ring of
// the plug-in's layout the span in seconds whose older points were merged
// (null where none were).
export function ingestHistory(h, payload) {
  const unchanged = () => ({ reset: false, from: h.length, merged: [] });
  let rec = payload;
  if (typeof payload === "string") {
    try {
      rec = JSON.parse(payload);
    } catch {
      return unchanged();
    }
  }
  if (rec === null || typeof rec !== "object" || typeof rec.take !== "number" || !Number.isFinite(rec.take)) {
    return unchanged();
  }
  const reset = rec.take !== h.take;
  if (reset) {
    clear(h);
    h.take = rec.take;
  }
  const from = h.length;
  const pts = Array.isArray(rec.points) ? rec.points : [];
  const count = Math.floor(pts.length / POINT_FIELDS);
  grow(h, h.length + count);
  const heldUntil = lastTime(h);
  let last = heldUntil;
  for (let k = 0; k < count; k++) {
    const at = k * POINT_FIELDS;
    const t = pts[at];
    if (typeof t !== "number" || !(t > last) || !(t < LIMIT)) continue;
    const n = h.length++;
    h.t[n] = t;
    h.m[n] = loudness(pts[at + 1]);
    h.st[n] = loudness(pts[at + 2]);
    h.i[n] = loudness(pts[at + 3]);
    h.tp[n] = truePeak(pts[at + 4]);
    last = t;
  }
  if (h.length === from) return { reset, from, merged: [] };
  const merged = mergeAsThePluginDoes(h);
  let first = firstEndingAtOrAfter(h, heldUntil);
  if (first < h.length && h.t[first] === heldUntil) first++;
  return { reset, from: first, merged };
}

// The index of the first point whose span ends at or after time t (the length when none does).
export function firstEndingAtOrAfter(h, t) {
  let lo = 0, hi = h.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (h.t[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The point whose span holds time t: each point spans from the end of the one
// before it (the take's start for the first) to its own end. -1 outside the take.
export function pointAt(h, t) {
  if (!(t >= 0) || h.length === 0) return -1;
  const k = firstEndingAtOrAfter(h, t);
  return k < h.length ? k : -1;
}

export function lastTime(h) {
  return h.length > 0 ? h.t[h.length - 1] : 0;
}
