// The file analyser's measuring and header reading, in Node without a browser.
import { test } from "node:test";
import assert from "node:assert/strict";
import { kWeightingCoefficients } from "../../web/file/k-weighting.mjs";
import { ABSOLUTE_GATE, loudness, windowEnergies, gatedLoudness } from "../../web/file/gating.mjs";
import { measureIntegrated } from "../../web/file/integrated.mjs";
import { readHeader } from "../../web/file/header.mjs";
import { encodeWav, encodeAiff, toneSections } from "./support/wav.mjs";
import { MPEG1_128K, mpegFile } from "./support/compressed.mjs";

// The channels as a source the analyser reads, whole slices at a time.
function sourceOf(channels) {
  return { channels: channels.length, frames: channels[0].length, slice: (from, to) => channels.map((c) => c.subarray(from, to)) };
}

function measure(channels, rate, alive = () => true, progress = () => {}) {
  return measureIntegrated(sourceOf(channels), rate, { alive, progress, pause: () => Promise.resolve() });
}

// The mean square that reads `lufs`.
const energyOf = (lufs) => 10 ** ((lufs + 0.691) / 10);

test("integrated loudness of the EBU Tech 3341 signals, stereo 1 kHz tones", async (t) => {
  const cases = [
    { name: "case 1: -23 dBFS for 20 s", sections: [[20, -23]], expected: -23 },
    { name: "case 2: -33 dBFS for 20 s", sections: [[20, -33]], expected: -33 },
    { name: "case 3: the relative gate drops the quiet ends", sections: [[10, -36], [60, -23], [10, -36]], expected: -23 },
    { name: "case 4: the absolute gate drops the near-silent ends", sections: [[10, -72], [10, -36], [60, -23], [10, -36], [10, -72]], expected: -23 },
    { name: "case 5: everything counts", sections: [[20, -26], [20.1, -20], [20, -26]], expected: -23 },
  ];
  for (const rate of [44100, 48000]) {
    for (const c of cases) {
      await t.test(`${c.name} at ${rate} Hz`, async () => {
        const tone = toneSections(c.sections, rate);
        const lufs = await measure([tone, tone], rate);
        assert.ok(Math.abs(lufs - c.expected) <= 0.1, `${lufs} LUFS`);
      });
    }
  }
});

test("one channel reads 3 dB below the same signal on both", async () => {
  // The analyser runs a separate loop for stereo; both must weight alike.
  const rate = 48000;
  const tone = toneSections([[5, -20]], rate);
  const stereo = await measure([tone, tone], rate);
  const mono = await measure([tone], rate);
  assert.ok(Math.abs(stereo - mono - 10 * Math.log10(2)) < 1e-9, `${stereo} against ${mono}`);
});

test("a sample that is no number counts as silence and leaves the rest of the file as it was", async () => {
  const rate = 44100;
  const clean = toneSections([[4, -18]], rate);
  const broken = clean.slice();
  broken[1000] = NaN;
  broken[50000] = Infinity;
  const zeroed = clean.slice();
  zeroed[1000] = 0;
  zeroed[50000] = 0;
  assert.equal(await measure([broken, broken], rate), await measure([zeroed, zeroed], rate));
  assert.equal(await measure([broken], rate), await measure([zeroed], rate));
});

test("measuring reports its progress and stops once the file is no longer wanted", async () => {
  const rate = 8000;
  const tone = toneSections([[3, -23]], rate);
  const shares = [];
  await measure([tone], rate, () => true, (share) => shares.push(share));
  assert.deepEqual(shares, [0.5 / 3, 1 / 3, 1.5 / 3, 2 / 3, 2.5 / 3, 1]);

  let slices = 0;
  await assert.rejects(measure([tone], rate, () => ++slices < 2), /superseded/);
  assert.equal(slices, 2);
});

test("K-weighting at 48 kHz has the published coefficients", () => {
  const [shelf, highPass] = kWeightingCoefficients(48000);
  const published = [
    [1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585],
    [1, -2, 1, -1.99004745483398, 0.99007225036621],
  ];
  for (const [k, stage] of [shelf, highPass].entries()) {
    stage.forEach((c, i) => assert.ok(Math.abs(c - published[k][i]) < 1e-8, `stage ${k}, coefficient ${i}: ${c}`));
  }
});

test("gating", async (t) => {
  await t.test("a window is four blocks, one block apart, its energy summed over the channels", () => {
    const blockFrames = 10;
    // Each block holds both channels' sums of squares.
    const blocks = [[10, 20], [10, 20], [10, 20], [10, 20], [50, 20]];
    assert.deepEqual(windowEnergies(blocks, blockFrames), [3, 4]);
    assert.deepEqual(windowEnergies(blocks.slice(0, 3), blockFrames), []);
    assert.deepEqual(windowEnergies([], blockFrames), []);
  });

  await t.test("gated loudness of windows at given levels", () => {
    const cases = [
      { name: "nothing at all", levels: [], expected: -Infinity },
      { name: "digital silence", energies: [0, 0], expected: -Infinity },
      { name: "everything below the absolute gate", levels: [-70.01, -80], expected: -Infinity },
      { name: "the absolute gate keeps a window at its level", levels: [ABSOLUTE_GATE], expected: -70 },
      { name: "the relative gate drops windows more than 10 LU below the kept mean", levels: [-23, -23, -36], expected: -23 },
      { name: "windows within 10 LU are averaged as energy", levels: [-20, -26], expected: loudness((energyOf(-20) + energyOf(-26)) / 2) },
      // Counted in the mean, the near-silent windows would lower the relative gate below -35.
      { name: "the relative gate is set by what the absolute gate kept", levels: [-23, -23, -23, -35, ...Array(10).fill(-75)], expected: -23 },
    ];
    for (const c of cases) {
      const got = gatedLoudness(c.energies ?? c.levels.map(energyOf));
      if (c.expected === -Infinity) assert.equal(got, -Infinity, c.name);
      else assert.ok(Math.abs(got - c.expected) < 1e-9, `${c.name}: ${got}`);
    }
  });
});

