// The history view's pure logic, in Node without a browser.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHistory, ingestHistory, pointAt, lastTime, PLUGIN_HISTORY_LAYOUT } from "../../web/history/points.mjs";
import { summariseColumns } from "../../web/history/columns.mjs";
import {
  createMaterial, addMaterial, loudnessRange, loudnessTicks, timeStep, formatTime, formatLevel,
} from "../../web/history/axes.mjs";

// What an event changed, without the spans merged in the plug-in's layout.
function added(result) {
  return { reset: result.reset, from: result.from };
}

function pointsFrom(t0, values) {
  return values.flatMap(([m, st, i, tp], k) => [Number((t0 + 0.1 * (k + 1)).toFixed(1)), m, st, i, tp]);
}

test("the copy of the history follows takes and keeps what it can place", async (t) => {
  await t.test("backlog in pieces, then live points, then a new take", () => {
    const h = createHistory(4);
    const backlog = Array.from({ length: 3000 }, (_, k) => [-20 + (k % 7), -21, -22, -10]);
    assert.deepEqual(added(ingestHistory(h, JSON.stringify({ take: 7, points: pointsFrom(0, backlog.slice(0, 2048)) }))), { reset: true, from: 0 });
    assert.deepEqual(added(ingestHistory(h, { take: 7, points: pointsFrom(204.8, backlog.slice(2048)) })), { reset: false, from: 2048 });
    assert.equal(h.length, 3000);
    assert.equal(lastTime(h), 300);
    ingestHistory(h, { take: 7, points: [300.1, -14, -15, -16, 0.5] });
    assert.equal(h.length, 3001);
    assert.equal(h.tp[3000], 0.5);
    assert.deepEqual(added(ingestHistory(h, { take: 8, points: [0.1, -30, -300, -300, -100] })), { reset: true, from: 0 });
    assert.equal(h.length, 1);
    assert.ok(Number.isNaN(h.st[0]) && Number.isNaN(h.i[0]), "-300 is no reading");
    assert.equal(h.m[0], -30);
  });

  await t.test("strange payloads change nothing or only what is sound", () => {
    const h = createHistory();
    ingestHistory(h, { take: 1, points: [0.1, -20, -20, -20, -5, 0.2, -19, -19, -19, -5] });
    for (const bad of ["not json", "null", "[1,2]", { points: [0.3, 1, 1, 1, 1] }, { take: "1" }, { take: NaN }]) {
      assert.deepEqual(added(ingestHistory(h, bad)), { reset: false, from: 2 }, JSON.stringify(bad));
    }
    // Out of order or repeated times, non-numbers and a trailing partial point are left out.
    ingestHistory(h, { take: 1, points: [0.2, -1, -1, -1, -1, "x", 0, 0, 0, 0, 0.4, null, "-5", 1e300, Infinity, 0.5, 1] });
    assert.equal(h.length, 3);
    assert.equal(h.t[2], 0.4);
    assert.ok(Number.isNaN(h.m[2]) && Number.isNaN(h.st[2]));
    assert.equal(h.i[2], 1e6);
    assert.equal(h.tp[2], -100);
  });

  await t.test("a time finds the point whose span holds it", () => {
    const h = createHistory();
    // The oldest part comes decimated: spans of 0.4 s, then 0.1 s.
    ingestHistory(h, { take: 3, points: [0.4, -20, -20, -20, -9, 0.8, -18, -18, -19, -9, 0.9, -17, -17, -19, -9] });
    const cases = [[-1, -1], [0, 0], [0.39, 0], [0.4, 0], [0.41, 1], [0.85, 2], [0.9, 2], [0.91, -1], [NaN, -1]];
    for (const [time, k] of cases) assert.equal(pointAt(h, time), k, `at ${time}`);
  });
});

// Block j of a take (its span ends at block j + 1) carries values that tell,
// after any merging, which blocks a point spans: momentary j (the highest is
// the last), short-term countdown - j (the highest is the first's), integrated
// j (the last); the true peak is highest at every fifth block.
const COUNTDOWN = 999000;
function numbered(from, to) {
  const out = [];
  for (let j = from; j < to; j++) out.push(Number(((j + 1) / 10).toFixed(1)), j, COUNTDOWN - j, j, j % 5 === 0 ? -1 : -9);
  return out;
}

function feed(h, from, to, piece) {
  for (let j = from; j < to; j += piece) ingestHistory(h, { take: 1, points: numbered(j, Math.min(to, j + piece)) });
}

