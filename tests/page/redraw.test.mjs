import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, frameWith, step, payloadText, canvasPixels, QUIET_PAYLOAD } from "./support/harness.mjs";

const env = useBrowser();

const M1 = { x: 16, y: 16, w: 257, h: 222 };
const GOOD = { vuL: 0.0890, vuR: 0.0710, pkL: -6, pkR: -7, lufsST: -15.5, lufsI: -16.25, tpL: -3.5, tpR: -4, lra: 4.5 };

// Drawing calls on the meter canvas, texts drawn on it and frames run while `fn` runs in the page.
async function drawnDuring(page, fn, arg) {
  return page.evaluate(({ body, a }) => {
    const rec = window.__rec;
    const draws0 = rec.mainDraws, frames0 = rec.frames, texts0 = rec.texts.length;
    new Function("a", body)(a);
    return {
      draws: rec.mainDraws - draws0,
      frames: rec.frames - frames0,
      texts: rec.texts.slice(texts0).filter((e) => e.layer === "main").map((e) => e.text),
      pending: window.__frames.pending(),
    };
  }, { body: `(${fn})(a)`, a: arg });
}

test("unchanged input draws nothing, and the frame loop rests until something changes", async () => {
  const p = await openPage(env, { target: 1 });
  try {
    await frameWith(p.page, payloadText(GOOD), 1000);
    const pixels = await p.page.evaluate(() => document.getElementById("vu").toDataURL());

    const same = await drawnDuring(p.page, (a) => {
      window.__double.meter(a.text);
      window.__double.meter(a.text);
      window.__frames.step(1016);
      window.__frames.step(1032);
    }, { text: payloadText(GOOD) });
    assert.deepEqual(same, { draws: 0, frames: 0, texts: [], pending: 0 });
    assert.equal(await p.page.evaluate(() => document.getElementById("vu").toDataURL()), pixels);

    // A new short-term value redraws its own segment and nothing else, then the loop rests again.
    const one = await drawnDuring(p.page, (a) => {
      window.__double.meter(a.text);
      window.__frames.step(1048);
    }, { text: payloadText({ ...GOOD, lufsST: -15.4 }) });
    assert.equal(one.frames, 1);
    assert.deepEqual(one.texts, ["-15.4", "LUFS", "SHORT TERM"]);
    assert.equal(one.pending, 0);

    // So do the settings and the clicks that change what the canvas shows.
    const wakes = [
      ["a new calibration", () => window.__double.hostSet("reference", -12)],
      ["a new target", () => window.__double.hostSet("target", 3)],
    ];
    for (const [name, fn] of wakes) {
      await p.page.evaluate(`(${fn})()`);
      await p.page.waitForFunction(() => window.__frames.pending() === 1, null, { polling: 20, timeout: 2000 })
        .catch(() => assert.fail(`${name} asks for no frame`));
      await step(p.page, 2000);
    }
    await p.page.mouse.click(300, 280);
    assert.equal(await p.page.evaluate(() => window.__frames.pending()), 1, "a click on the true peak asks for a frame");
  } finally {
    await p.close();
  }
});

// Pixels of the meter canvas now, kept in the page for a later comparison.
const keep = (page) => page.evaluate(() => {
  const c = document.getElementById("vu");
  window.__kept = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
});

// Redraws the whole canvas at time t, as a new size does, without changing the
// state (a frame at the same time advances nothing); returns the pixels that
// differ from the kept ones.
async function differencesFromFullRedraw(page, width, height, t) {
  for (const w of [width + 1, width]) {
    await page.setViewportSize({ width: w, height });
    await page.waitForFunction((ww) => window.innerWidth === ww, w, { polling: 20 });
    // The emulated resize may arrive as more than one event; let them all land first.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    await step(page, t);
  }
  return page.evaluate(() => {
    const c = document.getElementById("vu");
    const now = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const kept = window.__kept;
    let count = 0, first = null;
    for (let k = 0; k < now.length; k++) {
      if (now[k] !== kept[k]) {
        count++;
        first ??= [(k >> 2) % c.width, Math.floor((k >> 2) / c.width)];
      }
    }
    return { count, first };
  });
}

// Readings that move every part, each on its own schedule, so that most frames
// change one part alone: needles sweeping, peaks over 0 dBFS that light the
// lamps and then fall, the chip changing colour, a value long enough to run
// into the next segment.
function reading(i) {
  const slow = Math.floor(i / 4);
  return {
    vuL: 0.06 + 0.05 * Math.sin(slow), vuR: i % 7 === 0 ? 0 : 0.05 - 0.04 * Math.cos(slow),
    pkL: i < 3 ? 1.5 - i : -100, pkR: i === 9 ? -3 : -100,
    lufsST: i === 6 ? 123456.7 : i % 5 === 0 ? -300 : -14 + i / 10,
    lufsI: -14.2 + 0.8 * Math.cos(Math.floor(i / 6)),
    tpL: -6 + i / 5, tpR: -9, lra: i % 6 === 0 ? -1 : 5 + i / 10,
  };
}

