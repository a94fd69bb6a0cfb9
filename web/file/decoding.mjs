// What the analyser takes on and at which rate the browser decodes it.

// Bigger files are refused before a byte is read.
export const FILE_CAP = 500 * 1024 * 1024;

// The decoder resamples to its context's rate, which takes about as long as
// decoding itself; a context at the file's own rate leaves the samples as they
// are. Below 8 kHz the K-weighting's shelf lies near or above the Nyquist
// frequency, so such files are decoded at the engine's default rate, as are
// those whose rate the engine refuses; the analysis follows whatever rate the
// buffer comes at.
export const LOWEST_FILE_RATE = 8000;
export function decodingContext(AC, rate) {
  if (rate >= LOWEST_FILE_RATE) {
    try {
      return new AC({ sampleRate: rate });
    } catch {
      // refused: the default context below
    }
  }
  return new AC();
}

// The decoder holds every channel of the whole file as 32-bit floats, which
// for a compressed file is many times its size: a file is refused when what it
// would decode to exceeds this. Where the header gives no length, compressed
// files (or anything not PCM) have a lower size cap instead.
const DECODED_CAP = 2 * 1024 * 1024 * 1024;
const UNKNOWN_LENGTH_FILE_CAP = 64 * 1024 * 1024;

// The zone's two lines when a file is refused for its size, or null.
export function sizeRefusal(header, decodeRate, fileSize) {
  const megabytes = (b) => Math.round(b / (1024 * 1024)) + " MB";
  if (header.seconds > 0 && header.channels > 0) {
    const perSecond = decodeRate * header.channels * 4;
    if (header.seconds * perSecond <= DECODED_CAP) return null;
    const minutes = Math.floor(DECODED_CAP / perSecond / 60);
    return ["FILE TOO LONG", "up to " + minutes + " min at " + header.channels + (header.channels === 1 ? " channel" : " channels")];
  }
  if (fileSize <= UNKNOWN_LENGTH_FILE_CAP) return null;
  return ["FILE TOO LONG", "files of unknown length up to " + megabytes(UNKNOWN_LENGTH_FILE_CAP)];
}
