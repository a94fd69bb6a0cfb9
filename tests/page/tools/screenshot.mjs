// Renders the page at 560 × 360, pixel ratio 2, with a realistic payload; with
// "history", the history view of a programme-like take, the pointer over it.
// With a scale, the window is that much larger at pixel ratio 1, as the plug-in
// sized by its frame or size choice shows on an ordinary screen.
// Usage: node tests/page/tools/screenshot.mjs <out.png> [dials|history] [scale]
import { startServer } from "../support/server.mjs";
import { launch, openPage } from "../support/harness.mjs";
import { programmeHistory } from "../support/programme.mjs";

const out = process.argv[2];
const view = process.argv[3] || "dials";
const scale = Number(process.argv[4] || 1);
if (!out || !(scale > 0)) {
  console.error("usage: screenshot.mjs <out.png> [dials|history] [scale]");
  process.exit(2);
}

const env = { server: await startServer(), browser: await launch() };
try {
  const p = await openPage(env, scale === 1 ? { dpr: 2, target: 1 } : { width: 560 * scale, height: 360 * scale, dpr: 1, target: 1 });
  if (view === "history") {
    const points = programmeHistory(530);
    await p.page.evaluate((pts) => {
      const last = pts.length - 5;
      window.__double.history(3, pts);
      window.__double.view("history");
      window.__double.meter({ vuL: 0.0712, vuR: 0.0634, pkL: -4.3, pkR: -5.1, lufsST: pts[last + 2], lufsI: pts[last + 3],
        tpL: -0.6, tpR: -1.8, lra: 7.4, lufsM: pts[last + 1], maxMomentary: -6.4, maxShortTerm: -9.3, plr: 13.5 });
      window.__frames.step(1000);
    }, points);
    await p.page.mouse.move(262 * scale, 120 * scale);
    await p.page.evaluate(() => window.__frames.step(1100));
  } else {
    await p.page.evaluate(() => {
      // Music around -14 LUFS with the needles a little under 0 VU.
      window.__double.meter({ vuL: 0.0712, vuR: 0.0634, pkL: -4.3, pkR: -5.1, lufsST: -13.2, lufsI: -14.3, tpL: -1.4, tpR: -2.2, lra: 6.8 });
      window.__frames.step(1000);
      window.__double.meter({ vuL: 0.0712, vuR: 0.0634, pkL: -9.8, pkR: -10.5, lufsST: -13.2, lufsI: -14.3, tpL: -3.1, tpR: -4.0, lra: 6.8 });
      window.__frames.step(1300);
    });
  }
  await p.page.screenshot({ path: out });
  await p.close();
} finally {
  await env.browser.close();
  await env.server.close();
}
