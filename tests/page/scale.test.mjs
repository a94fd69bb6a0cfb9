import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, frameWith, needleAngle, textAt, payloadText, QUIET_PAYLOAD } from "./support/harness.mjs";

const env = useBrowser();

// The designed layout, in the page's own pixels; a window of another size
// shows it scaled by its width over 560.
const M1 = { x: 16, y: 16, w: 257, h: 222 };
const M2 = { x: 287, y: 16, w: 257, h: 222 };
const DSP = { x: 16, y: 250, w: 528, h: 66 };
const scaled = (m, s) => ({ x: m.x * s, y: m.y * s, w: m.w * s, h: m.h * s });

for (const s of [0.75, 1.5, 2.5]) {
  for (const dpr of [1, 2]) {
    test(`at ${s * 100} % and pixel ratio ${dpr} the needles, texts and drawer scale with the window`, async () => {
      const p = await openPage(env, { width: 560 * s, height: 360 * s, dpr });
      try {
        const texts = await frameWith(p.page, payloadText({ ...QUIET_PAYLOAD, vuL: 0.0890, vuR: 0.0890 }), 1000);
        const sizes = await p.page.evaluate(() => {
          const vu = document.getElementById("vu");
          const root = document.documentElement;
          return {
            backing: [vu.width, vu.height],
            shown: [vu.getBoundingClientRect().width, vu.getBoundingClientRect().height],
            overflow: [root.scrollWidth - window.innerWidth, root.scrollHeight - window.innerHeight],
          };
        });
        assert.deepEqual(sizes.backing, [Math.round(560 * s * dpr), Math.round(360 * s * dpr)]);
        assert.deepEqual(sizes.shown, [560 * s, 360 * s]);
        assert.deepEqual(sizes.overflow, [0, 0], "nothing to scroll");
        assert.ok(texts.every((e) => Math.abs(e.scale - s * dpr) < 1e-9), "every text is drawn under the window's scale times the pixel ratio");

        // 0.0890 at a reference of -18 dBFS stands the left needle at 20.79 degrees.
        const left = await needleAngle(p.page, scaled(M1, s));
        assert.ok(Math.abs(left - 20.79) < 0.5, `left needle at ${left}°`);
        const right = await needleAngle(p.page, scaled(M2, s));
        assert.ok(Math.abs(right - 20.79) < 0.5, `right needle at ${right}°`);

        const tol = 0.01 * s;
        for (const m of [M1, M2]) assert.ok(textAt(texts, (m.x + 13) * s, (m.y + m.h - 18) * s, tol), `peak readout of the dial at x ${m.x}`);
        for (let i = 0; i < 4; i++) {
          const x = (DSP.x + i * DSP.w / 4 + 14) * s;
          assert.ok(textAt(texts, x, (DSP.y + 0.52 * DSP.h) * s, tol), `value of segment ${i}`);
          assert.ok(textAt(texts, x, (DSP.y + DSP.h - 11) * s, tol), `label of segment ${i}`);
        }
        const legend = await p.page.evaluate(() => window.__rec.texts.find((e) => e.layer === "offscreen" && e.text === "HALVORINE"));
        assert.ok(Math.abs(legend.x - 16 * s) < tol && Math.abs(legend.y - 346 * s) < tol, "the printed legend");

        // The drawer asks for its height in designed pixels and fills the taller window.
        await p.page.mouse.click(545 * s, 342 * s);
        assert.deepEqual(await p.page.evaluate(() => window.__double.events("setHeight")), [560]);
        await p.page.setViewportSize({ width: 560 * s, height: 560 * s });
        await p.page.waitForFunction((h) => window.innerHeight === h, 560 * s, { polling: 20 });
        const drawer = await p.page.evaluate(() => {
          const r = document.getElementById("drawer").getBoundingClientRect();
          return [r.top, r.bottom];
        });
        assert.ok(Math.abs(drawer[0] - 360 * s) < 0.01 && Math.abs(drawer[1] - 560 * s) < 0.01, `drawer from ${drawer[0]} to ${drawer[1]}`);
      } finally {
        await p.close();
      }
    });
  }
}

