import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { access, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { useBrowser, openPage, dropFile, dropSettled } from "./support/harness.mjs";
import { encodeWav, toneSections, programme } from "./support/wav.mjs";

const env = useBrowser();
const RATE = 48000;
const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const MEASURE = process.env.HALVORINE_MEASURE || path.join(REPO, "build/tools/measure/halvorine-measure");

const lufsShown = (main) => {
  const m = /^(-?\d+\.\d) LUFS$/.exec(main);
  assert.ok(m, main);
  return Number(m[1]);
};

async function measureInPage(page, url, bytes) {
  env.server.put(url, bytes);
  await dropFile(page, url, path.basename(url));
  return lufsShown((await dropSettled(page)).main);
}

// EBU Tech 3341, integrated-loudness cases 1 to 5: stereo 1 kHz tones, expected -23.0 or -33.0 LUFS ± 0.1 LU.
test("meets the EBU Tech 3341 integrated-loudness cases", async (t) => {
  const cases = [
    ["case 1: -23 dBFS for 20 s", [[20, -23]], -23],
    ["case 2: -33 dBFS for 20 s", [[20, -33]], -33],
    ["case 3: -36, -23, -36 dBFS for 10, 60, 10 s", [[10, -36], [60, -23], [10, -36]], -23],
    ["case 4: -72, -36, -23, -36, -72 dBFS for 10, 10, 60, 10, 10 s", [[10, -72], [10, -36], [60, -23], [10, -36], [10, -72]], -23],
    ["case 5: -26, -20, -26 dBFS for 20, 20.1, 20 s", [[20, -26], [20.1, -20], [20, -26]], -23],
  ];
  const p = await openPage(env, { width: 560, height: 560 });
  try {
    for (const [i, [name, sections, expected]] of cases.entries()) {
      await t.test(name, async () => {
        const tone = toneSections(sections, RATE);
        const got = await measureInPage(p.page, `/tech3341/${i + 1}.wav`, encodeWav([tone, tone], RATE));
        assert.ok(Math.abs(got - expected) <= 0.1, `${got} LUFS instead of ${expected}`);
      });
    }
  } finally {
    await p.close();
  }
});

test("agrees with the plug-in's engine on programme-like files within 0.1 LU", async (t) => {
  try {
    await access(MEASURE);
  } catch {
    t.skip(`no halvorine-measure at ${MEASURE} (set HALVORINE_MEASURE)`);
    return;
  }
  const files = [
    { seconds: 40, seed: 11, level: -20 },
    { seconds: 60, seed: 23, level: -30 },
    { seconds: 25, seed: 5, level: -12 },
    { seconds: 90, seed: 42, level: -24 },
  ];
  const p = await openPage(env, { width: 560, height: 560 });
  try {
    for (const f of files) {
      await t.test(`${f.seconds} s around ${f.level} dBFS (seed ${f.seed})`, async () => {
        const bytes = encodeWav(programme({ ...f, rate: RATE }), RATE);
        const file = path.join(env.tmp, `programme-${f.seed}.wav`);
        await writeFile(file, bytes);
        const { stdout } = await promisify(execFile)(MEASURE, [file]);
        const engine = JSON.parse(stdout.trim().split("\n").at(-1)).lufsI;
        const page = await measureInPage(p.page, `/programme/${f.seed}.wav`, bytes);
        assert.ok(Math.abs(page - engine) <= 0.1, `page ${page} LUFS, engine ${engine} LUFS`);
      });
    }
  } finally {
    await p.close();
  }
});
