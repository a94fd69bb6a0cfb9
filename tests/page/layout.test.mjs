import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, step, frameWith, textAt, QUIET_PAYLOAD } from "./support/harness.mjs";

const env = useBrowser();

const lum = ([r, g, b]) => 0.299 * r + 0.587 * g + 0.114 * b;
const M1 = { x: 16, y: 16, w: 257, h: 222 };
const M2 = { x: 287, y: 16, w: 257, h: 222 };
const DSP = { x: 16, y: 250, w: 528, h: 66 };

for (const dpr of [1, 2]) {
  test(`the meter area is laid out on the 560 × 360 reference at pixel ratio ${dpr}`, async () => {
    const p = await openPage(env, { dpr });
    try {
      const texts = await frameWith(p.page, QUIET_PAYLOAD, 1000);
      const sizes = await p.page.evaluate(() => {
        const vu = document.getElementById("vu");
        return { main: [vu.width, vu.height], created: window.__rec.canvases.map((c) => [c.width, c.height]) };
      });
      assert.deepEqual(sizes.main, [560 * dpr, 360 * dpr]);
      // the two textures, the static and glass layers at the backing store's
      // size, then the needle's shadow, a picture no bigger than a needle
      assert.deepEqual(sizes.created.slice(0, 4), [[256, 256], [128, 128], [560 * dpr, 360 * dpr], [560 * dpr, 360 * dpr]]);
      assert.equal(sizes.created.length, 5);
      const [shadowW, shadowH] = sizes.created[4];
      assert.ok(shadowW < 20 * dpr && shadowH < 165 * dpr, `needle shadow ${shadowW} × ${shadowH}`);
      assert.ok(texts.every((e) => e.scale === dpr), "every text is drawn under a scale of the pixel ratio");

      // The moving texts stand where the rectangles put them.
      for (const m of [M1, M2]) assert.ok(textAt(texts, m.x + 13, m.y + m.h - 18), `peak readout of the dial at x ${m.x}`);
      for (let i = 0; i < 4; i++) {
        const value = textAt(texts, DSP.x + i * DSP.w / 4 + 14, DSP.y + 0.52 * DSP.h, 0.01);
        assert.ok(value, `value of segment ${i}`);
        assert.ok(textAt(texts, DSP.x + i * DSP.w / 4 + 14, DSP.y + DSP.h - 11, 0.01), `label of segment ${i}`);
      }

      // Dial paper ends where the window ends and the bezel begins.
      const px = (x, y) => p.page.evaluate(([xx, yy]) => window.__pixel(xx, yy), [x, y]);
      for (const m of [M1, M2]) {
        const mid = m.y + m.h / 2;
        assert.ok(lum(await px(m.x + 4, mid)) > 150, "paper just inside the left edge");
        assert.ok(lum(await px(m.x + m.w - 3, mid)) > 150, "paper just inside the right edge");
        assert.ok(lum(await px(m.x - 2, mid)) < 80, "bezel left of the dial");
        assert.ok(lum(await px(m.x + m.w + 1, mid)) < 80, "bezel right of the dial");
        assert.ok(lum(await px(m.x + m.w / 2, m.y + m.h + 2)) < 80, "bezel below the dial");
      }
      assert.ok(lum(await px(DSP.x + DSP.w / 2, DSP.y + 6)) < 40, "smoked glass of the display");
    } finally {
      await p.close();
    }
  });
}

test("the printed legends and dial scales stand where the faceplate puts them", async () => {
  const p = await openPage(env, { dpr: 2 });
  try {
    const stat = await p.page.evaluate(() => window.__rec.texts.filter((e) => e.layer === "offscreen"));
    const legend = stat.find((e) => e.text === "HALVORINE");
    assert.deepEqual([legend.x, legend.y, legend.align], [16, 346, "left"]);
    const brand = stat.find((e) => e.text === "BREVANT AUDIO");
    assert.deepEqual([brand.x, brand.y, brand.align], [520, 346, "right"]);
    // Scale numbers, in the tick's colour, 12 pixels outside the arc of radius 133.80.
    const zero = stat.find((e) => e.text === "0" && e.fill === "#b23a31");
    const a = 20.79 * Math.PI / 180;
    assert.ok(Math.abs(zero.x - (144.5 + 145.8 * Math.sin(a))) < 0.1 && Math.abs(zero.y - (215.8 - 145.8 * Math.cos(a))) < 0.1);
    assert.deepEqual(stat.filter((e) => e.fill === "#2a2218" && /^-\d+$/.test(e.text)).map((e) => e.text).slice(0, 5),
      ["-20", "-10", "-7", "-5", "-3"]);
    assert.ok(stat.some((e) => e.text === "+3" && e.fill === "#b23a31"));
    assert.ok(stat.some((e) => e.text === "VU" && /italic (700|bold) 22px/.test(e.font)));
  } finally {
    await p.close();
  }
});

test("opening the drawer leaves the meter area alone, a new pixel ratio rebuilds it at the next frame without a resize event", async () => {
  const p = await openPage(env);
  try {
    await step(p.page, 1000);
    const rebuilt = () => p.page.evaluate(() => window.__rec.texts.filter((e) => e.layer === "offscreen").length);
    await p.page.evaluate(() => { window.__rec.texts.length = 0; });
    await p.page.setViewportSize({ width: 560, height: 560 });
    await p.page.waitForFunction(() => window.innerHeight === 560, null, { polling: 50 });
    await step(p.page, 1016);
    assert.equal(await rebuilt(), 0);
    assert.deepEqual(await p.page.evaluate(() => [document.getElementById("vu").width, document.getElementById("vu").height]), [560, 360]);

    await p.page.evaluate(() => {
      window.__rec.texts.length = 0;
      Object.defineProperty(window, "devicePixelRatio", { configurable: true, get: () => 2 });
    });
    await frameWith(p.page, { ...QUIET_PAYLOAD, lufsST: -20 }, 1032);
    assert.ok(await rebuilt() > 0);
    assert.deepEqual(await p.page.evaluate(() => [document.getElementById("vu").width, document.getElementById("vu").height]), [1120, 720]);
  } finally {
    await p.close();
  }
});

test("a canvas without a size yet draws nothing and is measured again until it has one", async () => {
  const p = await openPage(env);
  try {
    await p.page.evaluate(() => { document.getElementById("vu").style.width = "0px"; });
    await step(p.page, 1000);
    await step(p.page, 1016);
    assert.equal(await p.page.evaluate(() => document.getElementById("vu").width), 1);
    assert.deepEqual(p.errors, []);
    await p.page.evaluate(() => { document.getElementById("vu").style.width = ""; });
    const texts = await frameWith(p.page, QUIET_PAYLOAD, 1032);
    assert.equal(await p.page.evaluate(() => document.getElementById("vu").width), 560);
    assert.ok(textAt(texts, 29, 220));
  } finally {
    await p.close();
  }
});

test("no text on the page can be selected", async () => {
  const p = await openPage(env);
  try {
    const selects = await p.page.evaluate(() => ["body", "#refVal", "#dropMain", ".tgtBtn"].map(
      (s) => getComputedStyle(document.querySelector(s)).userSelect));
    assert.deepEqual(selects, ["none", "none", "none", "none"]);
  } finally {
    await p.close();
  }
});
