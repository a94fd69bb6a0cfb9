// Samples read straight from an uncompressed file's bytes.
import { aiffRate } from "./header.mjs";
import { LOWEST_FILE_RATE } from "./decoding.mjs";

// Plain PCM and float samples in a WAV or AIFF file are read as they lie,
// which is several times faster than the general decoder and leaves no
// decoded copy of the whole file. Each sample becomes the 32-bit float the
// browser's decoder makes of it: negative 16-bit values over 32768, positive
// ones times the 32-bit float nearest 1/32767; 24 and 32-bit values over 2^23
// and 2^31; 64-bit floats rounded to 32 bits. Returns
// { rate, fileChannels, channels, frames, slice(from, to) } with channels the
// first two at most, or null for whatever the decoder must take (compressed data,
// 8-bit samples, rates too low to analyse as they are, broken headers).
export function plainSamples(bytes) {
  const v = new DataView(bytes);
  const n = v.byteLength;
  const tag = (at) => (at + 4 <= n
    ? String.fromCharCode(v.getUint8(at), v.getUint8(at + 1), v.getUint8(at + 2), v.getUint8(at + 3)) : "");
  const wav = (tag(0) === "RIFF" || tag(0) === "RF64" || tag(0) === "BW64") && tag(8) === "WAVE";
  const aiff = tag(0) === "FORM" && (tag(8) === "AIFF" || tag(8) === "AIFC");
  if (!wav && !aiff) return null;
  let format = null, channels = 0, rate = 0, width = 0, frameBytes = 0, declaredFrames = Infinity;
  let little = wav;
  for (let c = 12; c + 8 <= n;) {
    const id = tag(c);
    const size = v.getUint32(c + 4, wav);
    if (wav && id === "fmt " && c + 24 <= n) {
      let code = v.getUint16(c + 8, true);
      // The extensible form names its real format in the first two bytes of a GUID.
      if (code === 0xfffe && size >= 40 && c + 34 <= n) code = v.getUint16(c + 32, true);
      const bits = v.getUint16(c + 22, true);
      channels = v.getUint16(c + 10, true);
      rate = v.getUint32(c + 12, true);
      frameBytes = v.getUint16(c + 20, true);
      width = bits / 8;
      format = code === 1 && (bits === 16 || bits === 24 || bits === 32) ? "int"
        : code === 3 && (bits === 32 || bits === 64) ? "float" : null;
    }
    if (aiff && id === "COMM" && c + 26 <= n) {
      channels = v.getUint16(c + 8);
      declaredFrames = v.getUint32(c + 10);
      rate = aiffRate(v, c);
      // Samples of fewer bits lie left-justified in whole bytes: 20 bits are read as 24.
      width = Math.ceil(v.getUint16(c + 14) / 8);
      const kind = tag(8) === "AIFC" && size >= 22 ? tag(c + 26) : "NONE";
      little = kind === "sowt";
      const floatWidth = { fl32: 4, FL32: 4, fl64: 8, FL64: 8 }[kind];
      if (floatWidth) width = floatWidth;
      format = floatWidth ? "float" : (kind === "NONE" || kind === "twos" || kind === "sowt") && width >= 2 && width <= 4 ? "int" : null;
      frameBytes = channels * width;
    }
    if (id === "data" || id === "SSND") {
      // AIFF's sound data starts after an offset of its own.
      const start = id === "SSND" ? c + 16 + (c + 16 <= n ? v.getUint32(c + 8) : 0) : c + 8;
      // Streamed and 64-bit WAVs declare 0 or 0xFFFFFFFF here; a cut file holds less than it declares.
      const declared = wav && (size === 0 || size === 0xffffffff) ? Infinity : size - (start - c - 8);
      const length = Math.max(0, Math.min(declared, n - start));
      if (!format || channels < 1 || !(rate >= LOWEST_FILE_RATE) || frameBytes !== channels * width) return null;
      const frames = Math.min(declaredFrames, Math.floor(length / frameBytes));
      return plainReader(v, start, frames, Math.min(channels, 2), channels, frameBytes, format, width, little, rate);
    }
    c += 8 + size + (size & 1);
  }
  return null;
}

const POSITIVE_INT16_SCALE = Math.fround(1 / 32767);

// Converts a slice of frames at a time into buffers reused from slice to slice.
function plainReader(v, start, frames, used, channels, frameBytes, format, width, little, rate) {
  const outs = [];
  const slice = (from, to) => {
    const count = to - from;
    if (outs.length === 0 || outs[0].length < count) {
      outs.length = 0;
      for (let c = 0; c < used; c++) outs.push(new Float32Array(count));
    }
    for (let c = 0; c < used; c++) {
      const out = outs[c];
      let at = start + from * frameBytes + c * width;
      if (format === "float" && width === 4) {
        for (let k = 0; k < count; k++, at += frameBytes) out[k] = v.getFloat32(at, little);
      } else if (format === "float") {
        for (let k = 0; k < count; k++, at += frameBytes) out[k] = v.getFloat64(at, little);
      } else if (width === 2) {
        for (let k = 0; k < count; k++, at += frameBytes) {
          const x = v.getInt16(at, little);
          out[k] = x < 0 ? x / 32768 : x * POSITIVE_INT16_SCALE;
        }
      } else if (width === 3) {
        for (let k = 0; k < count; k++, at += frameBytes) {
          const x = little ? v.getUint16(at, true) | v.getInt8(at + 2) << 16 : v.getInt16(at) << 8 | v.getUint8(at + 2);
          out[k] = x / 8388608;
        }
      } else {
        for (let k = 0; k < count; k++, at += frameBytes) out[k] = v.getInt32(at, little) / 2147483648;
      }
    }
    return outs.map((o) => o.subarray(0, count));
  };
  return { rate, fileChannels: channels, channels: used, frames, slice };
}
