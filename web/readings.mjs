// The newest readings, from the editor's `meter` event.
import { INITIAL_READINGS } from "./contract.mjs";

const READING_KEYS = Object.keys(INITIAL_READINGS);
// Anything beyond this is no reading the plug-in can send; clamping keeps
// every number short enough to print in fixed notation.
const READING_LIMIT = 1e6;

export function createReadings() {
  return {
    latest: { ...INITIAL_READINGS },
    // Takes a payload, as text or parsed; returns whether any reading changed.
    // A key missing or not a finite number reads as its first value.
    take(payload) {
      let rec = payload;
      if (typeof payload === "string") {
        try {
          rec = JSON.parse(payload);
        } catch {
          return false;
        }
      }
      if (rec === null || typeof rec !== "object" || Array.isArray(rec)) return false;
      const next = { ...INITIAL_READINGS };
      let changed = false;
      for (const key of READING_KEYS) {
        const v = rec[key];
        if (typeof v === "number" && Number.isFinite(v)) next[key] = Math.min(READING_LIMIT, Math.max(-READING_LIMIT, v));
        if (next[key] !== this.latest[key]) changed = true;
      }
      if (changed) this.latest = next;
      return changed;
    },
  };
}