const endBlocks = (h) => Array.from(h.t.subarray(0, h.length), (t) => Math.round(t * 10));

// Each point starts where the one before ends and holds the readings of all
// it spans, merged as the plug-in merges them.
function assertUnbroken(h, start) {
  let before = start;
  for (let n = 0; n < h.length; n++) {
    const end = Math.round(h.t[n] * 10);
    assert.equal(COUNTDOWN - h.st[n], before, `the point ending at block ${end} starts where the one before ends`);
    assert.equal(h.m[n], end - 1);
    assert.equal(h.i[n], end - 1);
    assert.equal(h.tp[n], Math.floor((end - 1) / 5) * 5 >= before ? -1 : -9);
    before = end;
  }
}

test("the copy keeps the plug-in's bound, merging its oldest points as the plug-in does", async (t) => {
  // A small layout: 8 points at 100 ms, then three rings of 4 points of 2, 4
  // and 8 blocks each; beyond them a take loses its oldest points.
  const small = { fullResolutionPoints: 8, pointsPerCoarserRing: 4, coarserRings: 3 };

  await t.test("live, point by point or in pieces, the copy holds what the plug-in holds", () => {
    const cases = [
      [8, 0, [1, 2, 3, 4, 5, 6, 7, 8]],
      [10, 0, [2, 3, 4, 5, 6, 7, 8, 9, 10]],
      [17, 0, [2, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17]],
      [40, 0, [8, 12, 16, 20, 24, 26, 28, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40]],
      [70, 16, [24, 32, 40, 44, 48, 52, 56, 58, 60, 62, 63, 64, 65, 66, 67, 68, 69, 70]],
    ];
    for (const [blocks, start, ends] of cases) {
      for (const piece of [1, 3, 2048]) {
        const h = createHistory(4, small);
        feed(h, 0, blocks, piece);
        assert.deepEqual(endBlocks(h), ends, `${blocks} blocks in pieces of ${piece}`);
        assertUnbroken(h, start);
      }
    }
  });

  await t.test("a merged point that reaches back over points already held takes their place", () => {
    // What a page opened after 30 blocks is sent, against a page that had 5
    // blocks and then, after a pause, the points from the one holding block 5 on.
    const whole = createHistory(4, small);
    feed(whole, 0, 30, 30);
    const behind = createHistory(4, small);
    feed(behind, 0, 5, 1);
    const rest = [];
    for (let n = 0; n < whole.length; n++) {
      if (whole.t[n] > 0.5) rest.push(whole.t[n], whole.m[n], whole.st[n], whole.i[n], whole.tp[n]);
    }
    const { from, merged } = ingestHistory(behind, { take: 1, points: rest });
    assert.ok(rest[0] > 0.5 && COUNTDOWN - rest[2] < 5, "the first point sent reaches back over block 5");
    assert.deepEqual(endBlocks(behind), endBlocks(whole));
    for (const key of ["m", "st", "i", "tp"]) assert.deepEqual(behind[key].subarray(0, behind.length), whole[key].subarray(0, whole.length), key);
    assert.ok(from < behind.length && merged.some(Boolean));
  });

  await t.test("a day at the plug-in's layout: two hours at 100 ms, the rest coarser, the take's start still there", () => {
    const h = createHistory();
    const day = 24 * 36000, twoHours = PLUGIN_HISTORY_LAYOUT.fullResolutionPoints;
    feed(h, 0, day - 100, 2048);
    feed(h, day - 100, day, 5);
    const ends = endBlocks(h);
    assert.equal(ends.at(-1), day);
    assert.equal(ends.at(-twoHours), day - twoHours + 1);
    assertUnbroken(h, 0);
    const bound = PLUGIN_HISTORY_LAYOUT.fullResolutionPoints + 1
      + PLUGIN_HISTORY_LAYOUT.pointsPerCoarserRing * PLUGIN_HISTORY_LAYOUT.coarserRings;
    assert.ok(h.length <= bound, `${h.length} points`);
    assert.ok(h.t.length <= bound + 2048, `room for ${h.t.length} points`);
  });
});

