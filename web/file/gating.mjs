// Integrated loudness from K-weighted energy: 400 ms windows, a new one every
// 100 ms, gated first at an absolute level and then at one relative to the
// loudness of what the absolute gate kept.
export const ABSOLUTE_GATE = -70;
const RELATIVE_GATE = -10;

// The loudness of a mean square summed over the channels.
export function loudness(z) {
  return -0.691 + 10 * Math.log10(z);
}

// blocks: for each 100 ms block, every channel's sum of squared K-weighted
// samples; blockFrames: the frames in a block. Returns each full window's
// mean square summed over the channels, the first ending with the fourth block.
export function windowEnergies(blocks, blockFrames) {
  const nc = blocks.length > 0 ? blocks[0].length : 0;
  const energies = [];
  for (let j = 3; j < blocks.length; j++) {
    let z = 0;
    for (let c = 0; c < nc; c++) {
      z += (blocks[j - 3][c] + blocks[j - 2][c] + blocks[j - 1][c] + blocks[j][c]) / (4 * blockFrames);
    }
    energies.push(z);
  }
  return energies;
}

// The gated loudness of the windows' energies; -Infinity when none passes the absolute gate.
export function gatedLoudness(energies) {
  const kept = energies.filter((z) => z > 0 && loudness(z) >= ABSOLUTE_GATE);
  if (kept.length === 0) return -Infinity;
  const threshold = loudness(kept.reduce((a, b) => a + b, 0) / kept.length) + RELATIVE_GATE;
  let sum = 0, n = 0;
  for (const z of kept) {
    if (loudness(z) >= threshold) {
      sum += z;
      n++;
    }
  }
  return loudness(sum / n);
}