for (const { dpr, width } of [{ dpr: 1, width: 560 }, { dpr: 2, width: 560 }, { dpr: 1.5, width: 613 }]) {
  test(`every frame after a change equals a full redraw pixel for pixel (pixel ratio ${dpr}, ${width} wide)`, async () => {
    const p = await openPage(env, { dpr, width, target: 1 });
    try {
      let t = 1000;
      for (let i = 0; i < 30; i++) {
        t += 100;
        await frameWith(p.page, i % 4 === 3 ? undefined : reading(i), t);
        await keep(p.page);
        const diff = await differencesFromFullRedraw(p.page, width, 360, t);
        assert.equal(diff.count, 0, `frame ${i}: ${diff.count} values differ, the first at pixel ${diff.first}`);
      }
    } finally {
      await p.close();
    }
  });
}

test("holds and lamps fall and go out on time with no new payloads, then the loop rests", async () => {
  const p = await openPage(env, { dpr: 2 });
  try {
    const run = await p.page.evaluate(({ quiet }) => {
      window.__double.meter({ ...quiet, pkL: 1.2, pkR: -6 });
      window.__frames.step(1000);
      window.__double.meter(quiet);
      const out = [];
      let t = 1000;
      while (window.__frames.pending() > 0 && t < 20000) {
        t += 16;
        window.__frames.step(t);
        const [r] = window.__pixel(16 + 257 - 19 + 2, 16 + 19 + 2);
        out.push([t, window.__rec.shown.find((e) => e.text.startsWith("PK ") && e.x < 100).text, r > 180]);
      }
      return out;
    }, { quiet: QUIET_PAYLOAD });
    const lastLit = run.filter(([, , lit]) => lit).at(-1)[0];
    assert.ok(Math.abs((lastLit - 1000) / 1000 - 1.3) < 0.05, `lamp lit for ${(lastLit - 1000) / 1000} s`);
    const gone = run.find(([, txt]) => txt === "PK -∞ dBFS")[0];
    // 1.2 s of hold, then 12 dB a second from +1.2 down to -99
    assert.ok(Math.abs((gone - 1000) / 1000 - (1.2 + 100.2 / 12)) < 0.05, `readout gone after ${(gone - 1000) / 1000} s`);
    const rested = run.at(-1)[0];
    assert.ok(rested - gone < 100, `the loop rests ${rested - gone} ms after the readout went out`);
  } finally {
    await p.close();
  }
});

test("a moving needle draws on every animation frame; a new size and a peak between frames are not lost", async () => {
  const p = await openPage(env, { target: 1 });
  try {
    // The needles move with each payload, one payload per frame of a 60 Hz display.
    await frameWith(p.page, payloadText({ ...GOOD, pkL: -1 }), 1000);
    const drawnAt = await p.page.evaluate((good) => {
      const out = [];
      for (let i = 1; i <= 12; i++) {
        window.__double.meter({ ...good, vuL: good.vuL * (1 + i / 100) });
        const before = window.__rec.mainDraws;
        window.__frames.step(1000 + i * 1000 / 60);
        if (window.__rec.mainDraws > before) out.push(i);
      }
      return out;
    }, GOOD);
    assert.deepEqual(drawnAt, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);

    // A new size draws on the very next frame, however soon.
    await p.page.setViewportSize({ width: 600, height: 386 });
    await p.page.waitForFunction(() => window.innerWidth === 600, null, { polling: 20 });
    const resized = await drawnDuring(p.page, () => window.__frames.step(1000 + 12 * 1000 / 60 + 1));
    assert.ok(resized.draws > 0, "a new size waits for a later frame");

    // A peak whose payload is replaced before any frame runs is held.
    const held = await p.page.evaluate((good) => {
      window.__frames.step(2000);
      window.__double.meter({ ...good, pkL: -0.5 });
      window.__double.meter({ ...good, pkL: -20 });
      window.__frames.step(2016);
      return window.__rec.shown.find((e) => e.text.startsWith("PK ") && e.x < 100).text;
    }, GOOD);
    assert.equal(held, "PK -0.5 dBFS");
  } finally {
    await p.close();
  }
});

test("layers copied from their pictures give the pixels copied from the layers themselves", async () => {
  const p = await openPage(env, { dpr: 2, target: 1 });
  try {
    await frameWith(p.page, payloadText(GOOD), 1000);
    // Pictures of the layers are held back until released, so that a new size
    // draws its first frame from the layers themselves.
    await p.page.evaluate(() => {
      const take = window.createImageBitmap.bind(window);
      const held = [];
      window.__releasePictures = () => Promise.all(held.splice(0).map((release) => release()));
      window.createImageBitmap = (source) => new Promise((resolve, reject) => {
        held.push(() => take(source).then(resolve, reject));
      });
    });
    await p.page.setViewportSize({ width: 600, height: 386 });
    await p.page.waitForFunction(() => window.innerWidth === 600, null, { polling: 20 });
    await step(p.page, 1100);
    const fromLayers = await canvasPixels(p.page);
    // With the pictures ready, the whole canvas drawn again for another view and back.
    await p.page.evaluate(async () => {
      await window.__releasePictures();
      await new Promise((r) => setTimeout(r, 0));
      window.__double.view("history");
      window.__frames.step(1101);
      window.__double.view("dials");
      window.__frames.step(1102);
    });
    assert.equal(await canvasPixels(p.page), fromLayers);
  } finally {
    await p.close();
  }
});
