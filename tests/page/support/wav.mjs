// Small WAV writer and signal builders for the file-analysis tests.

// Sample formats: bytes per sample, the WAV format code, and how one sample is written.
const clampInt = (v, bits) => Math.max(-(2 ** (bits - 1)), Math.min(2 ** (bits - 1) - 1, Math.round(v * (2 ** (bits - 1) - 1))));
const FORMATS = {
  // Decoders scale 8-bit samples by 1/128 both ways: so is the encoding, to keep levels.
  pcm8: { bytes: 1, code: 1, write: (b, v, at) => b.writeUInt8(Math.max(0, Math.min(255, Math.round(v * 128) + 128)), at) },
  pcm16: { bytes: 2, code: 1, write: (b, v, at, le) => b[le ? "writeInt16LE" : "writeInt16BE"](clampInt(v, 16), at) },
  pcm24: { bytes: 3, code: 1, write: (b, v, at, le) => b[le ? "writeIntLE" : "writeIntBE"](clampInt(v, 24), at, 3) },
  pcm32: { bytes: 4, code: 1, write: (b, v, at, le) => b[le ? "writeInt32LE" : "writeInt32BE"](clampInt(v, 32), at) },
  float: { bytes: 4, code: 3, write: (b, v, at, le) => b[le ? "writeFloatLE" : "writeFloatBE"](v, at) },
  float64: { bytes: 8, code: 3, write: (b, v, at, le) => b[le ? "writeDoubleLE" : "writeDoubleBE"](v, at) },
};

function interleave(channels, format, le) {
  const { bytes, write } = FORMATS[format];
  const nc = channels.length;
  const frames = channels[0].length;
  const buf = Buffer.alloc(frames * nc * bytes);
  let off = 0;
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < nc; c++, off += bytes) write(buf, channels[c][i], off, le);
  }
  return buf;
}

/**
 * Encodes channels (equal-length Float32Arrays or plain arrays) as a RIFF/WAVE file.
 * format: a key of FORMATS ("float" is 32-bit IEEE; integers wider than 8 bits are scaled by 2^(bits-1) - 1).
 * extensible: write the format chunk in its extensible form.
 */
export function encodeWav(channels, rate, format = "float", { extensible = false } = {}) {
  const nc = channels.length;
  const { bytes, code } = FORMATS[format];
  const data = interleave(channels, format, true);
  const fmt = Buffer.alloc(extensible ? 40 : 16);
  fmt.writeUInt16LE(extensible ? 0xfffe : code, 0);
  fmt.writeUInt16LE(nc, 2);
  fmt.writeUInt32LE(rate, 4);
  fmt.writeUInt32LE(rate * nc * bytes, 8);
  fmt.writeUInt16LE(nc * bytes, 12);
  fmt.writeUInt16LE(bytes * 8, 14);
  if (extensible) {
    fmt.writeUInt16LE(22, 16);
    fmt.writeUInt16LE(bytes * 8, 18);
    fmt.writeUInt16LE(code, 24);
    Buffer.from("000000001000800000aa00389b71", "hex").copy(fmt, 26);
  }
  const head = Buffer.alloc(12);
  head.write("RIFF", 0, "ascii");
  head.writeUInt32LE(4 + 8 + fmt.length + 8 + data.length, 4);
  head.write("WAVE", 8, "ascii");
  return Buffer.concat([head, riffChunk("fmt ", fmt), riffChunk("data", data)]);
}

// A chunk with a little-endian size and its pad byte.
export function riffChunk(id, body) {
  const head = Buffer.alloc(8);
  head.write(id, 0, "ascii");
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([head, body, Buffer.alloc(body.length & 1)]);
}

/**
 * Encodes channels as AIFF, or as AIFF-C when compression ("NONE", "sowt" for
 * little-endian integers, "fl32", "fl64") is given. ssndOffset puts that many
 * bytes before the samples inside the sound chunk; before is a list of chunks
 * written ahead of the common chunk.
 */
export function encodeAiff(channels, rate, format = "pcm16", { compression = null, ssndOffset = 0, before = [] } = {}) {
  const nc = channels.length;
  const chunk = (id, body) => {
    const head = Buffer.alloc(8);
    head.write(id, 0, "ascii");
    head.writeUInt32BE(body.length, 4);
    return Buffer.concat([head, body, Buffer.alloc(body.length & 1)]);
  };
  const comm = Buffer.alloc(compression ? 24 : 18);
  comm.writeUInt16BE(nc, 0);
  comm.writeUInt32BE(channels[0].length, 2);
  comm.writeUInt16BE(FORMATS[format].bytes * 8, 6);
  // The rate as an 80-bit extended float.
  const e = Math.floor(Math.log2(rate));
  comm.writeUInt16BE(16383 + e, 8);
  comm.writeUInt32BE(Math.floor(rate * 2 ** (31 - e)), 10);
  comm.writeUInt32BE((rate * 2 ** (63 - e)) % 2 ** 32, 14);
  if (compression) comm.write(compression, 18, "ascii");
  const ssndHead = Buffer.alloc(8 + ssndOffset);
  ssndHead.writeUInt32BE(ssndOffset, 0);
  const ssnd = chunk("SSND", Buffer.concat([ssndHead, interleave(channels, format, compression === "sowt")]));
  const chunks = [...(compression ? [chunk("FVER", Buffer.from([0xa2, 0x80, 0x51, 0x40]))] : []),
    ...before.map(([id, body]) => chunk(id, body)), chunk("COMM", comm), ssnd];
  const head = Buffer.alloc(12);
  head.write("FORM", 0, "ascii");
  head.writeUInt32BE(4 + chunks.reduce((n, c) => n + c.length, 0), 4);
  head.write(compression ? "AIFC" : "AIFF", 8, "ascii");
  return Buffer.concat([head, ...chunks]);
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
