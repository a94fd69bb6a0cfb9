// Speed of the page's file analyser on a 10-minute 48 kHz stereo WAV, beside
// ffmpeg's ebur128 filter on the same file in the same run.
// Usage: node benchmarks/page-analysis.mjs [runs]
// Needs Debian's chromium and ffmpeg; serves the page as the browser tests do.
import { execFile } from "node:child_process";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { startServer } from "../tests/page/support/server.mjs";
import { launch, openPage } from "../tests/page/support/harness.mjs";
import { encodeWav, programme } from "../tests/page/support/wav.mjs";

const RUNS = Number(process.argv[2] || 3);
const SECONDS = 600;
const RATE = 48000;
const FFMPEG = process.env.FFMPEG || "/usr/bin/ffmpeg";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function ffmpegRun(file) {
  const t0 = performance.now();
  const { stderr } = await promisify(execFile)(FFMPEG,
    ["-hide_banner", "-nostats", "-i", file, "-af", "ebur128", "-f", "null", "-"], { maxBuffer: 64 << 20 });
  const seconds = (performance.now() - t0) / 1000;
  const summary = stderr.slice(stderr.lastIndexOf("Summary:"));
  return { seconds, lufs: Number(/I:\s+(-?[\d.]+) LUFS/.exec(summary)[1]) };
}

async function pageRun(page, file) {
  await page.evaluate(() => {
    const main = document.getElementById("dropMain");
    const run = { start: null, measuring: null, end: null, frames: 0, text: "" };
    window.__run = run;
    let counting = true;
    const count = () => {
      if (!counting) return;
      if (run.start !== null && run.end === null) run.frames++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
    const obs = new MutationObserver(() => {
      const text = main.textContent;
      const now = performance.now();
      if (text === "ANALYZING 0%" && run.start === null) run.start = now;
      else if (/^ANALYZING [1-9]/.test(text) && run.measuring === null) run.measuring = now;
      else if (!text.startsWith("ANALYZING") && run.start !== null) {
        run.end = now;
        run.text = text;
        counting = false;
        obs.disconnect();
      }
    });
    obs.observe(main, { childList: true, characterData: true, subtree: true });
  });
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#dropZone")]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => window.__run.end !== null, null, { polling: 100, timeout: 600000 });
  const r = await page.evaluate(() => window.__run);
  const seconds = (r.end - r.start) / 1000;
  return {
    seconds,
    decodeSeconds: ((r.measuring ?? r.end) - r.start) / 1000,
    fps: r.frames / seconds,
    text: r.text,
  };
}

// Nested zero-delay timers are clamped to 4 ms; a channel message is not.
async function yieldCost(page, n) {
  return page.evaluate(async (count) => {
    const time = async (yieldOnce) => {
      const t0 = performance.now();
      for (let i = 0; i < count; i++) await yieldOnce();
      return performance.now() - t0;
    };
    const ch = new MessageChannel();
    let wake;
    ch.port1.onmessage = () => wake();
    const viaMessage = () => new Promise((r) => { wake = r; ch.port2.postMessage(0); });
    const viaTimer = () => new Promise((r) => setTimeout(r, 0));
    return { message: await time(viaMessage), timer: await time(viaTimer) };
  }, n);
}

const loadAverages = () => os.loadavg().map((l) => l.toFixed(1)).join(" ");
const loadBefore = loadAverages();
const tmp = await fs.mkdtemp(path.join(os.tmpdir(), "halvorine-bench-"));
const env = { server: await startServer(), browser: await launch() };
try {
  const file = path.join(tmp, "programme-10min.wav");
  process.stdout.write(`writing ${SECONDS} s of ${RATE} Hz stereo 16-bit programme ... `);
  await fs.writeFile(file, encodeWav(programme({ seconds: SECONDS, rate: RATE, seed: 7, level: -18 }), RATE, "pcm16"));
  console.log(`${((await fs.stat(file)).size / 1048576).toFixed(1)} MiB`);

  const p = await openPage(env, { width: 560, height: 560, manualFrames: false });
  const pageRuns = [], ffRuns = [];
  for (let i = 0; i < RUNS; i++) {
    ffRuns.push(await ffmpegRun(file));
    pageRuns.push(await pageRun(p.page, file));
  }
  const slices = Math.ceil(SECONDS / 0.5);
  const yields = await yieldCost(p.page, slices);
  await p.close();

  const pageS = median(pageRuns.map((r) => r.seconds));
  const ffS = median(ffRuns.map((r) => r.seconds));
  console.log(`page   ${pageS.toFixed(2)} s (before the first slice is measured ${median(pageRuns.map((r) => r.decodeSeconds)).toFixed(2)} s), `
    + `${pageRuns[0].text}, ${median(pageRuns.map((r) => r.fps)).toFixed(0)} frames/s drawn meanwhile`);
  console.log(`ffmpeg ${ffS.toFixed(2)} s, ${ffRuns[0].lufs.toFixed(1)} LUFS (ebur128 filter)`);
  console.log(`ratio  page / ffmpeg = ${(pageS / ffS).toFixed(2)} (median of ${RUNS} runs each)`);
  const each = (runs) => runs.map((r) => r.seconds.toFixed(2)).join(" ");
  const spread = (runs) => {
    const xs = runs.map((r) => r.seconds);
    return `${Math.min(...xs).toFixed(2)} to ${Math.max(...xs).toFixed(2)} s`;
  };
  console.log(`spread page ${spread(pageRuns)}; ffmpeg ${spread(ffRuns)}; ratio of the fastest runs ${(Math.min(...pageRuns.map((r) => r.seconds)) / Math.min(...ffRuns.map((r) => r.seconds))).toFixed(2)}`);
  console.log(`runs   page ${each(pageRuns)} s; ffmpeg ${each(ffRuns)} s (a busy machine shows as spread)`);
  console.log(`load   ${loadBefore} before, ${loadAverages()} after (1, 5, 15-minute load averages; ${os.cpus().length} cores)`);
  console.log(`yield  ${slices} slices: message channel ${(yields.message / 1000).toFixed(3)} s, `
    + `zero-delay timer ${(yields.timer / 1000).toFixed(3)} s`);
} finally {
  await env.browser.close();
  await env.server.close();
  await fs.rm(tmp, { recursive: true, force: true });
}
