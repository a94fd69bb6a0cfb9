import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, frameWith, needleAngle, QUIET_PAYLOAD } from "./support/harness.mjs";

const env = useBrowser();
const OPEN = { width: 560, height: 560 };

async function knobView(page) {
  return page.evaluate(() => {
    const ptr = document.getElementById("refPtr").style.transform;
    const deg = document.getElementById("refKnob").style.getPropertyValue("--deg");
    return {
      label: document.getElementById("refVal").textContent,
      pointer: Number(/rotate\((-?[\d.e+-]+)deg\)/.exec(ptr)?.[1]),
      arc: Number(/(-?[\d.e+-]+)deg/.exec(deg)?.[1]),
    };
  });
}

function assertKnob(view, label, pointer, arc) {
  assert.equal(view.label, label);
  assert.ok(Math.abs(view.pointer - pointer) < 1e-6, `pointer at ${view.pointer}°`);
  assert.ok(Math.abs(view.arc - arc) < 1e-6, `arc of ${view.arc}°`);
}

// The relay messages the page sent for one slider, in order; values to 1e-4, since the
// library snaps them with the parameter's 32-bit interval.
const relay = (page, name) => page.evaluate((n) => window.__double.events("__juce__slider" + n).map(
  (p) => (p.eventType === "valueChanged" ? ["value", Math.round(p.value * 1e4) / 1e4] : [p.eventType])), name);

