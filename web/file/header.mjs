// What a file's header says of its sound, read before anything is decoded:
// the rate to decode at and the length that decides whether to decode at all.
// Headers can lie or be cut short; every read stays inside the bytes given.

// What a file's header declares, for the containers that state it at a known
// place: { rate, channels, seconds }, each 0 when unknown. WAV and its 64-bit
// forms, AIFF and FLAC give all three; MP3 and Ogg their length and channels.
export function readHeader(bytes) {
  const v = new DataView(bytes);
  const n = v.byteLength;
  const none = { rate: 0, channels: 0, seconds: 0 };
  const tag = (at) => (at + 4 <= n
    ? String.fromCharCode(v.getUint8(at), v.getUint8(at + 1), v.getUint8(at + 2), v.getUint8(at + 3)) : "");
  let at = 0;
  // Taggers may put an ID3v2 tag before a FLAC or MP3 stream; its size is stored seven bits a byte.
  if (n >= 10 && tag(0).startsWith("ID3")) {
    const size = (v.getUint8(6) & 0x7f) << 21 | (v.getUint8(7) & 0x7f) << 14
      | (v.getUint8(8) & 0x7f) << 7 | (v.getUint8(9) & 0x7f);
    at = 10 + size + (v.getUint8(5) & 0x10 ? 10 : 0);
  }
  const kind = tag(at);
  if (kind === "fLaC") {
    // The first metadata block is always STREAMINFO: rate 20 bits, channels 3, depth 5, length 36.
    if (at + 26 > n) return none;
    const rate = v.getUint8(at + 18) << 12 | v.getUint8(at + 19) << 4 | v.getUint8(at + 20) >> 4;
    const frames = (v.getUint8(at + 21) & 0x0f) * 2 ** 32 + v.getUint32(at + 22);
    return { rate, channels: (v.getUint8(at + 20) >> 1 & 0x07) + 1, seconds: rate > 0 ? frames / rate : 0 };
  }
  if (kind === "OggS") return oggHeader(v, tag);
  const wav = (kind === "RIFF" || kind === "RF64" || kind === "BW64") && tag(at + 8) === "WAVE";
  const aiff = kind === "FORM" && (tag(at + 8) === "AIFF" || tag(at + 8) === "AIFC");
  if (!wav && !aiff) return mpegHeader(v, at);
  // Chunks are padded to even lengths; WAV's sizes are little-endian, AIFF's big-endian.
  const found = { ...none };
  let frameBytes = 0;
  for (let c = at + 12; c + 8 <= n;) {
    const id = tag(c);
    const size = v.getUint32(c + 4, wav);
    if (wav && id === "fmt ") {
      if (c + 24 > n) return none;
      found.channels = v.getUint16(c + 10, true);
      found.rate = v.getUint32(c + 12, true);
      frameBytes = v.getUint16(c + 20, true);
    }
    if (aiff && id === "COMM") {
      if (c + 26 > n) return none;
      found.channels = v.getUint16(c + 8);
      found.rate = aiffRate(v, c);
      found.seconds = found.rate > 0 ? v.getUint32(c + 10) / found.rate : 0;
    }
    if (id === "data" || id === "SSND") {
      // Streamed WAVs declare 0 or 0xFFFFFFFF here: the bytes that follow are what the decoder gets.
      if (wav && frameBytes > 0 && found.rate > 0) found.seconds = Math.floor((n - c - 8) / frameBytes) / found.rate;
      return found;
    }
    c += 8 + size + (size & 1);
  }
  return found;
}

// The rate in an AIFF common chunk at `at`: an 80-bit extended float, sign and
// 15-bit exponent, then a 64-bit mantissa with its integer bit; 0 if negative.
export function aiffRate(v, at) {
  const se = v.getUint16(at + 16);
  return se & 0x8000 ? 0 : (v.getUint32(at + 18) * 2 ** 32 + v.getUint32(at + 22)) * 2 ** ((se & 0x7fff) - 16383 - 63);
}

// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected,
// over the whole page with its own checksum field taken as zero.
let oggCrcTable = null;
function oggPageChecks(v, at) {
  const n = v.byteLength;
  if (at + 27 > n || v.getUint8(at + 4) !== 0) return false;
  const segments = v.getUint8(at + 26);
  let end = at + 27 + segments;
  if (end > n) return false;
  for (let k = 0; k < segments; k++) end += v.getUint8(at + 27 + k);
  if (end > n) return false;
  oggCrcTable ??= Array.from({ length: 256 }, (_, i) => {
    let r = i << 24;
    for (let b = 0; b < 8; b++) r = r & 0x80000000 ? (r << 1) ^ 0x04c11db7 : r << 1;
    return r >>> 0;
  });
  let crc = 0;
  for (let k = at; k < end; k++) {
    const byte = k >= at + 22 && k < at + 26 ? 0 : v.getUint8(k);
    crc = ((crc << 8) ^ oggCrcTable[(crc >>> 24) ^ byte]) >>> 0;
  }
  return crc === v.getUint32(at + 22, true);
}

// Ogg: the length is the last page's granule position, in samples of the
// first stream's rate (always 48 kHz for Opus). "OggS" may also stand inside
// a packet's bytes, so only a whole page of the first stream with a sound
// checksum counts, and one that ends no packet (granule all ones) says nothing.
function oggHeader(v, tag) {
  const n = v.byteLength;
  const serial = n >= 18 ? v.getUint32(14, true) : 0;
  let rate = 0, channels = 0;
  if (tag(28) === "\x01vor" && n >= 44) {
    channels = v.getUint8(39);
    rate = v.getUint32(40, true);
  } else if (tag(28) === "Opus" && n >= 38) {
    channels = v.getUint8(37);
    rate = 48000;
  }
  for (let c = n - 27; c >= Math.max(0, n - 65536) && rate > 0; c--) {
    if (tag(c) !== "OggS" || v.getUint32(c + 14, true) !== serial || !oggPageChecks(v, c)) continue;
    if (v.getUint32(c + 6, true) === 0xffffffff && v.getUint32(c + 10, true) === 0xffffffff) continue;
    const granule = v.getUint32(c + 6, true) + v.getUint32(c + 10, true) * 2 ** 32;
    return { rate: 0, channels, seconds: granule / rate };
  }
  return { rate: 0, channels, seconds: 0 };
}

// MPEG audio: frames times samples per frame, the count from a Xing, Info or
// VBRI header when there is one, else from the first frame's bit rate. A
// count of more frames than the file could hold at the lowest bit rate is
// corrupt, and the file's size decides instead.
function mpegHeader(v, at) {
  const n = v.byteLength;
  const none = { rate: 0, channels: 0, seconds: 0 };
  if (at + 4 > n || v.getUint8(at) !== 0xff || (v.getUint8(at + 1) & 0xe0) !== 0xe0) return none;
  const version = v.getUint8(at + 1) >> 3 & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const layer = 4 - (v.getUint8(at + 1) >> 1 & 3);
  const bitrateIndex = v.getUint8(at + 2) >> 4;
  const rateIndex = v.getUint8(at + 2) >> 2 & 3;
  if (version === 1 || layer === 4 || rateIndex === 3 || bitrateIndex === 0 || bitrateIndex === 15) return none;
  const mpeg1 = version === 3;
  const rate = [44100, 48000, 32000][rateIndex] / (mpeg1 ? 1 : version === 2 ? 2 : 4);
  const rates = mpeg1
    ? [[32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
      [32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
      [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]][layer - 1]
    : (layer === 1 ? [32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256]
      : [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]);
  const kbps = rates[bitrateIndex - 1];
  const mono = (v.getUint8(at + 3) >> 6) === 3;
  const perFrame = layer === 1 ? 384 : layer === 3 && !mpeg1 ? 576 : 1152;
  const sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const word = (c) => (c + 4 <= n ? v.getUint32(c) : 0);
  const xing = at + 4 + sideInfo;
  let frames = 0;
  if ((word(xing) === 0x58696e67 || word(xing) === 0x496e666f) && (word(xing + 4) & 1)) frames = word(xing + 8);
  else if (word(at + 36) === 0x56425249) frames = word(at + 36 + 14);
  // Layer I counts its frames in slots of four bytes.
  const lowest = rates[0] * 1000 / rate;
  const smallestFrame = layer === 1 ? 4 * Math.floor(12 * lowest) : Math.floor(perFrame / 8 * lowest);
  if (frames * smallestFrame > n - at) frames = 0;
  const seconds = frames > 0 ? frames * perFrame / rate : (n - at) * 8 / (kbps * 1000);
  return { rate: 0, channels: mono ? 1 : 2, seconds };
}
