// Values from the host or a half-initialised relay can be out of range or
// not numbers at all; the controls only ever show a legal position.
export function normalised(state) {
  const n = state.getNormalisedValue();
  return Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : null;
}
