import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, frameWith, needleAngle, payloadText, QUIET_PAYLOAD } from "./support/harness.mjs";

const env = useBrowser();

const M1 = { x: 16, y: 16, w: 257, h: 222 };
const M2 = { x: 287, y: 16, w: 257, h: 222 };

const lampLit = async (page, m) => {
  const [r] = await page.evaluate(([x, y]) => window.__pixel(x, y), [m.x + m.w - 19 + 2, m.y + 19 + 2]);
  return r > 180;
};

const readout = (texts, m) => texts.find((e) => e.text.startsWith("PK ") && Math.abs(e.x - (m.x + 13)) < 0.5)?.text;

test("needle angles follow the level and the calibration", async () => {
  const cases = [
    // level, 0 VU calibration, expected angle
    { level: 0.0890, ref: -18, deg: 20.79 },
    { level: 0, ref: -18, deg: -50 },
    { level: 1.0, ref: -18, deg: 50 },
    { level: 0.0890, ref: -24, deg: 50 },
    { level: 0.0890, ref: -6, deg: -32.22 },
    { level: 0.050059, ref: -18, deg: -10.19 },
  ];
  const p = await openPage(env, { dpr: 2 });
  try {
    let t = 1000;
    for (const c of cases) {
      await p.page.evaluate((ref) => window.__double.hostSet("reference", ref), c.ref);
      await frameWith(p.page, payloadText({ ...QUIET_PAYLOAD, vuL: c.level, vuR: c.level / 10 ** (3 / 20) }), (t += 16));
      const left = await needleAngle(p.page, M1);
      assert.ok(Math.abs(left - c.deg) < 0.5, `level ${c.level} at ${c.ref}: ${left}° instead of ${c.deg}°`);
      // The right channel is 3 dB lower: its own needle, not the left one's.
      const right = await needleAngle(p.page, M2);
      const vuR = 20 * Math.log10(c.level / 10 ** (3 / 20) * Math.SQRT2 || 1e-6 * Math.SQRT2) - c.ref;
      const expectR = -50 + Math.min(1, 10 ** ((vuR - 3) / 20)) * 100;
      assert.ok(Math.abs(right - expectR) < 0.5, `right needle ${right}° instead of ${expectR}°`);
    }
  } finally {
    await p.close();
  }
});

// Runs frames every dtMs from t0 to t1, sending `pk` on the first one and silence after it;
// returns the left readout of every frame.
async function holdRun(page, { pk, t0, t1, dtMs = 16, later = [] }) {
  return page.evaluate(({ pk, t0, t1, dtMs, later, quiet }) => {
    const out = [];
    const at = new Map(later.map(([t, v]) => [t, v]));
    for (let t = t0; t <= t1 + 1e-9; t += dtMs) {
      const v = t === t0 ? pk : at.has(t) ? at.get(t) : -100;
      window.__double.meter({ ...quiet, pkL: v, pkR: v });
      window.__frames.step(t);
      const pkText = window.__rec.shown.find((e) => e.text.startsWith("PK "));
      out.push([t, pkText.text]);
    }
    return out;
  }, { pk, t0, t1, dtMs, later, quiet: QUIET_PAYLOAD });
}

const dbAt = (run, t) => {
  const [, txt] = run.find(([tt]) => tt === t);
  const m = /^PK (.+) dBFS$/.exec(txt);
  return m[1] === "-∞" ? -Infinity : Number(m[1]);
};

test("a peak holds for 1.2 s plus one frame, then falls at 12 dB per second to the floor", async () => {
  const p = await openPage(env);
  try {
    const run = await holdRun(p.page, { pk: -6, t0: 1000, t1: 1000 + 16 * 640 });
    assert.equal(dbAt(run, 1000), -6);
    assert.equal(dbAt(run, 1000 + 16 * 75), -6, "still held 1.2 s later");
    const firstFall = run.find(([, txt]) => txt !== "PK -6.0 dBFS")[0];
    assert.ok(firstFall >= 1000 + 16 * 76 && firstFall <= 1000 + 16 * 77, `falls from ${firstFall}`);
    // 0.48 s of falling: 5.76 dB
    assert.ok(Math.abs(dbAt(run, firstFall + 16 * 29) - -11.8) <= 0.1);
    // -6 to -99 takes 7.75 s; the readout then shows no signal
    const floor = run.find(([, txt]) => txt === "PK -∞ dBFS")[0];
    assert.ok(Math.abs((floor - firstFall) / 1000 - 7.75) < 0.05, `reaches -∞ after ${(floor - firstFall) / 1000} s`);
  } finally {
    await p.close();
  }
});

