import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, frameWith, step, textAt, colour, QUIET_PAYLOAD } from "./support/harness.mjs";

const env = useBrowser();

const VALUE_Y = 284.32;
const valueOf = (texts, i) => textAt(texts, 30 + 132 * i, VALUE_Y, 0.01);
const chipOf = (texts) => texts.find((e) => e.y === 266 && e.x === 268);
const WHITE = "#eef1f5";
const GREY_CHIP = "rgba(150,160,175,0.55)";

test("display texts and colours", async (t) => {
  const p = await openPage(env);
  let time = 1000;
  // Each case: the target index, the payload's changes, the expected segment texts and colours.
  const cases = [
    { name: "on target at +0.5 LU", target: 1, pay: { lufsI: -13.5 }, integ: ["-13.5", "#6ecf78"], chip: ["TGT -14 Δ+0.5", "rgba(110,207,120,0.7)"] },
    { name: "on target at -0.5 LU", target: 1, pay: { lufsI: -14.5 }, integ: ["-14.5", "#6ecf78"], chip: ["TGT -14 Δ-0.5", "rgba(110,207,120,0.7)"] },
    { name: "louder than the target", target: 1, pay: { lufsI: -13.4 }, integ: ["-13.4", "#e6a55e"], chip: ["TGT -14 Δ+0.6", "rgba(230,165,94,0.7)"] },
    { name: "quieter than the target", target: 1, pay: { lufsI: -14.6 }, integ: ["-14.6", WHITE], chip: ["TGT -14 Δ-0.6", GREY_CHIP] },
    { name: "a delta just below zero", target: 3, pay: { lufsI: -23.04 }, integ: ["-23.0", "#6ecf78"], chip: ["TGT -23 Δ-0.0", "rgba(110,207,120,0.7)"] },
    { name: "a delta of exactly zero", target: 2, pay: { lufsI: -16 }, integ: ["-16.0", "#6ecf78"], chip: ["TGT -16 Δ+0.0", "rgba(110,207,120,0.7)"] },
    { name: "nothing measured yet", target: 3, pay: { lufsI: -300 }, integ: ["-∞", WHITE], chip: ["TGT -23", GREY_CHIP] },
    { name: "target off", target: 0, pay: { lufsI: -5 }, integ: ["-5.0", WHITE], chip: null },
    { name: "short term at the -200 floor", target: 0, pay: { lufsST: -200 }, st: "-∞" },
    { name: "short term just above the floor", target: 0, pay: { lufsST: -199.9 }, st: "-199.9" },
    { name: "short term below -300 stays -∞", target: 0, pay: { lufsST: -350.5 }, st: "-∞" },
    { name: "loudness range missing", target: 0, pay: { lra: -1 }, lra: "—" },
    { name: "loudness range of zero", target: 0, pay: { lra: 0 }, lra: "0.0" },
    { name: "loudness range", target: 0, pay: { lra: 7.25 }, lra: "7.3" },
  ];
  try {
    for (const c of cases) {
      await t.test(c.name, async () => {
        await p.page.evaluate((v) => window.__double.hostSet("target", v), c.target);
        const texts = await frameWith(p.page, { ...QUIET_PAYLOAD, ...c.pay }, (time += 16));
        if (c.integ) {
          const v = valueOf(texts, 1);
          assert.deepEqual([v.text, colour(v.fill)], [c.integ[0], colour(c.integ[1])]);
          const chip = chipOf(texts);
          assert.deepEqual(chip ? [chip.text, colour(chip.fill)] : null, c.chip && [c.chip[0], colour(c.chip[1])]);
        }
        if (c.st) assert.equal(valueOf(texts, 0).text, c.st);
        if (c.lra) assert.equal(valueOf(texts, 3).text, c.lra);
      });
    }
  } finally {
    await p.close();
  }
});

test("the true peak shows the highest value since the last reset, red above -1.0", async () => {
  const p = await openPage(env);
  try {
    const cases = [
      // true peaks sent (left, right), expected text and colour
      [[-100, -100], "-∞", WHITE],
      [[-1.0, -3], "-1.0", WHITE],
      [[-5, -0.99], "-1.0", "#e8604d"],
      [[-20, -20], "-1.0", "#e8604d"],
      [[0.3, -2], "+0.3", "#e8604d"],
    ];
    let time = 1000;
    for (const [[tpL, tpR], txt, fill] of cases) {
      const texts = await frameWith(p.page, { ...QUIET_PAYLOAD, tpL, tpR }, (time += 16));
      const v = valueOf(texts, 2);
      assert.deepEqual([v.text, colour(v.fill)], [txt, colour(fill)], `after ${tpL}, ${tpR}`);
    }
  } finally {
    await p.close();
  }
});