test("the size choice asks the plug-in for a scale and marks the window's present one", async () => {
  const p = await openPage(env, { width: 700, height: 450 });
  try {
    await p.page.mouse.click(545 * 1.25, 342 * 1.25);
    const on = () => p.page.evaluate(() => [...document.querySelectorAll(".zoomBtn.on")].map((b) => b.textContent));
    assert.deepEqual(await on(), ["125"]);
    await p.page.click(".zoomBtn[data-zoom='2']");
    assert.deepEqual(await p.page.evaluate(() => window.__double.events("setZoom")), [2]);
    // The marks follow the window's resize event, which may land after its new size.
    const marked = (labels) => p.page.waitForFunction((l) => [...document.querySelectorAll(".zoomBtn.on")].map((b) => b.textContent).join() === l.join(),
      labels, { polling: 20, timeout: 5000 });
    await p.page.setViewportSize({ width: 1120, height: 1120 });
    await marked(["200"]);
    await p.page.setViewportSize({ width: 600, height: 600 });
    await marked([]);
    assert.deepEqual(await on(), [], "a size dragged by the frame matches no choice");
  } finally {
    await p.close();
  }
});

test("dragging the page's corner grip asks for the scale that puts the corner under the pointer", async () => {
  const p = await openPage(env, { width: 700, height: 450 });
  try {
    await p.page.mouse.move(696, 446);
    await p.page.mouse.down();
    await p.page.mouse.move(836, 500, { steps: 4 });
    await p.page.mouse.move(1116, 460, { steps: 4 });
    await p.page.mouse.up();
    await p.page.mouse.move(1000, 1000);
    const asked = await p.page.evaluate(() => window.__double.events("setZoom"));
    assert.ok(asked.length >= 2, `${asked.length} requests`);
    // The wider of the two ways decides: 840 / 560, then 1120 / 560.
    assert.ok(asked.includes(1.5), `asked for ${asked}`);
    assert.equal(asked.at(-1), 2);
  } finally {
    await p.close();
  }
});

// A host on a high-density desktop makes the window 1.5 times the user's size:
// 840 wide at the user's 100 %. The size choice and the grip still speak the
// user's scale; a factor that is no positive number leaves the whole zoom to the user.
test("under the host's factor the size choice and the grip ask for the user's scale", async () => {
  const p = await openPage(env, { width: 840, height: 540 });
  try {
    const on = () => p.page.evaluate(() => [...document.querySelectorAll(".zoomBtn.on")].map((b) => b.textContent));
    await p.page.mouse.click(545 * 1.5, 342 * 1.5);
    assert.deepEqual(await on(), ["150"], "before the host's factor is known");
    for (const [payload, marked] of [["1.5", ["100"]], ['"1.5"', ["150"]], ["0", ["150"]], ["-1.5", ["150"]], ["null", ["150"]], ["{}", ["150"]], ["1.5", ["100"]]]) {
      await p.page.evaluate((json) => window.__double.raw("hostScale", json), payload);
      assert.deepEqual(await on(), marked, `after ${payload}`);
    }

    await p.page.click(".zoomBtn[data-zoom='1.25']");
    assert.deepEqual(await p.page.evaluate(() => window.__double.events("setZoom")), [1.25]);

    // The drawer is open, so the window is 840 high: dragging the corner to
    // 1050 wide asks for 1050 / 840 of the user's size.
    await p.page.setViewportSize({ width: 840, height: 840 });
    await p.page.waitForFunction(() => window.innerHeight === 840, null, { polling: 20 });
    await p.page.mouse.move(836, 836);
    await p.page.mouse.down();
    await p.page.mouse.move(1046, 900, { steps: 4 });
    await p.page.mouse.up();
    assert.equal((await p.page.evaluate(() => window.__double.events("setZoom"))).at(-1), 1.25);
  } finally {
    await p.close();
  }
});
