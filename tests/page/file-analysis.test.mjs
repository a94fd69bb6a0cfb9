import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs/promises";
import path from "node:path";
import { useBrowser, openPage, dropFile, dropSettled } from "./support/harness.mjs";
import { encodeWav, encodeAiff, riffChunk, programme, sine } from "./support/wav.mjs";
import { MPEG1_128K, MPEG25_8K, mpegFile, oggPage, vorbisIdentification, opusFile } from "./support/compressed.mjs";

const env = useBrowser();

// Counts in window.__decodes the files handed to the browser's general decoder.
function countDecodes(page) {
  return page.evaluate(() => {
    window.__decodes = 0;
    const decode = AudioContext.prototype.decodeAudioData;
    AudioContext.prototype.decodeAudioData = function (...args) {
      window.__decodes++;
      return decode.apply(this, args);
    };
  });
}
const OPEN = { width: 560, height: 560 };
const zeros = (n) => new Float32Array(n);

test("integrated loudness of test signals", async (t) => {
  const full997 = (sec, rate = 48000, amp = 1) => sine({ freq: 997, amp, seconds: sec, rate });
  const cases = [
    { name: "mono full-scale 997 Hz", file: () => encodeWav([full997(3)], 48000), main: "-3.0 LUFS" },
    { name: "stereo full-scale 997 Hz", file: () => encodeWav([full997(3), full997(3)], 48000), main: "0.0 LUFS" },
    { name: "mono 1 kHz at 0.1, 44.1 kHz", file: () => encodeWav([sine({ freq: 1000, amp: 0.1, seconds: 3, rate: 44100 })], 44100), main: "-23.0 LUFS" },
    { name: "stereo 1 kHz at 0.1, 16-bit, 22.05 kHz", file: () => {
      const s = sine({ freq: 1000, amp: 0.1, seconds: 3, rate: 22050 });
      return encodeWav([s, s], 22050, "pcm16");
    }, main: "-20.0 LUFS" },
    { name: "0.39 s, shorter than one gating block", file: () => encodeWav([full997(0.39, 44100, 0.5), full997(0.39, 44100, 0.5)], 44100), main: "-∞ LUFS" },
    { name: "0.40 s, exactly one gating block", file: () => encodeWav([full997(0.4, 44100, 0.5), full997(0.4, 44100, 0.5)], 44100), main: "-6.0 LUFS" },
    { name: "six channels: the first two are measured", file: () => {
      const front = full997(2, 48000, 0.5);
      const loud = sine({ freq: 200, amp: 0.9, seconds: 2, rate: 48000 });
      return encodeWav([front, front, loud, loud, loud, loud], 48000);
    }, main: "≈ -6.0 LUFS" },
    { name: "non-finite samples do not silence the rest of the file", file: () => {
      const s = new Float32Array([...sine({ freq: 997, amp: 0.05, seconds: 2, rate: 44100 }), ...sine({ freq: 997, amp: 0.5, seconds: 4, rate: 44100 })]);
      s[88300] = NaN;
      s[88400] = Infinity;
      s[88500] = -Infinity;
      return encodeWav([s, s], 44100);
    }, main: "-6.2 LUFS" },
    { name: "96 kHz with all its energy above 22 kHz", file: () => encodeWav([sine({ freq: 30000, amp: 0.1, seconds: 3, rate: 96000 })], 96000), main: "-19.7 LUFS" },
    { name: "silence", file: () => encodeWav([zeros(96000), zeros(96000)], 48000), main: "-∞ LUFS" },
    { name: "below the absolute gate", file: () => encodeWav([full997(2, 48000, 10 ** (-75 / 20))], 48000), main: "-∞ LUFS" },
  ];
  const p = await openPage(env, OPEN);
  try {
    for (const [i, c] of cases.entries()) {
      await t.test(c.name, async () => {
        const name = `case ${i}.wav`;
        env.server.put(`/files/${i}.wav`, c.file());
        await dropFile(p.page, `/files/${i}.wav`, name);
        assert.deepEqual(await dropSettled(p.page), { main: c.main, sub: name, classes: "done" });
      });
    }
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

// Plain WAV and AIFF samples are read without the browser's decoder; the
// reading must be what the decoder's samples give, to the last bit. The
// reference is the decoder's output for the same bytes written as 32-bit
// float WAV, or where the decoder cannot read the file, a file of the same
// samples it can.
test("plain PCM and float samples are read as the decoder reads them, bit for bit", async (t) => {
  const RATE = 44100;
  // Loud enough to clip, so both ends of every integer range occur; 32-bit
  // floats, so that 64-bit float files of them measure as 32-bit ones.
  const [L, R] = programme({ seconds: 2.5, rate: RATE, seed: 2, level: 4 });
  const LR = [L, R];
  const wav16 = () => encodeWav(LR, RATE, "pcm16");
  // The data chunk cut short in the middle of a frame.
  const cut = () => wav16().subarray(0, 44 + 4 * 60000 + 3);
  const withChunks = () => {
    const w = encodeWav(LR, RATE, "pcm24");
    const fmtEnd = 12 + 8 + 16;
    return Buffer.concat([w.subarray(0, 4), Buffer.alloc(4), w.subarray(8, 12), riffChunk("junk", Buffer.from("odd")),
      w.subarray(12, fmtEnd), riffChunk("LIST", Buffer.alloc(25)), w.subarray(fmtEnd)]);
  };
  const cases = [
    { name: "WAV 16-bit", bytes: wav16 },
    { name: "WAV 24-bit", bytes: () => encodeWav(LR, RATE, "pcm24") },
    { name: "WAV 32-bit integer", bytes: () => encodeWav(LR, RATE, "pcm32") },
    { name: "WAV 32-bit float", bytes: () => encodeWav(LR, RATE, "float") },
    { name: "WAV 24-bit, extensible format chunk", bytes: () => encodeWav(LR, RATE, "pcm24", { extensible: true }) },
    { name: "WAV 24-bit, odd-sized and padded chunks around the format", bytes: withChunks },
    { name: "WAV 16-bit, data chunk cut short", bytes: cut },
    { name: "WAV 16-bit, six channels", bytes: () => encodeWav([L, R, R, L, L, R], RATE, "pcm16"), approx: true },
    { name: "WAV 64-bit float", bytes: () => encodeWav(LR, RATE, "float64"), reference: () => encodeWav(LR, RATE, "float") },
    { name: "AIFF 16-bit", bytes: () => encodeAiff(LR, RATE, "pcm16"), reference: wav16 },
    { name: "AIFF 24-bit", bytes: () => encodeAiff(LR, RATE, "pcm24"), reference: () => encodeWav(LR, RATE, "pcm24") },
    { name: "AIFF 32-bit integer", bytes: () => encodeAiff(LR, RATE, "pcm32"), reference: () => encodeWav(LR, RATE, "pcm32") },
    { name: "AIFF-C little-endian 16-bit", bytes: () => encodeAiff(LR, RATE, "pcm16", { compression: "sowt" }), reference: wav16 },
    { name: "AIFF-C 32-bit float", bytes: () => encodeAiff(LR, RATE, "float", { compression: "fl32" }), reference: () => encodeWav(LR, RATE, "float") },
    { name: "AIFF-C 64-bit float", bytes: () => encodeAiff(LR, RATE, "float64", { compression: "fl64" }), reference: () => encodeWav(LR, RATE, "float") },
    { name: "AIFF 16-bit, sound data behind an offset, odd chunk first", bytes: () => encodeAiff(LR, RATE, "pcm16", { ssndOffset: 6, before: [["NAME", Buffer.from("odd")]] }), reference: wav16 },
  ];
  const p = await openPage(env, OPEN);
  const reading = async (url, bytes) => {
    env.server.put(url, bytes);
    await p.page.evaluate(() => { window.__decodes = 0; });
    await dropFile(p.page, url, "f");
    const zone = await dropSettled(p.page);
    const lufs = await p.page.evaluate(() => document.getElementById("dropZone").dataset.lufs);
    return { main: zone.main, lufs, decodes: await p.page.evaluate(() => window.__decodes) };
  };
  try {
    await countDecodes(p.page);
    for (const [i, c] of cases.entries()) {
      await t.test(c.name, async () => {
        const bytes = c.bytes();
        let reference;
        if (c.reference) {
          reference = c.reference();
        } else {
          env.server.put(`/plain/${i}/original`, bytes);
          const chans = await p.page.evaluate(async (url) => {
            const ctx = new AudioContext({ sampleRate: 44100 });
            const buf = await ctx.decodeAudioData(await (await fetch(url)).arrayBuffer());
            await ctx.close();
            return [0, 1].map((c) => Array.from(buf.getChannelData(c)));
          }, `/plain/${i}/original`);
          reference = encodeWav(chans, RATE, "float");
        }
        const direct = await reading(`/plain/${i}/direct`, bytes);
        const decoded = await reading(`/plain/${i}/reference`, reference);
        assert.equal(direct.decodes, 0, "read without the decoder");
        assert.match(direct.lufs, /^-\d+\.\d+$/);
        assert.equal(direct.lufs, decoded.lufs);
        assert.equal(direct.main.startsWith("\u2248 "), Boolean(c.approx));
      });
    }
    await t.test("8-bit WAV goes to the decoder", async () => {
      const r = await reading("/plain/8bit", encodeWav(LR, RATE, "pcm8"));
      assert.equal(r.decodes, 1);
      assert.match(r.main, /^-?\d+\.\d LUFS$/);
    });
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

// Headers only, enough to tell the rate: the engine under test need not decode these containers.
const be32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32BE(n); return b; };
const le32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32LE(n); return b; };
const chunk = (id, body, size32) => Buffer.concat([Buffer.from(id, "ascii"), size32(body.length), body, Buffer.alloc(body.length & 1)]);
function aiffHeader(rate, form = "AIFF") {
  // The rate as an 80-bit extended float.
  const e = Math.floor(Math.log2(rate));
  const comm = Buffer.alloc(18);
  comm.writeUInt16BE(1, 0);
  comm.writeUInt32BE(rate, 2);
  comm.writeUInt16BE(16, 6);
  comm.writeUInt16BE(16383 + e, 8);
  comm.writeUInt32BE(rate * 2 ** (31 - e), 10);
  const chunks = [form === "AIFC" ? chunk("FVER", be32(0xa2805140), be32) : Buffer.alloc(0), chunk("COMM", comm, be32)];
  return Buffer.concat([Buffer.from("FORM"), be32(4 + chunks.reduce((n, c) => n + c.length, 0)), Buffer.from(form), ...chunks]);
}
function flacHeader(rate, frames = 0) {
  const info = Buffer.alloc(34);
  info.writeUInt16BE(4096, 0);
  info.writeUInt16BE(4096, 2);
  info[10] = rate >> 12;
  info[11] = (rate >> 4) & 0xff;
  // The rate's last four bits, then the channel count less one (two channels).
  info[12] = ((rate & 0xf) << 4) | (1 << 1);
  // The length in frames, 36 bits; 0 means unknown.
  info[13] = Math.floor(frames / 2 ** 32) & 0x0f;
  info.writeUInt32BE(frames % 2 ** 32, 14);
  return Buffer.concat([Buffer.from("fLaC"), Buffer.from([0x80, 0, 0, 34]), info]);
}
function withId3(bytes) {
  return Buffer.concat([Buffer.from("ID3"), Buffer.from([4, 0, 0, 0, 0, 2, 0x2c]), Buffer.alloc(300), bytes]);
}
// A WAV whose format chunk comes after an odd-sized chunk and its pad byte, or after an RF64 size chunk.
function wavAfterChunk(wav, kind = "RIFF") {
  const extra = kind === "RF64" ? chunk("ds64", Buffer.alloc(28), le32) : chunk("junk", Buffer.from("odd"), le32);
  return Buffer.concat([Buffer.from(kind), le32(kind === "RF64" ? 0xffffffff : wav.length - 8 + extra.length), wav.subarray(8, 12), extra, wav.subarray(12)]);
}

test("decodes at the rate the file declares, else at the engine's own", async (t) => {
  const tone = (seconds, rate) => sine({ freq: 997, amp: 0.5, seconds, rate });
  // 8-bit samples go to the decoder; wider ones at 8 kHz and above are read without it.
  const wav8 = (channels, rate) => encodeWav(channels, rate, "pcm8");
  // 0.42 s holds four 100 ms sub-blocks only when they are counted at the rate the samples are at.
  const short48 = () => wav8([tone(0.42, 48000), tone(0.42, 48000)], 48000);
  const cases = [
    { name: "WAV at 96 kHz", bytes: () => wav8([tone(1, 96000)], 96000), asked: [96000], main: "-9.0 LUFS" },
    { name: "WAV with an odd-sized chunk before its format", bytes: () => wavAfterChunk(wav8([tone(1, 22050)], 22050)), asked: [22050], main: "-9.0 LUFS" },
    { name: "RF64", bytes: () => wavAfterChunk(wav8([tone(1, 32000)], 32000), "RF64"), asked: [32000] },
    { name: "float WAV at 96 kHz, read without the decoder", bytes: () => encodeWav([tone(1, 96000)], 96000), asked: [], main: "-9.0 LUFS" },
    { name: "AIFF", bytes: () => aiffHeader(88200), asked: [88200] },
    { name: "AIFF-C", bytes: () => aiffHeader(44100, "AIFC"), asked: [44100] },
    { name: "FLAC", bytes: () => flacHeader(176400), asked: [176400] },
    { name: "FLAC behind an ID3 tag", bytes: () => withId3(flacHeader(96000)), asked: [96000] },
    // Below 8 kHz the K-weighting cannot be designed: such files are resampled to the engine's rate.
    { name: "WAV at 8 kHz, the lowest rate taken as is", bytes: () => wav8([tone(1, 8000)], 8000), asked: [8000], main: "-9.0 LUFS" },
    { name: "WAV at 3 kHz", bytes: () => encodeWav([tone(1, 3000)], 3000), asked: [undefined], main: "-9.0 LUFS" },
    { name: "WAV at 3363 Hz", bytes: () => encodeWav([tone(1, 3363)], 3363), asked: [undefined], main: "-9.0 LUFS" },
    { name: "a format whose rate is not read", bytes: () => withId3(Buffer.from([0xff, 0xfb, 0x90, 0x64, ...Buffer.alloc(400)])), asked: [undefined] },
    { name: "an engine that refuses the rate", engine: "refuse", bytes: short48, asked: [48000, undefined], main: "-6.0 LUFS" },
    { name: "an engine that ignores the rate", engine: "ignore", bytes: short48, asked: [48000], main: "-6.0 LUFS" },
  ];
  const p = await openPage(env, OPEN);
  try {
    await p.page.evaluate(() => {
      const Engine = window.AudioContext;
      window.__asked = [];
      window.__engine = "";
      window.AudioContext = class extends Engine {
        constructor(options) {
          window.__asked.push(options && options.sampleRate);
          if (options && window.__engine === "refuse") throw new DOMException("rate not supported", "NotSupportedError");
          super(window.__engine === "ignore" ? undefined : options);
        }
      };
    });
    for (const [i, c] of cases.entries()) {
      await t.test(c.name, async () => {
        env.server.put(`/rates/${i}`, c.bytes());
        await p.page.evaluate((engine) => { window.__asked = []; window.__engine = engine; }, c.engine ?? "");
        await dropFile(p.page, `/rates/${i}`, `rate ${i}`);
        const zone = await dropSettled(p.page);
        assert.deepEqual(await p.page.evaluate(() => window.__asked), c.asked);
        if (c.main) assert.equal(zone.main, c.main);
      });
    }
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

// Records every text the zone shows, from now on.
const watchZone = (page) => page.evaluate(() => {
  window.__zone = [];
  const main = document.getElementById("dropMain");
  const sub = document.getElementById("dropSub");
  const note = () => {
    const last = window.__zone.at(-1);
    if (!last || last[0] !== main.textContent || last[1] !== sub.textContent) window.__zone.push([main.textContent, sub.textContent]);
  };
  new MutationObserver(note).observe(document.getElementById("dropZone"), { subtree: true, childList: true, characterData: true });
});

test("a second file supersedes the first at once", async (t) => {
  const long = () => {
    const s = sine({ freq: 500, amp: 0.25, seconds: 240, rate: 44100 });
    return encodeWav([s, s], 44100, "pcm16");
  };
  env.server.put("/files/long.wav", long());
  env.server.put("/files/short.wav", encodeWav([sine({ freq: 997, amp: 1, seconds: 30, rate: 44100 })], 44100));
  const moments = [
    ["while the first is being measured", (page) => page.waitForFunction(
      () => /^ANALYZING [1-9]/.test(document.getElementById("dropMain").textContent), null, { polling: 10 })],
    ["while the first is still being read", async () => {}],
  ];
  for (const [name, waitFor] of moments) {
    await t.test(name, async () => {
      const p = await openPage(env, OPEN);
      try {
        await watchZone(p.page);
        await dropFile(p.page, "/files/long.wav", "first.wav");
        await waitFor(p.page);
        await p.page.evaluate(async () => {
          const dt = new DataTransfer();
          dt.items.add(new File([await (await fetch("/files/short.wav")).blob()], "second.wav"));
          // Only what the zone shows from the second drop on counts.
          window.__zone.length = 0;
          document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
        });
        assert.equal((await dropSettled(p.page)).main, "-3.0 LUFS");
        // Give the first analysis time to notice and leave.
        await p.page.waitForTimeout(1500);
        const seen = await p.page.evaluate(() => window.__zone);
        assert.ok(seen.length >= 2, JSON.stringify(seen));
        for (const [main, sub] of seen) {
          assert.equal(sub, "second.wav", `${main} / ${sub}`);
        }
        assert.deepEqual(seen.at(-1), ["-3.0 LUFS", "second.wav"]);
        // The first one's progress never mixes into the second's.
        const progress = seen.map(([main]) => /^ANALYZING (\d+)%$/.exec(main)).filter(Boolean).map((m) => Number(m[1]));
        assert.deepEqual(progress, [...progress].sort((a, b) => a - b));
        assert.ok(!p.logs.some((l) => l.text.includes("LUFS analyze failed")));
      } finally {
        await p.close();
      }
    });
  }
});

test("choosing the same file twice in the dialog analyses it twice", async () => {
  const file = path.join(env.tmp, "twice.wav");
  await fs.writeFile(file, encodeWav([sine({ freq: 997, amp: 0.5, seconds: 1, rate: 44100 })], 44100));
  const p = await openPage(env, OPEN);
  try {
    await watchZone(p.page);
    for (let i = 0; i < 2; i++) {
      const [chooser] = await Promise.all([p.page.waitForEvent("filechooser"), p.page.click("#dropZone")]);
      await chooser.setFiles(file);
      assert.equal((await dropSettled(p.page)).main, "-9.0 LUFS");
    }
    const seen = await p.page.evaluate(() => window.__zone);
    assert.equal(seen.filter(([m]) => m.startsWith("ANALYZING 0%")).length, 2);
    assert.equal(await p.page.evaluate(() => document.getElementById("fileInput").value), "");
  } finally {
    await p.close();
  }
});

test("files that cannot be decoded end in an error", async (t) => {
  const p = await openPage(env, OPEN);
  try {
    const bad = [
      ["text named like audio", "notes.wav", Buffer.from("these are not samples, just words\n".repeat(50))],
      ["an empty file", "empty.wav", Buffer.alloc(0)],
      ["a header with no format", "cut.wav", encodeWav([sine({ freq: 997, amp: 1, seconds: 1, rate: 44100 })], 44100).subarray(0, 30)],
    ];
    for (const [name, fileName, bytes] of bad) {
      await t.test(name, async () => {
        const failures = p.logs.filter((l) => l.text.startsWith("LUFS analyze failed:")).length;
        env.server.put(`/files/${fileName}`, bytes);
        await dropFile(p.page, `/files/${fileName}`, fileName);
        assert.deepEqual(await dropSettled(p.page), { main: "COULD NOT READ FILE", sub: "try a wav / aiff / mp3 …", classes: "" });
        assert.equal(p.logs.filter((l) => l.text.startsWith("LUFS analyze failed:")).length, failures + 1);
      });
    }
  } finally {
    await p.close();
  }
});

test("files above 500 MiB are refused before anything is read", async (t) => {
  const p = await openPage(env, OPEN);
  try {
    // Reading half a gigabyte proves nothing here; the file's size is what the cap looks at.
    await p.page.evaluate(() => {
      window.__reads = [];
      const read = Blob.prototype.arrayBuffer;
      File.prototype.arrayBuffer = function () {
        window.__reads.push(this.size);
        return this.size > 1e8 ? Promise.resolve(new ArrayBuffer(64)) : read.call(this);
      };
    });
    for (const [size, read, log, main] of [[524288001, false, "file too large: 524288001", "FILE TOO LARGE"],
      [524288000, true, "LUFS analyze failed:", "COULD NOT READ FILE"]]) {
      await t.test(`${size} bytes`, async () => {
        const file = path.join(env.tmp, `sparse-${size}.wav`);
        const fh = await fs.open(file, "w");
        await fh.truncate(size);
        await fh.close();
        await p.page.evaluate(() => { window.__reads.length = 0; });
        const [chooser] = await Promise.all([p.page.waitForEvent("filechooser"), p.page.click("#dropZone")]);
        await chooser.setFiles(file);
        const zone = await dropSettled(p.page);
        assert.equal(zone.main, main);
        assert.deepEqual(await p.page.evaluate(() => window.__reads), read ? [size] : []);
        assert.ok(p.logs.some((l) => l.text.startsWith(log)), `console: ${log}`);
        await fs.rm(file);
      });
    }
  } finally {
    await p.close();
  }
});

// A compressed file decodes to many times its size; the header's length (or,
// where there is none, the file's size) decides before anything is decoded.
// A length that the file could not hold at the format's lowest rate is no
// ground for a refusal: the size decides then.
test("files that would decode to more than the analyser can hold are refused before decoding", async (t) => {
  const hours = (h, rate) => Math.round(h * 3600 * rate);
  // 8 kbit/s is 1000 bytes a second; 576 samples a frame at 8 kHz
  const honestMp3 = (h) => mpegFile(MPEG25_8K, { claimed: hours(h, 8000) / 576, size: hours(h, 1000) });
  const ogg = (granule) => Buffer.concat([oggPage({ granule: 0, packets: [vorbisIdentification(2, 44100)], flags: 2 }),
    Buffer.alloc(1000), oggPage({ granule, packets: [Buffer.alloc(10)], sequence: 1 })]);
  const cases = [
    { name: "FLAC declaring ten hours", bytes: () => flacHeader(48000, hours(10, 48000)), refused: /^up to 93 min at 2 channels$/ },
    { name: "MP3 large enough for the two hours its frame count makes", bytes: () => honestMp3(2), refused: /^up to \d+ min at 2 channels$/ },
    { name: "Ogg Vorbis whose last page is ten hours in", bytes: () => ogg(hours(10, 44100)), refused: /^up to \d+ min at 2 channels$/ },
    { name: "a format of unknown length above 64 MiB", bytes: () => Buffer.alloc(65 * 1024 * 1024), refused: /^files of unknown length up to 64 MB$/ },
    { name: "FLAC declaring an hour", bytes: () => flacHeader(48000, hours(1, 48000)) },
    { name: "MP3 whose frame count makes an hour", bytes: () => honestMp3(1) },
    { name: "MP3 whose frame count makes ten hours in 448 bytes", bytes: () => mpegFile(MPEG1_128K, { claimed: hours(10, 44100) / 1152, size: 448 }) },
    { name: "a format of unknown length of 64 MiB", bytes: () => Buffer.alloc(64 * 1024 * 1024) },
  ];
  const p = await openPage(env, OPEN);
  try {
    await countDecodes(p.page);
    for (const [i, c] of cases.entries()) {
      await t.test(c.name, async () => {
        env.server.put(`/long/${i}`, c.bytes());
        await p.page.evaluate(() => { window.__decodes = 0; });
        await dropFile(p.page, `/long/${i}`, `long ${i}`);
        const zone = await dropSettled(p.page);
        if (c.refused) {
          assert.equal(zone.main, "FILE TOO LONG");
          assert.match(zone.sub, c.refused);
          assert.equal(await p.page.evaluate(() => window.__decodes), 0);
        } else {
          // Mostly headers and zeros: the decoder is asked, whatever it makes of them.
          assert.notEqual(zone.main, "FILE TOO LONG");
          assert.equal(await p.page.evaluate(() => window.__decodes), 1);
        }
      });
    }
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

// Short files whose header claims hours are decoded and measured.
test("a header that claims more than its file could hold is no ground for a refusal", async (t) => {
  const day = 24 * 3600;
  // "OggS" in a packet's padding, where a page would say it is four days into the stream.
  const stray = Buffer.alloc(40, 0x5a);
  stray.write("OggS\0\0", 0, "latin1");
  stray.writeBigUInt64LE(BigInt(day * 4 * 48000), 6);
  const cases = [
    { name: "MP3 whose Xing header counts a day of frames", bytes: () => mpegFile(MPEG1_128K, { frames: 200, claimed: day * 44100 / 1152 }) },
    { name: "Ogg Opus with a stray \"OggS\" near its end", bytes: () => opusFile({ seconds: 3, padding: (k) => (k === 149 ? stray : Buffer.alloc(0)) }) },
  ];
  const p = await openPage(env, OPEN);
  try {
    for (const [i, c] of cases.entries()) {
      await t.test(c.name, async () => {
        env.server.put(`/short/${i}`, c.bytes());
        await dropFile(p.page, `/short/${i}`, `short ${i}`);
        const zone = await dropSettled(p.page);
        assert.equal(zone.classes, "done", JSON.stringify(zone));
        assert.match(zone.main, / LUFS$/);
      });
    }
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

test("a long file name ends in an ellipsis inside the zone", async () => {
  const p = await openPage(env, OPEN);
  try {
    const name = "a very long recording name, ".repeat(8) + "final mix.wav";
    env.server.put("/files/long-name.wav", encodeWav([sine({ freq: 997, amp: 0.5, seconds: 1, rate: 48000 })], 48000));
    await dropFile(p.page, "/files/long-name.wav", name);
    assert.equal((await dropSettled(p.page)).sub, name);
    const box = await p.page.evaluate(() => {
      const zone = document.getElementById("dropZone").getBoundingClientRect();
      const sub = document.getElementById("dropSub");
      const r = sub.getBoundingClientRect();
      return { inside: r.left >= zone.left && r.right <= zone.right, clipped: sub.scrollWidth > sub.clientWidth,
        overflow: getComputedStyle(sub).textOverflow };
    });
    assert.deepEqual(box, { inside: true, clipped: true, overflow: "ellipsis" });
  } finally {
    await p.close();
  }
});
