// Small WAV writer and signal builders for the file-analysis tests.

/**
 * Encodes channels (equal-length Float32Arrays or plain arrays) as a RIFF/WAVE file.
 * format: "float" (32-bit IEEE) or "pcm16".
 */
export function encodeWav(channels, rate, format = "float") {
  const nc = channels.length;
  const frames = channels[0].length;
  const bytesPer = format === "float" ? 4 : 2;
  const dataBytes = frames * nc * bytesPer;
  const buf = Buffer.alloc(44 + dataBytes);
  buf.write("RIFF", 0, "ascii");
  buf.writeUInt32LE(36 + dataBytes, 4);
  buf.write("WAVE", 8, "ascii");
  buf.write("fmt ", 12, "ascii");
  buf.writeUInt32LE(16, 16);
  buf.writeUInt16LE(format === "float" ? 3 : 1, 20);
  buf.writeUInt16LE(nc, 22);
  buf.writeUInt32LE(rate, 24);
  buf.writeUInt32LE(rate * nc * bytesPer, 28);
  buf.writeUInt16LE(nc * bytesPer, 32);
  buf.writeUInt16LE(bytesPer * 8, 34);
  buf.write("data", 36, "ascii");
  buf.writeUInt32LE(dataBytes, 40);
  let off = 44;
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < nc; c++) {
      const v = channels[c][i];
      if (format === "float") {
        buf.writeFloatLE(v, off);
      } else {
        buf.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), off);
      }
      off += bytesPer;
    }
  }
  return buf;
}

export function sine({ freq, amp, seconds, rate, phase = 0 }) {
  const n = Math.round(seconds * rate);
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) out[i] = amp * Math.sin(2 * Math.PI * freq * i / rate + phase);
  return out;
}

// A 1 kHz sine in sections of [seconds, dBFS peak level], as in EBU Tech 3341.
export function toneSections(sections, rate) {
  const total = sections.reduce((s, [sec]) => s + Math.round(sec * rate), 0);
  const out = new Float32Array(total);
  let i = 0;
  for (const [sec, db] of sections) {
    const amp = 10 ** (db / 20);
    const n = Math.round(sec * rate);
    for (let k = 0; k < n; k++, i++) out[i] = amp * Math.sin(2 * Math.PI * 1000 * i / rate);
  }
  return out;
}

// Deterministic pseudo-random generator, so every run measures the same audio.
export function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * Programme-like stereo audio: band-limited noise and a few tones whose level
 * moves in phrases of a few seconds, with quiet passages and short pauses.
 */
export function programme({ seconds, rate, seed = 1, level = -20 }) {
  const n = Math.round(seconds * rate);
  const rand = rng(seed);
  const L = new Float32Array(n);
  const R = new Float32Array(n);
  let lp1 = 0, lp2 = 0;
  let gain = 0, target = 0, phraseLeft = 0;
  let f1 = 220, f2 = 330;
  for (let i = 0; i < n; i++) {
    if (phraseLeft-- <= 0) {
      phraseLeft = Math.round((1 + 4 * rand()) * rate);
      const r = rand();
      const db = r < 0.08 ? -200 : r < 0.25 ? level - 18 + 6 * rand() : level - 6 + 10 * rand();
      target = db <= -200 ? 0 : 10 ** (db / 20);
      f1 = 110 * 2 ** (Math.floor(rand() * 24) / 12);
      f2 = f1 * 1.5;
    }
    gain += (target - gain) * 0.0005;
    const w1 = rand() * 2 - 1, w2 = rand() * 2 - 1;
    lp1 += 0.15 * (w1 - lp1);
    lp2 += 0.15 * (w2 - lp2);
    const tone = 0.5 * Math.sin(2 * Math.PI * f1 * i / rate) + 0.3 * Math.sin(2 * Math.PI * f2 * i / rate);
    L[i] = gain * (lp1 * 1.6 + tone);
    R[i] = gain * (lp2 * 1.6 + 0.8 * tone);
  }
  return [L, R];
}
