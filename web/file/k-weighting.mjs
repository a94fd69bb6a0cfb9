// K-weighting, the two filters every loudness reading starts with: a high
// shelf for the head's effect, then a high-pass (the RLB curve). The file
// analyser runs them over whole files, so the loops are written for speed.

// Both stages' coefficients at a sample rate, each [b0, b1, b2, a1, a2]: the
// analogue prototypes' corner, gain and Q, mapped to that rate.
export function kWeightingCoefficients(fs) {
  const pre = (() => {
    const f0 = 1681.9744509555319, G = 3.99984385397, Q = 0.7071752369554196;
    const K = Math.tan(Math.PI * f0 / fs);
    const Vh = Math.pow(10, G / 20);
    const Vb = Math.pow(Vh, 0.499666774155);
    const a0 = 1 + K / Q + K * K;
    return [(Vh + Vb * K / Q + K * K) / a0, 2 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
      2 * (K * K - 1) / a0, (1 - K / Q + K * K) / a0];
  })();
  const rlb = (() => {
    const f0 = 38.13547087602444, Q = 0.5003270373238773;
    const K = Math.tan(Math.PI * f0 / fs);
    const d = 1 + K / Q + K * K;
    return [1, -2, 1, 2 * (K * K - 1) / d, (1 - K / Q + K * K) / d];
  })();
  return [pre, rlb];
}

// A biquad's coefficients with its own state (transposed direct form II).
// The filter loops below keep it in locals for a run of samples: calling a
// closure per sample costs three times as much in the script engine.
export function biquad(c) {
  const [b0, b1, b2, a1, a2] = c;
  return { b0, b1, b2, a1, a2, z1: 0, z2: 0 };
}

// After silence the filter states decay into subnormal numbers, which the
// processor handles many times slower; far below any audible level they are
// set to zero between runs.
function settle(v) {
  return Math.abs(v) < 1e-30 ? 0 : v;
}

// One channel through both K-weighting stages; returns the sum of squares.
export function kWeightRun(data, from, to, p, r) {
  const { b0, b1, b2, a1, a2 } = p;
  const { b0: c0, b1: c1, b2: c2, a1: d1, a2: d2 } = r;
  let z1 = p.z1, z2 = p.z2, w1 = r.z1, w2 = r.z2;
  let acc = 0;
  for (let k = from; k < to; k++) {
    let x = data[k];
    // A non-finite sample would poison the filter state for the rest of the file.
    if (x - x !== 0) x = 0;
    const y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    const u = c0 * y + w1;
    w1 = c1 * y - d1 * u + w2;
    w2 = c2 * y - d2 * u;
    acc += u * u;
  }
  p.z1 = settle(z1); p.z2 = settle(z2); r.z1 = settle(w1); r.z2 = settle(w2);
  return acc;
}

// Both channels of a stereo file in one loop: the two filter chains are
// independent, so the processor overlaps them.
export function kWeightRunPair(left, right, from, to, pl, rl, pr, rr, sums) {
  const { b0, b1, b2, a1, a2 } = pl;
  const { b0: c0, b1: c1, b2: c2, a1: d1, a2: d2 } = rl;
  let z1 = pl.z1, z2 = pl.z2, w1 = rl.z1, w2 = rl.z2;
  let q1 = pr.z1, q2 = pr.z2, v1 = rr.z1, v2 = rr.z2;
  let accL = 0, accR = 0;
  for (let k = from; k < to; k++) {
    let x = left[k];
    let xr = right[k];
    if (x - x !== 0) x = 0;
    if (xr - xr !== 0) xr = 0;
    const y = b0 * x + z1;
    const yr = b0 * xr + q1;
    z1 = b1 * x - a1 * y + z2;
    q1 = b1 * xr - a1 * yr + q2;
    z2 = b2 * x - a2 * y;
    q2 = b2 * xr - a2 * yr;
    const u = c0 * y + w1;
    const ur = c0 * yr + v1;
    w1 = c1 * y - d1 * u + w2;
    v1 = c1 * yr - d1 * ur + v2;
    w2 = c2 * y - d2 * u;
    v2 = c2 * yr - d2 * ur;
    accL += u * u;
    accR += ur * ur;
  }
  pl.z1 = settle(z1); pl.z2 = settle(z2); rl.z1 = settle(w1); rl.z2 = settle(w2);
  pr.z1 = settle(q1); pr.z2 = settle(q2); rr.z1 = settle(v1); rr.z2 = settle(v2);
  sums[0] += accL;
  sums[1] += accR;
}
