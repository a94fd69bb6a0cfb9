import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, canvasPixels, QUIET_PAYLOAD } from "./support/harness.mjs";
import { programmeHistory } from "./support/programme.mjs";

const env = useBrowser();
// The plot's rectangle at 560 x 360: the graph window spans both dials.
const PLOT = { x: 46, y: 38, w: 486, h: 180 };

async function openHistory(o = {}) {
  const p = await openPage(env, o);
  await p.page.evaluate(() => {
    window.__double.view("history");
    window.__frames.step(1000);
  });
  return p;
}

// Sends points (and optionally a meter payload) and runs a frame.
function send(page, take, points, t) {
  return page.evaluate(({ take, points, t }) => {
    window.__double.history(take, points);
    window.__frames.step(t);
  }, { take, points, t });
}

// The texts the canvas shows now.
const shown = (page) => page.evaluate(() => window.__rec.shown.map((e) => e.text));

async function hover(page, x, y, t) {
  await page.mouse.move(x, y);
  await page.evaluate((tt) => window.__frames.step(tt), t);
  return (await shown(page)).find((s) => /ST /.test(s));
}

function steady(seconds, st, { m = st, i = st, tp = -6, from = 0 } = {}) {
  const points = [];
  for (let k = 1; k <= seconds * 10; k++) points.push(Number((from + k / 10).toFixed(1)), m, st, i, tp);
  return points;
}

test("switching between the dials and the history", async (t) => {
  await t.test("the footer's button and the H key switch, and say so to the editor; the dials come back as they were", async () => {
    const p = await openPage(env);
    try {
      await p.page.evaluate(() => {
        window.__double.meter({ vuL: 0.05, vuR: 0.04, pkL: -3, pkR: -4, lufsST: -15, lufsI: -16, tpL: -2, tpR: -3, lra: 5 });
        window.__frames.step(1000);
        window.__frames.step(4000);
      });
      const dials = await canvasPixels(p.page);
      assert.ok((await shown(p.page)).some((s) => s.startsWith("PK ")), "the dials show their peak readouts");
      await p.page.click("#viewBtn");
      await p.page.evaluate(() => window.__frames.step(4100));
      let texts = await shown(p.page);
      assert.ok(texts.includes("SCALE") && texts.includes("MAX ST"), texts.join("|"));
      assert.ok(!texts.some((s) => s.startsWith("PK ")), "no dial readout shows through the graph");
      assert.ok(texts.includes("-15.0") && texts.includes("-16.0"), "the display below stays");
      await p.page.keyboard.press("h");
      await p.page.evaluate(() => window.__frames.step(4200));
      assert.equal(await canvasPixels(p.page), dials);
      await p.page.keyboard.press("H");
      await p.page.evaluate(() => window.__frames.step(4300));
      texts = await shown(p.page);
      assert.ok(texts.includes("SCALE"));
      assert.deepEqual(await p.page.evaluate(() => window.__double.events("setView")), ["history", "dials", "history"]);
    } finally {
      await p.close();
    }
  });

  await t.test("the page follows the view the editor names and sends nothing back; other names change nothing", async () => {
    const p = await openPage(env);
    try {
      assert.ok((await p.page.evaluate(() => window.__double.events("pageStarted"))).length === 1);
      await p.page.evaluate(() => {
        window.__frames.step(1000);
        for (const v of ["graph", 7, null, { view: "history" }]) window.__double.view(v);
        window.__frames.step(1100);
      });
      assert.ok((await shown(p.page)).some((s) => s.startsWith("PK ")), "still the dials");
      await p.page.evaluate(() => {
        window.__double.view("history");
        window.__frames.step(1200);
      });
      assert.ok((await shown(p.page)).includes("SCALE"));
      assert.deepEqual(await p.page.evaluate(() => window.__double.events("setView")), []);
      // Strange history events are left out without a fault.
      await p.page.evaluate(() => {
        for (const json of ['"garbage"', "[]", "null", "42", JSON.stringify('{"take":1,"points":"x"}'),
          JSON.stringify('{"take":1,"points":[1,2,3]}'), JSON.stringify('{"take":{},"points":[0.1,-20,-20,-20,-5]}')]) {
          window.__double.raw("history", json);
        }
        window.__frames.step(1300);
      });
      assert.deepEqual(p.errors, []);
      // The display's clicks still work under the graph.
      const before = (await p.page.evaluate(() => window.__double.events("resetLufs"))).length;
      await p.page.mouse.click(16 + 528 * 0.375, 250 + 33);
      assert.equal((await p.page.evaluate(() => window.__double.events("resetLufs"))).length, before + 1);
    } finally {
      await p.close();
    }
  });
});

const pixels = (page) => page.evaluate(() => {
  const c = document.getElementById("vu");
  return Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data);
});

// Texts drawn into the graph's own layers (its axes), most recent last.
const layerTexts = (page) => page.evaluate(() => window.__rec.texts.filter((e) => e.layer === "offscreen").map((e) => e.text));