// Node's Buffer as the ArrayBuffer the page hands the header reader.
const arrayBufferOf = (b) => b.buffer.slice(b.byteOffset, b.byteOffset + b.length);
const NONE = { rate: 0, channels: 0, seconds: 0 };

function flacStream(rate, channels, frames) {
  const info = Buffer.alloc(34);
  info[10] = rate >> 12;
  info[11] = (rate >> 4) & 0xff;
  info[12] = ((rate & 0xf) << 4) | ((channels - 1) << 1);
  info[13] = Math.floor(frames / 2 ** 32) & 0x0f;
  info.writeUInt32BE(frames % 2 ** 32, 14);
  return Buffer.concat([Buffer.from("fLaC"), Buffer.from([0x80, 0, 0, 34]), info]);
}

// An ID3v2 tag of `size` bytes (stored seven bits a byte), with the footer its flags may announce.
function id3(size, footer = false) {
  const head = Buffer.from([0x49, 0x44, 0x33, 4, 0, footer ? 0x10 : 0, (size >> 21) & 0x7f, (size >> 14) & 0x7f, (size >> 7) & 0x7f, size & 0x7f]);
  return Buffer.concat([head, Buffer.alloc(size + (footer ? 10 : 0))]);
}

test("what a header declares", () => {
  const second = (rate, channels) => Array.from({ length: channels }, () => new Float32Array(rate));
  const wav = encodeWav(second(8000, 2), 8000, "pcm16");
  // A streamed file's data chunk states no size.
  const streamed = Buffer.from(wav);
  streamed.writeUInt32LE(0xffffffff, 40);
  const aiff = encodeAiff(second(22050, 1), 22050, "pcm16");
  const negativeRate = Buffer.from(aiff);
  negativeRate[aiff.indexOf("COMM") + 16] |= 0x80;
  const cbr = Buffer.concat([Buffer.from(MPEG1_128K.header), Buffer.alloc(16000 - 4)]);
  const cases = [
    { name: "WAV", bytes: wav, expected: { rate: 8000, channels: 2, seconds: 1 } },
    { name: "WAV streamed: as long as the bytes present", bytes: Buffer.concat([streamed, Buffer.alloc(4 * 8000)]), expected: { rate: 8000, channels: 2, seconds: 2 } },
    { name: "WAV cut inside its format chunk", bytes: wav.subarray(0, 30), expected: NONE },
    { name: "AIFF, the rate an 80-bit float", bytes: aiff, expected: { rate: 22050, channels: 1, seconds: 1 } },
    { name: "AIFF with a negative rate", bytes: negativeRate, expected: { rate: 0, channels: 1, seconds: 0 } },
    { name: "FLAC", bytes: flacStream(96000, 6, 96000 * 90), expected: { rate: 96000, channels: 6, seconds: 90 } },
    { name: "FLAC behind an ID3v2 tag with a footer", bytes: Buffer.concat([id3(1000, true), flacStream(44100, 2, 44100 * 3)]), expected: { rate: 44100, channels: 2, seconds: 3 } },
    { name: "FLAC of unknown length", bytes: flacStream(48000, 2, 0), expected: { rate: 48000, channels: 2, seconds: 0 } },
    { name: "FLAC cut inside its stream information", bytes: flacStream(48000, 2, 48000).subarray(0, 25), expected: NONE },
    { name: "MP3 without a frame count: from its bit rate", bytes: cbr, expected: { rate: 0, channels: 2, seconds: 1 } },
    { name: "MP3 whose Xing header counts its frames", bytes: mpegFile(MPEG1_128K, { frames: 40, claimed: 40 }), expected: { rate: 0, channels: 2, seconds: 40 * 1152 / 44100 } },
    { name: "MPEG frame with a free-format bit rate", bytes: Buffer.concat([Buffer.from([0xff, 0xfb, 0x00, 0x04]), Buffer.alloc(100)]), expected: NONE },
    { name: "no known container", bytes: Buffer.from("not a sound file at all"), expected: NONE },
    { name: "empty", bytes: Buffer.alloc(0), expected: NONE },
  ];
  for (const c of cases) {
    const got = readHeader(arrayBufferOf(c.bytes));
    assert.deepEqual({ ...got, seconds: Number(got.seconds.toFixed(9)) }, { ...c.expected, seconds: Number(c.expected.seconds.toFixed(9)) }, c.name);
  }
});
