// A loudness history like a programme's, for the history view: ten points a
// second of momentary, short-term and integrated loudness and true peak, in
// the flat layout of the "history" event. Sections of different loudness, a
// quiet opening, a pause and the odd peak over -1 dBTP; fixed seed.
export function programmeHistory(seconds, seed = 7) {
  let state = seed >>> 0 || 1;
  const random = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state / 2 ** 32;
  };
  const sections = [[-26, 20], [-17, 40], [-13, 35], [-19, 25], [-12, 45], [-300, 6], [-15, 30], [-11, 40], [-20, 30]];
  const levelAt = (t) => {
    const total = sections.reduce((sum, [, d]) => sum + d, 0);
    let at = t % total;
    for (const [level, d] of sections) {
      if (at < d) return level;
      at -= d;
    }
    return sections[0][0];
  };
  const points = [];
  const window = [];
  let energy = 0, blocks = 0;
  let st = -30, drift = 0;
  for (let k = 1; k <= seconds * 10; k++) {
    const t = k / 10;
    const level = levelAt(t);
    const silent = level < -200;
    drift = 0.97 * drift + 0.03 * (random() - 0.5) * 8;
    const m = silent ? -300 : level + drift + 3 * Math.sin(t * 2.1) * random() + 1.5 * (random() - 0.5);
    window.push(silent ? 0 : 10 ** (m / 10));
    if (window.length > 30) window.shift();
    const mean = window.reduce((a, b) => a + b, 0) / window.length;
    st = mean > 0 ? 10 * Math.log10(mean) : -300;
    if (m > -70) {
      energy += 10 ** (m / 10);
      blocks++;
    }
    const i = blocks > 0 ? 10 * Math.log10(energy / blocks) : -300;
    const tp = silent ? -100 : Math.min(0.8, m + 7 + 2 * random() + (random() < 0.003 ? 7 : 0));
    points.push(t, m, st, i, tp);
  }
  return points;
}