test("the graph draws the backlog, then live points, scrolling with the take, as one drawing of the whole take would", async () => {
  // 10-minute span: the take runs past the right edge during the live points.
  const all = programmeHistory(640);
  const backlogEnd = 590 * 10 * 5;
  const p = await openHistory({ dpr: 2 });
  try {
    await send(p.page, 4, all.slice(0, backlogEnd), 1100);
    await p.page.evaluate(() => { window.__rec.texts.length = 0; });
    for (let at = backlogEnd, t = 1200; at < all.length; at += 50, t += 100) {
      await send(p.page, 4, all.slice(at, at + 50), t);
    }
    assert.ok((await layerTexts(p.page)).includes("10:00"), "the time axis has scrolled on");
    const live = await pixels(p.page);
    // A new size and back draws the whole take again in one go.
    for (const width of [600, 560]) {
      await p.page.setViewportSize({ width, height: 360 });
      await p.page.evaluate(() => {
        window.dispatchEvent(new Event("resize"));
        window.__frames.step(9000);
      });
    }
    // Anti-aliasing along a line may differ in a pixel's last shades between
    // one stroke and several; a column missed, doubled or misplaced does not.
    const whole = await pixels(p.page);
    let differing = 0;
    for (let k = 0; k < live.length; k++) if (Math.abs(live[k] - whole[k]) > 64) differing++;
    assert.equal(differing, 0);
    // At pixel ratio 2 the plot has 972 columns of 600/972 s; the take's last
    // column is 1036. Past the right edge the plot moved on by an eighth of
    // its width (122 columns), so the take ends 914 columns, 457 pixels, in.
    const readout = await hover(p.page, PLOT.x + 457, PLOT.y + 50, 9200);
    const [, sec] = /^10:(\d\d\.\d) /.exec(readout) ?? [];
    assert.ok(Number(sec) >= 39, readout);
    const at = (Math.round(Number(sec) * 10) + 6000 - 1) * 5;
    // as sent, with two decimals
    const f = (v) => Number(v.toFixed(2)).toFixed(1);
    assert.equal(readout, `10:${sec}   ST ${f(all[at + 2])}   M ${f(all[at + 1])}   I ${f(all[at + 3])}   TP ${f(all[at + 4])}`);
  } finally {
    await p.close();
  }
});

test("past two hours the oldest points merge as in the plug-in, and the graph draws as one drawing of the whole take would", async () => {
  const all = programmeHistory(7300);
  const backlogEnd = 7150 * 10 * 5;
  const p = await openHistory();
  try {
    await send(p.page, 4, all.slice(0, backlogEnd), 1100);
    // The span chip steps from 10 minutes to two hours in three clicks.
    for (let k = 0; k < 3; k++) {
      const chip = await p.page.evaluate(() => window.__rec.texts.findLast((e) => /(MIN|H)$/.test(e.text)));
      await p.page.mouse.click(chip.x + 4, chip.y - 3);
      await p.page.evaluate((t) => window.__frames.step(t), 1101 + k);
    }
    assert.ok((await shown(p.page)).includes("2 H"));
    // Fifty points an event, the last 100 s of them past two hours.
    for (let at = backlogEnd, t = 1200; at < all.length; at += 250, t += 100) await send(p.page, 4, all.slice(at, at + 250), t);
    const live = await pixels(p.page);
    for (const width of [600, 560]) {
      await p.page.setViewportSize({ width, height: 360 });
      await p.page.evaluate(() => {
        window.dispatchEvent(new Event("resize"));
        window.__frames.step(9000);
      });
    }
    const whole = await pixels(p.page);
    // The plot alone: the time labels' last digits, cut at the right edge, may
    // be drawn in other pieces.
    let differing = 0;
    for (let y = PLOT.y; y < PLOT.y + PLOT.h; y++) {
      for (let k = (y * 560 + PLOT.x) * 4; k < (y * 560 + PLOT.x + PLOT.w) * 4; k++) if (Math.abs(live[k] - whole[k]) > 64) differing++;
    }
    assert.equal(differing, 0);
  } finally {
    await p.close();
  }
});

