// How the page writes levels in text.

// A loudness or level to one decimal; minus infinity for no reading.
export function fmt1(v) {
  return typeof v !== "number" || !Number.isFinite(v) || v <= -200 ? "-\u221E" : v.toFixed(1);
}

// A peak in dBFS or dBTP to one decimal, signed; minus infinity at the floor.
export function peakText(v) {
  return v <= -99 ? "-\u221E" : (v > 0 ? "+" : "") + v.toFixed(1);
}