async function knobCentre(page) {
  const box = await page.locator("#refKnob").boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

test("dragging the knob sets the calibration, 200 pixels cover the range, overshoot waits", async (t) => {
  await t.test("100 pixels up from the default", async () => {
    const p = await openPage(env, OPEN);
    try {
      const [x, y] = await knobCentre(p.page);
      await p.page.mouse.move(x, y);
      await p.page.mouse.down();
      await p.page.mouse.move(x + 30, y - 100, { steps: 5 });
      assertKnob(await knobView(p.page), "0 VU = -9.0 dBFS", 90, 225);
      await p.page.mouse.up();
      const msgs = await relay(p.page, "reference");
      assert.deepEqual(msgs[0], ["requestInitialUpdate"]);
      assert.deepEqual(msgs[1], ["sliderDragStarted"]);
      assert.deepEqual(msgs.at(-1), ["sliderDragEnded"]);
      assert.deepEqual(msgs.at(-2), ["value", -9], "the last value sent is -9.0 dBFS");
      // Every value sent lies on the parameter's 0.1 dB grid.
      for (const [, v] of msgs.slice(2, -1)) assert.ok(Math.abs(v * 10 - Math.round(v * 10)) < 1e-3, `${v}`);
      await p.page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
      assert.equal(await p.page.evaluate(() => window.__double.param("reference")), -9);
      assertKnob(await knobView(p.page), "0 VU = -9.0 dBFS", 90, 225);
    } finally {
      await p.close();
    }
  });

  await t.test("200 pixels up clamps at -6, the way back counts from the press point", async () => {
    const p = await openPage(env, OPEN);
    try {
      const [x, y] = await knobCentre(p.page);
      await p.page.mouse.move(x, y);
      await p.page.mouse.down();
      await p.page.mouse.move(x, y - 200, { steps: 4 });
      assertKnob(await knobView(p.page), "0 VU = -6.0 dBFS", 135, 270);
      await p.page.mouse.move(x, y - 140);
      assert.equal((await knobView(p.page)).label, "0 VU = -6.0 dBFS");
      await p.page.mouse.move(x, y - 120);
      assert.equal((await knobView(p.page)).label, "0 VU = -7.2 dBFS");
      await p.page.mouse.move(x, y + 300, { steps: 3 });
      assertKnob(await knobView(p.page), "0 VU = -24.0 dBFS", -135, 0);
      await p.page.mouse.up();
      // After the release, moving the mouse changes nothing.
      await p.page.mouse.move(x, y - 50);
      assert.equal((await knobView(p.page)).label, "0 VU = -24.0 dBFS");
      const msgs = await relay(p.page, "reference");
      assert.equal(msgs.filter(([e]) => e === "sliderDragStarted").length, 1);
      assert.equal(msgs.filter(([e]) => e === "sliderDragEnded").length, 1);
    } finally {
      await p.close();
    }
  });

  await t.test("a double-click returns to -18.0 as one gesture", async () => {
    const p = await openPage(env, { ...OPEN, reference: -7.5 });
    try {
      assertKnob(await knobView(p.page), "0 VU = -7.5 dBFS", -135 + 270 * (16.5 / 18), 270 * (16.5 / 18));
      const [x, y] = await knobCentre(p.page);
      await p.page.evaluate(() => { window.__double.sent.length = 0; });
      await p.page.mouse.dblclick(x, y);
      assertKnob(await knobView(p.page), "0 VU = -18.0 dBFS", -45, 90);
      const msgs = await relay(p.page, "reference");
      const i = msgs.findIndex(([, v]) => v !== undefined);
      assert.deepEqual(msgs.slice(i - 1, i + 2), [["sliderDragStarted"], ["value", -18], ["sliderDragEnded"]]);
      await p.page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
      assert.equal(await p.page.evaluate(() => window.__double.param("reference")), -18);
    } finally {
      await p.close();
    }
  });
});

test("host automation moves the knob and the needles", async () => {
  const p = await openPage(env, OPEN);
  try {
    const M1 = { x: 16, y: 16, w: 257, h: 222 };
    // A sine at -18 dBFS: 0 VU with the default calibration.
    await frameWith(p.page, { ...QUIET_PAYLOAD, vuL: 0.0890 }, 1000);
    assert.ok(Math.abs((await needleAngle(p.page, M1)) - 20.79) < 0.5);
    await p.page.evaluate(() => window.__double.hostSet("reference", -15));
    assertKnob(await knobView(p.page), "0 VU = -15.0 dBFS", -135 + 270 * 0.5, 135);
    await frameWith(p.page, undefined, 1016);
    // -3 VU stands almost straight up.
    assert.ok(Math.abs((await needleAngle(p.page, M1)) - 0.12) < 0.5);
  } finally {
    await p.close();
  }
});

test("before the relays answer, the knob shows -24.0 and OFF is lit", async () => {
  const p = await openPage(env, { ...OPEN, withholdRelays: true });
  try {
    assertKnob(await knobView(p.page), "0 VU = -24.0 dBFS", -135, 0);
    assert.deepEqual(await p.page.evaluate(() => [...document.querySelectorAll(".tgtBtn.on")].map((b) => b.textContent)), ["OFF"]);
  } finally {
    await p.close();
  }
});

const litButtons = (page) => page.evaluate(() => [...document.querySelectorAll(".tgtBtn.on")].map((b) => b.dataset.idx));
const chipText = async (page, t) => {
  const texts = await frameWith(page, { ...QUIET_PAYLOAD, lufsI: -15 }, t);
  return texts.find((e) => e.x === 268 && e.y === 266)?.text ?? null;
};

test("target buttons pick the target through the relay", async () => {
  const p = await openPage(env, OPEN);
  try {
    await p.page.evaluate(() => { window.__double.sent.length = 0; });
    await p.page.getByText("APPLE −16").click();
    assert.deepEqual(await relay(p.page, "target"), [["sliderDragStarted"], ["value", 2], ["sliderDragEnded"]]);
    assert.deepEqual(await litButtons(p.page), ["2"]);
    assert.equal(await chipText(p.page, 1000), "TGT -16 Δ+1.0");
    await p.page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
    assert.equal(await p.page.evaluate(() => window.__double.param("target")), 2);
  } finally {
    await p.close();
  }
});

test("the host's target value selects the nearest button, never a missing one", async () => {
  const p = await openPage(env, OPEN);
  try {
    const cases = [
      // plain value the relay sends (normalised × 3), lit button, chip
      [1.47, "1", "TGT -14 Δ-1.0"],
      [3, "3", "TGT -23 Δ+8.0"],
      [7, "3", "TGT -23 Δ+8.0"],
      [-2, "0", null],
      ["junk", "0", null],
      [1.6, "2", "TGT -16 Δ+1.0"],
    ];
    let t = 1000;
    for (const [value, lit, chip] of cases) {
      await p.page.evaluate((v) => window.__double.hostSet("target", v), value);
      assert.deepEqual(await litButtons(p.page), [lit], `value ${value}`);
      assert.equal(await chipText(p.page, (t += 16)), chip);
    }
  } finally {
    await p.close();
  }
});

test("the chevron opens and closes the drawer; the page never moves", async () => {
  const p = await openPage(env, OPEN);
  try {
    const heights = () => p.page.evaluate(() => window.__double.events("setHeight"));
    const state = () => p.page.evaluate(() => ({
      open: document.getElementById("toolsBtn").classList.contains("open"),
      drawerTop: document.getElementById("drawer").getBoundingClientRect().top,
      canvas: document.getElementById("vu").getBoundingClientRect().height,
    }));
    assert.deepEqual(await heights(), [], "nothing is asked at load");
    await frameWith(p.page, { ...QUIET_PAYLOAD, pkL: -3, pkR: -3 }, 1000);
    await p.page.mouse.click(539, 342);
    assert.deepEqual(await heights(), [560]);
    assert.deepEqual(await state(), { open: true, drawerTop: 360, canvas: 360 });
    await p.page.mouse.click(539, 342);
    assert.deepEqual(await heights(), [560, 360]);
    assert.deepEqual(await state(), { open: false, drawerTop: 360, canvas: 360 });
    // The button lies above the canvas: the clicks reset nothing there.
    const texts = await frameWith(p.page, { ...QUIET_PAYLOAD, pkL: -30, pkR: -30 }, 1016);
    assert.ok(texts.some((e) => e.text === "PK -3.0 dBFS"));
  } finally {
    await p.close();
  }
});

test("dragging over the window opens the drawer once and marks the zone; leaving and dropping text clear it", async () => {
  const p = await openPage(env);
  try {
    const zone = () => p.page.evaluate(() => ({
      cls: document.getElementById("dropZone").className,
      main: document.getElementById("dropMain").textContent,
    }));
    const fire = (type, init = {}) => p.page.evaluate(({ type, init }) => {
      const dt = new DataTransfer();
      dt.setData("text/plain", "some words");
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, ...init }));
    }, { type, init });
    await fire("dragenter");
    for (let i = 0; i < 5; i++) await fire("dragover");
    assert.deepEqual(await p.page.evaluate(() => window.__double.events("setHeight")), [560]);
    assert.equal((await zone()).cls, "hover");
    // Moving between elements inside the window keeps the mark: the element
    // entered says so before the one left does, and some web views never set
    // where a dragleave goes.
    for (let i = 0; i < 3; i++) {
      await p.page.evaluate(() => document.getElementById("drawer").dispatchEvent(new DragEvent("dragenter", { bubbles: true })));
      await fire("dragleave");
      assert.equal((await zone()).cls, "hover");
    }
    await fire("dragleave");
    assert.deepEqual(await zone(), { cls: "", main: "DROP AUDIO FILE" });
    await fire("dragenter");
    await fire("drop");
    assert.deepEqual(await zone(), { cls: "", main: "DROP AUDIO FILE" });
    assert.deepEqual(await p.page.evaluate(() => window.__double.events("setHeight")), [560]);
    assert.equal(await p.page.evaluate(() => document.getElementById("toolsBtn").classList.contains("open")), true);
  } finally {
    await p.close();
  }
});