test("segments are laid out with unit, label, chip and reset glyph", async () => {
  const p = await openPage(env, { target: 1 });
  try {
    const texts = await frameWith(p.page, { ...QUIET_PAYLOAD, lufsST: -14.2, lufsI: -14.0, lra: 5 }, 1000);
    const value = valueOf(texts, 0);
    const unit = texts.find((e) => e.text === "LUFS" && e.y === VALUE_Y && e.x > 30 && e.x < 148);
    assert.ok(unit.x > value.x + 6 + 30, "unit stands right after the value");
    assert.match(unit.font, /^500 9px Inter/);
    assert.deepEqual(["SHORT TERM", "INTEGRATED", "TRUE PEAK", "LOUDNESS RANGE"].map((l, i) => {
      const e = textAt(texts, 30 + 132 * i, 305, 0.01);
      return e && e.text;
    }), ["SHORT TERM", "INTEGRATED", "TRUE PEAK", "LOUDNESS RANGE"]);
    const glyphs = texts.filter((e) => e.text === "⟲").map((e) => [e.x, e.y, e.align]);
    assert.deepEqual(glyphs, [[268, 306, "right"], [400, 306, "right"]]);
    assert.equal(chipOf(texts).align, "right");
  } finally {
    await p.close();
  }
});

// Clicks at the rectangles' edges, and what each resets.
test("clicks reset what they cover, edges included", async (t) => {
  const loud = { ...QUIET_PAYLOAD, pkL: -3, pkR: -4, tpL: -0.5, tpR: -2, lufsI: -20 };
  const after = { ...QUIET_PAYLOAD, pkL: -30, pkR: -30, tpL: -20, tpR: -20, lufsI: -20 };
  const cases = [
    { name: "integrated segment, top left corner", at: [148, 250], events: [{}], tp: "-0.5", pk: ["PK -3.0 dBFS", "PK -4.0 dBFS"] },
    { name: "integrated segment, right edge shared with the true peak", at: [280, 316], events: [{}], tp: "-0.5", pk: ["PK -3.0 dBFS", "PK -4.0 dBFS"] },
    { name: "true-peak segment, bottom right corner", at: [412, 316], events: [], tp: "-20.0", pk: ["PK -3.0 dBFS", "PK -4.0 dBFS"] },
    { name: "left dial, top left corner, clears both holds", at: [16, 16], events: [], tp: "-0.5", pk: ["PK -30.0 dBFS", "PK -30.0 dBFS"] },
    { name: "right dial, bottom right corner", at: [544, 238], events: [], tp: "-0.5", pk: ["PK -30.0 dBFS", "PK -30.0 dBFS"] },
    { name: "just outside the left dial", at: [15, 16], events: [], tp: "-0.5", pk: ["PK -3.0 dBFS", "PK -4.0 dBFS"] },
    { name: "between the dials", at: [280, 100], events: [], tp: "-0.5", pk: ["PK -3.0 dBFS", "PK -4.0 dBFS"] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const p = await openPage(env);
      try {
        await frameWith(p.page, loud, 1000);
        await frameWith(p.page, after, 1016);
        await p.page.evaluate(() => { window.__double.sent.length = 0; });
        await p.page.mouse.click(...c.at);
        const texts = await frameWith(p.page, undefined, 1032);
        const sent = await p.page.evaluate(() => window.__double.sent.filter((m) => m.eventId !== "__juce__invoke"));
        assert.deepEqual(sent, c.events.map((payload) => ({ eventId: "resetLufs", payload })));
        assert.equal(valueOf(texts, 2).text, c.tp);
        assert.deepEqual(texts.filter((e) => e.text.startsWith("PK ")).map((e) => e.text), c.pk);
      } finally {
        await p.close();
      }
    });
  }
});

test("hovering shows what a click resets", async () => {
  const p = await openPage(env);
  try {
    await step(p.page, 1000);
    const cases = [
      [[200, 280], "click: reset integrated & LRA", "pointer"],
      [[300, 280], "click: reset true peak", "pointer"],
      [[100, 280], "", "default"],
      [[400, 100], "click: reset peak hold", "pointer"],
      [[100, 100], "click: reset peak hold", "pointer"],
      [[280, 100], "", "default"],
      [[300, 345], "", "default"],
    ];
    for (const [[x, y], title, cursor] of cases) {
      await p.page.mouse.move(x, y);
      const seen = await p.page.evaluate(() => {
        const c = document.getElementById("vu");
        return [c.title, c.style.cursor];
      });
      assert.deepEqual(seen, [title, cursor], `at ${x}, ${y}`);
    }
  } finally {
    await p.close();
  }
});
