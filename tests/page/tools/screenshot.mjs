// Renders the page at 560 × 360, pixel ratio 2, with a realistic payload.
// Usage: node tests/page/tools/screenshot.mjs <out.png>
import { startServer } from "../support/server.mjs";
import { launch, openPage } from "../support/harness.mjs";

const out = process.argv[2];
if (!out) {
  console.error("usage: screenshot.mjs <out.png>");
  process.exit(2);
}

const env = { server: await startServer(), browser: await launch() };
try {
  const p = await openPage(env, { dpr: 2, target: 1 });
  await p.page.evaluate(() => {
    // Music around -14 LUFS with the needles a little under 0 VU.
    window.__double.meter({ vuL: 0.0712, vuR: 0.0634, pkL: -4.3, pkR: -5.1, lufsST: -13.2, lufsI: -14.3, tpL: -1.4, tpR: -2.2, lra: 6.8 });
    window.__frames.step(1000);
    window.__double.meter({ vuL: 0.0712, vuR: 0.0634, pkL: -9.8, pkR: -10.5, lufsST: -13.2, lufsI: -14.3, tpL: -3.1, tpR: -4.0, lra: 6.8 });
    window.__frames.step(1300);
  });
  await p.page.screenshot({ path: out });
  await p.close();
} finally {
  await env.browser.close();
  await env.server.close();
}
