// Measures one drawn frame of the meter page at pixel ratio 2 (frames of a
// 60 Hz display, as the page draws them): the script's own time
// and the time including the canvas's rasterisation (forced by a one-pixel read).
// With "history", the history view with a full two-hour take (72,000 points)
// is measured instead, every frame bringing one new point of the take, at the
// default span and at the two-hour span.
// Usage: node tests/page/tools/frame-cost.mjs [frames] [dials|history]
import { startServer } from "../support/server.mjs";
import { launch, openPage } from "../support/harness.mjs";
import { programmeHistory } from "../support/programme.mjs";

const FRAMES = Number(process.argv[2] || 1200);
const VIEW = process.argv[3] || "dials";
const TAKE_SECONDS = 7200;

function measure(page, n, withPoints) {
  return page.evaluate(({ n, withPoints, from }) => {
    const canvas = document.getElementById("vu");
    const g = canvas.getContext("2d");
    const script = [], total = [];
    const t0Frame = 100000 + performance.now();
    for (let i = 0; i < n; i++) {
      const s = Math.sin(i / 20);
      window.__double.meter({
        vuL: 0.06 + 0.03 * s, vuR: 0.06 - 0.03 * s, pkL: -6 + 5 * s, pkR: -7 - 5 * s,
        lufsST: -14 + 2 * s, lufsI: -14.2 + 0.1 * s, tpL: -1.5 + s, tpR: -2, lra: 6.8,
        lufsM: -13 + 3 * s, maxMomentary: -8.1, maxShortTerm: -11.2, plr: 12.9,
      });
      if (withPoints) {
        const t = from + (i + 1) / 10;
        window.__double.history(1, [t, -13 + 3 * s, -14 + 2 * s, -14.2, -1.5 + s]);
      }
      const t0 = performance.now();
      window.__frames.step(t0Frame + i * 1000 / 60);
      const t1 = performance.now();
      g.getImageData(0, 0, 1, 1);
      const t2 = performance.now();
      script.push(t1 - t0);
      total.push(t2 - t0);
    }
    const stats = (xs) => {
      const s = xs.slice(n / 10).sort((a, b) => a - b);
      return { median: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)], max: s.at(-1) };
    };
    return { script: stats(script), total: stats(total) };
  }, { n, withPoints, from: TAKE_SECONDS });
}

function report(title, result) {
  const budget = 1000 / 60;
  console.log(title);
  for (const [name, s] of Object.entries(result)) {
    console.log(`  ${name.padEnd(6)} median ${s.median.toFixed(3)} ms (${(100 * s.median / budget).toFixed(1)} % of a 60 Hz frame), `
      + `p95 ${s.p95.toFixed(3)} ms (${(100 * s.p95 / budget).toFixed(1)} %), max ${s.max.toFixed(3)} ms`);
  }
}

const env = { server: await startServer(), browser: await launch() };
try {
  const p = await openPage(env, { dpr: 2, target: 1, measuring: true });
  if (VIEW === "history") {
    await p.page.evaluate((points) => {
      window.__double.history(1, points);
      window.__double.view("history");
      window.__frames.step(50000);
    }, programmeHistory(TAKE_SECONDS));
    report("history view, 10-minute span", await measure(p.page, FRAMES, true));
    // The span chip steps on with each click; at two hours a column holds 74 points.
    for (let k = 0; k < 3; k++) {
      const chip = await p.page.evaluate(() => window.__rec.texts.findLast((e) => /(MIN|H)$/.test(e.text)));
      await p.page.mouse.click(chip.x + 4, chip.y - 3);
      await p.page.evaluate((t) => window.__frames.step(t), 60000 + k);
    }
    report("history view, 2-hour span", await measure(p.page, FRAMES, true));
  } else {
    report("dials", await measure(p.page, FRAMES, false));
  }
  await p.close();
} finally {
  await env.browser.close();
  await env.server.close();
}