test("an equal or higher peak restarts the hold; stalled frames advance it by 0.1 s at most", async () => {
  const p = await openPage(env);
  try {
    // The same peak again after 0.8 s restarts the full 1.2 s.
    const equal = await holdRun(p.page, { pk: -6, t0: 1000, t1: 3200, later: [[1800, -6]] });
    assert.equal(dbAt(equal, 1800 + 1200), -6);
    assert.ok(dbAt(equal, 3192) < -6);

    // During the fall a higher peak replaces the held one at once.
    const fall = await holdRun(p.page, { pk: -3, t0: 10000, t1: 13000, later: [[12000, -4.5]] });
    assert.ok(dbAt(fall, 11984) < -4.5);
    assert.equal(dbAt(fall, 12000), -4.5);
    assert.equal(dbAt(fall, 12992), -4.5);

    // A frame 5 s late lowers the falling hold by 1.2 dB, not 60; a frame from the past changes nothing.
    const texts = await p.page.evaluate(({ quiet }) => {
      const read = (t) => {
        window.__double.meter({ ...quiet, pkL: -100, pkR: -100 });
        window.__frames.step(t);
        return window.__rec.shown.find((e) => e.text.startsWith("PK ")).text;
      };
      for (const t of [14000, 14100, 14200]) read(t);
      return [read(14300), read(19300), read(18000), read(18500)];
    }, { quiet: QUIET_PAYLOAD });
    const [before, stalled, backwards, after] = texts.map((s) => Number(/PK (\S+)/.exec(s)[1]));
    assert.ok(Math.abs(before - stalled - 1.2) < 0.11, `${before} → ${stalled}`);
    assert.equal(backwards, stalled);
    assert.ok(Math.abs(stalled - after - 1.2) < 0.11);
  } finally {
    await p.close();
  }
});

test("the OVER lamp lights from a held 0.0 dBFS and stays lit about 1.3 s after +1.2 dBFS", async () => {
  const p = await openPage(env, { dpr: 2 });
  try {
    let texts = await frameWith(p.page, { ...QUIET_PAYLOAD, pkL: 0, pkR: -0.01 }, 1000);
    assert.equal(readout(texts, M1), "PK 0.0 dBFS");
    assert.equal(readout(texts, M2), "PK -0.0 dBFS");
    assert.equal(await lampLit(p.page, M1), true);
    assert.equal(await lampLit(p.page, M2), false);

    texts = await frameWith(p.page, { ...QUIET_PAYLOAD, pkL: 1.2, pkR: 1.2 }, 2000);
    assert.equal(readout(texts, M1), "PK +1.2 dBFS");
    let t = 2000;
    let lastLit = t;
    while (t < 5000) {
      t += 16;
      await frameWith(p.page, QUIET_PAYLOAD, t);
      if (await lampLit(p.page, M2)) lastLit = t;
    }
    const litFor = (lastLit - 2000) / 1000;
    assert.ok(litFor > 1.25 && litFor < 1.35, `lit for ${litFor} s`);
  } finally {
    await p.close();
  }
});

test("before any payload both needles rest, the readouts show no signal and the lamps are dark", async () => {
  const p = await openPage(env);
  try {
    const texts = await frameWith(p.page, undefined, 1000);
    assert.deepEqual([readout(texts, M1), readout(texts, M2)], ["PK -∞ dBFS", "PK -∞ dBFS"]);
    for (const m of [M1, M2]) {
      assert.ok(Math.abs((await needleAngle(p.page, m)) + 50) < 0.5);
      assert.equal(await lampLit(p.page, m), false);
    }
  } finally {
    await p.close();
  }
});

// Counts the page's 33 ms frame timers over `ms` of real time while a peak is held.
async function timerFramesDuring(page, ms) {
  return page.evaluate(async ({ quiet, wait }) => {
    const setTimer = window.setTimeout;
    window.__double.meter({ ...quiet, pkL: -6, pkR: -6 });
    window.__frames.step(performance.now());
    await new Promise((r) => setTimer(r, 100));
    let frames = 0;
    window.setTimeout = (fn, delay, ...rest) => setTimer(() => {
      if (delay === 33) frames++;
      fn();
    }, delay, ...rest);
    window.__double.meter({ ...quiet, pkL: -100, pkR: -100 });
    const t0 = performance.now();
    await new Promise((r) => setTimer(r, wait));
    window.setTimeout = setTimer;
    return { frames, ms: performance.now() - t0, rafWaiting: window.__frames.pending() };
  }, { quiet: QUIET_PAYLOAD, wait: ms });
}

test("a hidden page keeps drawing from a 33 ms timer, not from animation frames", async () => {
  const p = await openPage(env, { hidden: true });
  try {
    const seen = await timerFramesDuring(p.page, 400);
    assert.equal(seen.rafWaiting, 0);
    assert.ok(seen.frames >= 3 && seen.frames <= seen.ms / 33 + 1, `${seen.frames} frames in ${seen.ms} ms`);
  } finally {
    await p.close();
  }
});

test("a page hidden after it started switches to the timer, and back to animation frames when shown", async () => {
  const p = await openPage(env);
  try {
    await p.page.evaluate(() => window.__setHidden(true));
    const hidden = await timerFramesDuring(p.page, 400);
    assert.equal(hidden.rafWaiting, 0, "the animation frame asked for while shown is given up");
    assert.ok(hidden.frames >= 3 && hidden.frames <= hidden.ms / 33 + 1, `${hidden.frames} frames in ${hidden.ms} ms`);

    await p.page.evaluate(() => window.__setHidden(false));
    const shown = await timerFramesDuring(p.page, 300);
    assert.equal(shown.frames, 0, "no timer runs beside the animation frames");
    assert.equal(shown.rafWaiting, 1, "one animation frame is asked for");
  } finally {
    await p.close();
  }
});
