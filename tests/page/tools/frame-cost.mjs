// Measures one frame of the meter page at pixel ratio 2: the script's own time
// and the time including the canvas's rasterisation (forced by a one-pixel read).
// Usage: node tests/page/tools/frame-cost.mjs [frames]
import { startServer } from "../support/server.mjs";
import { launch, openPage } from "../support/harness.mjs";

const FRAMES = Number(process.argv[2] || 1200);
const env = { server: await startServer(), browser: await launch() };
try {
  const p = await openPage(env, { dpr: 2, target: 1 });
  const result = await p.page.evaluate((n) => {
    const canvas = document.getElementById("vu");
    const g = canvas.getContext("2d");
    const script = [], total = [];
    for (let i = 0; i < n; i++) {
      const s = Math.sin(i / 20);
      window.__double.meter({
        vuL: 0.06 + 0.03 * s, vuR: 0.06 - 0.03 * s, pkL: -6 + 5 * s, pkR: -7 - 5 * s,
        lufsST: -14 + 2 * s, lufsI: -14.2 + 0.1 * s, tpL: -1.5 + s, tpR: -2, lra: 6.8,
      });
      const t0 = performance.now();
      window.__frames.step(1000 + i * 16.7);
      const t1 = performance.now();
      g.getImageData(0, 0, 1, 1);
      const t2 = performance.now();
      script.push(t1 - t0);
      total.push(t2 - t0);
    }
    const stats = (xs) => {
      const s = xs.slice(n / 10).sort((a, b) => a - b);
      return { median: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)] };
    };
    return { script: stats(script), total: stats(total) };
  }, FRAMES);
  const budget = 1000 / 60;
  for (const [name, s] of Object.entries(result)) {
    console.log(`${name.padEnd(6)} median ${s.median.toFixed(3)} ms (${(100 * s.median / budget).toFixed(1)} % of a 60 Hz frame), `
      + `p95 ${s.p95.toFixed(3)} ms (${(100 * s.p95 / budget).toFixed(1)} %)`);
  }
  await p.close();
} finally {
  await env.browser.close();
  await env.server.close();
}