test("hover reads the point under the pointer, a new take starts the graph afresh", async () => {
  const p = await openHistory();
  try {
    // 60 s at -20, then 60 s at -10 with peaks over -1 dBTP; 600 s across 486 columns.
    await send(p.page, 1, [...steady(60, -20, { i: -20 }), ...steady(60, -10, { m: -8, i: -14.5, tp: -0.4, from: 60 })], 1100);
    const colSec = 600 / PLOT.w;
    // The pointer's position comes in whole pixels.
    const at = (sec) => PLOT.x + Math.floor(sec / colSec);
    assert.match(await hover(p.page, at(30), 100, 1200), /^0:30\.\d   ST -20\.0   M -20\.0   I -20\.0   TP -6\.0$/);
    assert.match(await hover(p.page, at(90), 100, 1300), /^1:30\.\d   ST -10\.0   M -8\.0   I -14\.5   TP -0\.4$/);
    assert.equal(await hover(p.page, at(200), 100, 1400), undefined, "nothing beyond the take's end");
    const texts = await shown(p.page);
    assert.ok(texts.includes("I -14.5"), "the integrated level line is labelled");
    // A true peak over -1 dBTP marks the top of the plot.
    const mark = await p.page.evaluate(({ x, y }) => window.__pixel(x, y), { x: at(90), y: PLOT.y + 1 });
    const clear = await p.page.evaluate(({ x, y }) => window.__pixel(x, y), { x: at(30), y: PLOT.y + 1 });
    assert.ok(mark[0] > 150 && mark[0] > mark[2] + 60, `mark ${mark}`);
    assert.ok(clear[0] < 80, `no mark ${clear}`);

    await send(p.page, 2, steady(5, -30), 1500);
    assert.match(await hover(p.page, at(2), 100, 1600), /^0:0[12]\.\d   ST -30\.0/);
    assert.equal(await hover(p.page, at(30), 100, 1700), undefined, "the old take is gone");
    assert.ok(!(await shown(p.page)).includes("I -14.5"));
    await p.page.mouse.move(5, 5);
    await p.page.evaluate(() => window.__frames.step(1800));
    assert.ok(!(await shown(p.page)).some((s) => /ST /.test(s)), "the readout goes with the pointer");
  } finally {
    await p.close();
  }
});

test("the target's band, the scales and the legend", async () => {
  const p = await openHistory({ target: 3 });
  try {
    await p.page.evaluate((q) => {
      window.__double.meter({ ...q, lufsI: -23.2, lufsM: -21.04, maxMomentary: -12.5, maxShortTerm: -17.25, plr: 9.3 });
      window.__frames.step(1100);
    }, QUIET_PAYLOAD);
    const legend = await shown(p.page);
    for (const s of ["-21.0", "-12.5", "-17.3", "9.3", "AUTO", "10 MIN"]) assert.ok(legend.includes(s), `${s} in ${legend.join("|")}`);
    // Nothing measured: the fitted scale is the +9 scale around -23, so -23 lies 18/27 of the way down.
    const yOf = (v, lo, hi) => PLOT.y + (hi - v) / (hi - lo) * PLOT.h;
    const px = (y) => p.page.evaluate(({ yy }) => window.__pixel(300, yy), { yy: y });
    const band = await px(yOf(-23.3, -41, -14));
    const outside = await px(yOf(-25, -41, -14));
    assert.ok(band[1] > outside[1] + 8 && band[1] > band[0] + 8, `band ${band} against ${outside}`);
    assert.ok((await layerTexts(p.page)).includes("-23"), "the target is a grid line");

    // The scale choice steps through +9 and +18: the +18 scale puts -23 two thirds of the way down.
    const scale = await p.page.evaluate(() => window.__rec.shown.find((e) => e.text === "AUTO"));
    for (const [name, lo, hi] of [["+9", -41, -14], ["+18", -59, -5]]) {
      await p.page.mouse.click(scale.x + 4, scale.y - 3);
      await p.page.evaluate(() => window.__frames.step(1200 + Math.random()));
      assert.ok((await shown(p.page)).includes(name), name);
      const inBand = await px(yOf(-23.2, lo, hi));
      assert.ok(inBand[1] > inBand[0] + 8, `${name}: band at ${yOf(-23.2, lo, hi)}`);
    }
    // Without a target there is no band.
    await p.page.evaluate(() => {
      window.__double.hostSet("target", 0);
    });
    await p.page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
    await p.page.evaluate(() => window.__frames.step(1500));
    const none = await px(yOf(-23.2, -59, -5));
    assert.ok(Math.abs(none[1] - none[0]) < 8, `no band: ${none}`);
  } finally {
    await p.close();
  }
});

test("the graph stays as it is while the drawer opens and closes the window below it", async () => {
  const p = await openHistory();
  try {
    await send(p.page, 5, steady(100, -16), 1100);
    const before = await canvasPixels(p.page);
    await p.page.click("#toolsBtn");
    assert.deepEqual(await p.page.evaluate(() => window.__double.events("setHeight")), [560]);
    await p.page.setViewportSize({ width: 560, height: 560 });
    await p.page.evaluate(() => window.__frames.step(1200));
    assert.equal(await canvasPixels(p.page), before);
    await send(p.page, 5, steady(10, -12, { from: 100 }), 1300);
    assert.match(await hover(p.page, PLOT.x + Math.floor(105 / (600 / PLOT.w)), 100, 1400), /^1:4\d\.\d   ST -12\.0/);
    await p.page.mouse.move(5, 5);
    await p.page.click("#toolsBtn");
    await p.page.setViewportSize({ width: 560, height: 360 });
    await p.page.evaluate(() => window.__frames.step(1500));
    assert.ok((await shown(p.page)).includes("SCALE"));
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});
