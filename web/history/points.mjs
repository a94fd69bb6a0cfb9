// The page's copy of the take's loudness history, as the plug-in sends it:
// five numbers a point (the end of its span in seconds from the take's start,
// momentary, short-term and integrated loudness, the true peak).
export const POINT_FIELDS = 5;
// At or below this a loudness means "no reading" (the plug-in writes -300).
export const NO_LOUDNESS = -200;
export const TRUE_PEAK_FLOOR = -100;
// Nothing the plug-in measures comes near this; clamping keeps the arithmetic finite.
const LIMIT = 1e6;

// Values are kept as doubles: the plug-in's two decimals read back as sent.
export function createHistory(capacity = 4096) {
  return {
    take: null,
    length: 0,
    t: new Float64Array(capacity),
    m: new Float64Array(capacity),
    st: new Float64Array(capacity),
    i: new Float64Array(capacity),
    tp: new Float64Array(capacity),
  };
}

function clear(h) {
  h.length = 0;
}

function grow(h, need) {
  if (need <= h.t.length) return;
  let size = h.t.length;
  while (size < need) size *= 2;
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

// Takes one "history" event (its JSON text or the record). A take other than
// the one held starts the copy afresh. Points that do not follow the last one
// held in time cannot be placed and are left out, as are malformed events.
// Returns { reset, from }: whether the copy was cleared and the index of the
// first point added (equal to the length when none was).
export function ingestHistory(h, payload) {
  let rec = payload;
  if (typeof payload === "string") {
    try {
      rec = JSON.parse(payload);
    } catch {
      return { reset: false, from: h.length };
    }
  }
  if (rec === null || typeof rec !== "object" || typeof rec.take !== "number" || !Number.isFinite(rec.take)) {
    return { reset: false, from: h.length };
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
  let last = h.length > 0 ? h.t[h.length - 1] : 0;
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
  return { reset, from };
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
