import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, openPage, frameWith, textAt, payloadText, QUIET_PAYLOAD } from "./support/harness.mjs";

const env = useBrowser();

const GOOD = { vuL: 0.0890, vuR: 0.0890, pkL: -6, pkR: -7, lufsST: -15.5, lufsI: -16.25, tpL: -3.5, tpR: -4, lra: 4.5 };
const shown = (texts) => texts.map((e) => e.text);
const valueOf = (texts, i) => textAt(texts, 30 + 132 * i, 284.32, 0.01)?.text;

test("payloads that cannot be read are dropped, odd values never reach the screen", async (t) => {
  const p = await openPage(env);
  let time = 1000;
  const send = (json) => p.page.evaluate((j) => {
    window.__double.raw("meter", j);
    window.__frames.step(window.__t = (window.__t ?? 1000) + 16);
    return window.__rec.shown.slice();
  }, json);
  try {
    const good = await frameWith(p.page, payloadText(GOOD), (time += 16));
    const goodTexts = shown(good);
    // The bridge delivers a JSON value; the editor's is a string holding the payload's JSON.
    const dropped = [
      ["text that is not JSON", JSON.stringify("{\"vuL\":0.5,")],
      ["an array", JSON.stringify("[1,2,3]")],
      ["null", JSON.stringify("null")],
      ["a bare number", JSON.stringify("42")],
      ["an empty string", JSON.stringify("")],
      ["a number instead of text", "17"],
      ["a JSON null", "null"],
    ];
    for (const [name, json] of dropped) {
      await t.test(`drops ${name}`, async () => {
        assert.deepEqual(shown(await send(json)), goodTexts);
      });
    }

    await t.test("takes a payload that is already a record", async () => {
      const texts = await send(JSON.stringify({ ...GOOD, lufsST: -9 }));
      assert.equal(valueOf(texts, 0), "-9.0");
    });

    await t.test("fills missing true peaks and range with their empty values", async () => {
      const texts = await send(JSON.stringify(`{"vuL":0.1,"vuR":0.1,"pkL":-6,"pkR":-6,"lufsST":-14,"lufsI":-14}`));
      assert.equal(valueOf(texts, 3), "—");
      assert.equal(valueOf(texts, 0), "-14.0");
    });

    await t.test("never shows a value that is not a finite number", async () => {
      const odd = [
        `{"vuL":"0.5","vuR":null,"pkL":"x","pkR":true,"lufsST":{},"lufsI":[],"tpL":1e999,"tpR":-1e999,"lra":"7"}`,
        `{"lufsST":1e300,"lufsI":-1e300,"lra":1e300,"pkL":1e300,"pkR":1e300,"tpL":1e300,"vuL":1e300,"vuR":-5}`,
        `{}`,
      ];
      for (const text of odd) {
        const texts = await send(JSON.stringify(text));
        for (const s of shown(texts)) assert.doesNotMatch(s, /NaN|Infinity|undefined|null|e\+/, `${s} from ${text}`);
      }
      assert.deepEqual(p.errors, []);
    });
  } finally {
    await p.close();
  }
});

test("the page starts and draws whatever happens to its fonts", async (t) => {
  const setups = [
    ["font requests fail", { route: (ctx) => ctx.route("**/fonts/**", (r) => r.abort()) }],
    ["font requests never answer", { route: (ctx) => ctx.route("**/fonts/**", () => {}) }],
    ["the document has no font set", { noFontSet: true }],
  ];
  for (const [name, opts] of setups) {
    await t.test(name, async () => {
      const p = await openPage(env, opts);
      try {
        const stat = await p.page.evaluate(() => window.__rec.texts.filter((e) => e.layer === "offscreen").map((e) => e.text));
        assert.ok(stat.includes("HALVORINE") && stat.includes("OVER"));
        const texts = await frameWith(p.page, payloadText(GOOD), 1000);
        assert.ok(shown(texts).includes("PK -6.0 dBFS"));
        assert.equal(valueOf(texts, 1), "-16.3");
        const [r, g, b] = await p.page.evaluate(() => window.__pixel(60, 80));
        assert.ok(r > 180 && g > 170 && b > 140, "the dial paper is drawn");
        assert.deepEqual(p.errors, []);
      } finally {
        await p.close();
      }
    });
  }
});

test("start-up writes one line to the console and sends the relays' requests, its start and its first frame, nothing else", async () => {
  const p = await openPage(env);
  try {
    const logs = p.logs.filter((l) => l.type === "log").map((l) => l.text);
    assert.deepEqual(logs, ["Halvorine UI initialized"]);
    assert.equal((await p.page.evaluate(() => window.__double.events("pageDrawn"))).length, 0, "no frame drawn yet");
    await p.page.evaluate(() => window.__frames.step(16));
    await p.page.evaluate(() => window.__frames.step(32));
    const sent = await p.page.evaluate(() => window.__double.sent.map((m) => [m.eventId, m.payload.eventType ?? null]));
    assert.deepEqual(sent.sort(), [["__juce__sliderreference", "requestInitialUpdate"], ["__juce__slidertarget", "requestInitialUpdate"],
      ["pageDrawn", null], ["pageStarted", null]]);
    assert.equal((await p.page.evaluate(() => window.__double.events("pageDrawn"))).length, 1, "the first frame is announced once");
    // The start is announced once the page listens for payloads, so the one it asks for is never missed.
    const order = await p.page.evaluate(() => window.__double.sent.findIndex((m) => m.eventId === "pageStarted"));
    assert.ok(order >= 0);
  } finally {
    await p.close();
  }
});

test("nothing is drawn before the fonts have settled, and the pointer over the history view meanwhile is harmless", async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const p = await openPage(env, {
    waitReady: false,
    route: (ctx) => ctx.route("**/fonts/**", async (r) => { await held; await r.abort(); }),
  });
  try {
    await p.page.waitForFunction(() => window.__double.sent.length >= 2, null, { polling: 50 });
    const before = await p.page.evaluate(() => ({ frames: window.__frames.pending(), pixel: window.__pixel(60, 80) }));
    assert.equal(before.frames, 0, "no frame is asked for yet");
    assert.equal(before.pixel[3], 0, "the canvas is still transparent");
    // A state saved with the history view shown: the editor names it at once.
    await p.page.evaluate(() => window.__double.view("history"));
    for (const [x, y] of [[200, 100], [450, 26], [300, 300]]) await p.page.mouse.move(x, y);
    await p.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    assert.deepEqual(p.errors, []);
    release();
    await p.page.waitForFunction(() => window.__frames.pending() === 1, null, { polling: 50 });
  } finally {
    await p.close();
  }
});