test("keyboard focus goes back to the host once per turn, never while typing or hidden", async (t) => {
  const p = await openPage(env, { ...OPEN, replyToFocus: "never" });
  const calls = () => p.page.evaluate(() => window.__double.focusCalls);
  const settle = () => p.page.evaluate(() => new Promise((r) => setTimeout(r, 30)));
  try {
    await t.test("a click hands focus back once", async () => {
      const before = await calls();
      await p.page.getByText("EBU −23").click();
      await settle();
      assert.equal(await calls(), before + 1);
      const invoke = await p.page.evaluate(() => window.__double.events("__juce__invoke").at(-1));
      assert.deepEqual([invoke.name, invoke.params], ["returnFocusToHost", []]);
    });

    await t.test("pointer up, cancel and focus out in one turn make one call", async () => {
      const before = await calls();
      await p.page.evaluate(() => {
        document.body.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
        document.body.dispatchEvent(new PointerEvent("pointercancel", { bubbles: true }));
        document.body.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
      });
      await settle();
      assert.equal(await calls(), before + 1);
    });

    await t.test("not while a text field has focus", async () => {
      const fields = ["<input type='text'>", "<input>", "<textarea></textarea>", "<div contenteditable='true'>x</div>", "<input type='range'>"];
      const made = [];
      for (const html of fields) {
        await p.page.evaluate((h) => {
          document.getElementById("typing")?.remove();
          const box = document.createElement("div");
          box.id = "typing";
          box.innerHTML = h;
          document.body.append(box);
          box.firstElementChild.focus();
        }, html);
        await settle();
        const before = await calls();
        await p.page.evaluate(() => document.body.dispatchEvent(new PointerEvent("pointerup", { bubbles: true })));
        await settle();
        made.push(await calls() - before);
      }
      assert.deepEqual(made, [0, 0, 0, 0, 1], "only the range input is not a text field");
      await p.page.evaluate(() => document.getElementById("typing").remove());
    });

    await t.test("not when the page is hidden before the turn ends", async () => {
      const before = await calls();
      await p.page.evaluate(() => {
        document.body.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
        Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      });
      await settle();
      assert.equal(await calls(), before);
      await p.page.evaluate(() => { delete document.hidden; });
    });

    await t.test("a pending return is dropped when the page goes away", async () => {
      const before = await calls();
      await p.page.evaluate(() => {
        document.body.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
        window.dispatchEvent(new PageTransitionEvent("pagehide"));
      });
      await settle();
      assert.equal(await calls(), before);
    });
  } finally {
    await p.close();
  }
});

test("the context menu and dragging page elements are switched off", async () => {
  const p = await openPage(env, OPEN);
  try {
    const prevented = await p.page.evaluate(() => ["contextmenu", "dragstart"].map((type) => {
      const e = new MouseEvent(type, { bubbles: true, cancelable: true });
      document.getElementById("refKnob").dispatchEvent(e);
      return e.defaultPrevented;
    }));
    assert.deepEqual(prevented, [true, true]);
  } finally {
    await p.close();
  }
});