test("columns keep every peak and dip of the points they hold", () => {
  const h = createHistory();
  // 0.1 s points; columns of 0.5 s hold five each.
  const st = [-20, -30, -10, -25, -22, -18, NaN, NaN, NaN, NaN, -300, -300, -300, -300, -300, -19];
  ingestHistory(h, { take: 1, points: st.flatMap((v, k) => [Number((0.1 * (k + 1)).toFixed(1)), v + 1, Number.isNaN(v) ? -300 : v, -20, k === 2 ? -0.5 : -3]) });
  const s = summariseColumns(h, 0.5, 0, 4);
  // Column 0 holds 0.1..0.4 (0.5 ends in column 1), column 1 0.5..0.9, and so on.
  assert.deepEqual([...s.st.first.slice(0, 2)], [-20, -22]);
  assert.deepEqual([...s.st.low.slice(0, 2)], [-30, -22]);
  assert.deepEqual([...s.st.high.slice(0, 2)], [-10, -18]);
  assert.deepEqual([...s.st.last.slice(0, 2)], [-25, -18]);
  assert.ok(Number.isNaN(s.st.first[2]), "a column without readings stays empty");
  assert.deepEqual([...s.tp.slice(0, 2)], [-0.5, -3]);
  assert.equal(s.m.high[0], -9);
  const later = summariseColumns(h, 0.5, 3, 5);
  assert.deepEqual([later.c0, later.count, later.st.last[0]], [3, 2, -19]);
});

test("the loudness axis", async (t) => {
  await t.test("the EBU scales hang from the target, or from -23", () => {
    const mat = createMaterial();
    assert.deepEqual(loudnessRange("+9", null, mat), { lo: -41, hi: -14 });
    assert.deepEqual(loudnessRange("+18", null, mat), { lo: -59, hi: -5 });
    assert.deepEqual(loudnessRange("+9", -14, mat), { lo: -32, hi: -5 });
    assert.deepEqual(loudnessRange("+18", -16, mat), { lo: -52, hi: 2 });
  });

  await t.test("the fitted scale holds the material and the target, and keeps still while they fit", () => {
    const mat = createMaterial();
    assert.deepEqual(loudnessRange("auto", null, mat), { lo: -41, hi: -14 }, "nothing measured yet");
    for (const [st, m] of [[-16, -12], [-11, -8], [-80, -90], [-30, -25]]) addMaterial(mat, st, m);
    assert.deepEqual(mat, { low: -30, high: -8 }, "silence below the gate is not material");
    const range = loudnessRange("auto", null, mat);
    assert.ok(range.lo <= -32 && range.hi >= -6 && range.lo % 3 === 0 && range.hi % 3 === 0, JSON.stringify(range));
    assert.equal(loudnessRange("auto", null, mat, range), range);
    const quiet = createMaterial();
    addMaterial(quiet, -14.2, -14);
    const narrow = loudnessRange("auto", -14, quiet);
    assert.ok(narrow.hi - narrow.lo >= 15 && narrow.lo <= -16.2 && narrow.hi >= -12, JSON.stringify(narrow));
    const withTarget = loudnessRange("auto", -23, quiet, narrow);
    assert.ok(withTarget.lo <= -25, "a target below the material comes into view");
  });

  await t.test("grid lines stand on whole steps from the reference, far enough apart", () => {
    assert.deepEqual(loudnessTicks(-41, -14, -23, 6, 18), [-41, -38, -35, -32, -29, -26, -23, -20, -17, -14]);
    assert.deepEqual(loudnessTicks(-59, -5, -23, 3, 18), [-59, -53, -47, -41, -35, -29, -23, -17, -11, -5]);
    assert.deepEqual(loudnessTicks(-30, -10, -14, 20, 18), [-30, -29, -28, -27, -26, -25, -24, -23, -22, -21, -20, -19, -18, -17, -16, -15, -14, -13, -12, -11, -10]);
  });
});

test("the time axis and the written values", () => {
  for (const [secPerPx, minPx, step] of [[0.1, 50, 5], [1.2, 60, 120], [600 / 528, 60, 120], [7200 / 528, 60, 900], [1e6, 60, 7200]]) {
    assert.equal(timeStep(secPerPx, minPx), step, `${secPerPx} s/px`);
  }
  const times = [[0, 0, "0:00"], [59.96, 0, "1:00"], [59.96, 1, "1:00.0"], [62.34, 1, "1:02.3"], [3599, 0, "59:59"],
    [3600, 0, "1:00:00"], [7322.05, 1, "2:02:02.1"], [-3, 0, "0:00"]];
  for (const [sec, d, text] of times) assert.equal(formatTime(sec, d), text, `${sec} s`);
  const levels = [[-14.04, "-14.0"], [-300, "-\u221E"], [-200, "-\u221E"], [-199.9, "-199.9"], [NaN, "\u2014"], [undefined, "\u2014"], [0.05, "0.1"]];
  for (const [v, text] of levels) assert.equal(formatLevel(v), text, `${v}`);
});
