// One browser and one server per test file; a fresh context per page.
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { startServer, webRoot } from "./server.mjs";
import { installDouble } from "./double.mjs";

// The facts the page shares with the plug-in, as the build wrote them for the page.
export const contract = await import(pathToFileURL(path.join(webRoot(), "contract.mjs")).href);

// What of the contract the double needs: it runs inside the page, where only
// plain data reaches it.
function doubleContract() {
  const decimals = Object.fromEntries(contract.READINGS.map(({ key, decimals: d }) => [key, d]));
  return {
    reference: contract.REFERENCE,
    target: contract.TARGET,
    toPage: contract.EVENTS_TO_PAGE,
    functions: contract.NATIVE_FUNCTIONS,
    // A history point's end in seconds, then its momentary, short-term and
    // integrated loudness and true peak, each written as the meter payload writes it.
    historyDecimals: [1, decimals.lufsM, decimals.lufsST, decimals.lufsI, decimals.tpL],
  };
}

const CHROMIUM = process.env.HALVORINE_CHROMIUM || "/usr/bin/chromium";
const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  // Canvases drawn in software throughout, as in the plug-in's web view: an
  // accelerated canvas that is read back switches to software rendering
  // half-way, and the two differ in the last bit of some pixels.
  "--disable-accelerated-2d-canvas",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-quic",
  // Lets the file analyser's audio context decode without a user gesture or a sound card.
  "--autoplay-policy=no-user-gesture-required",
];

export const READY = "Halvorine UI initialized";

export async function launch() {
  return chromium.launch({ executablePath: CHROMIUM, args: ARGS, headless: true });
}

// Registers the file's browser and server, torn down however the tests end.
export function useBrowser() {
  const env = { browser: null, server: null, tmp: null };
  before(async () => {
    env.server = await startServer();
    env.browser = await launch();
    env.tmp = await fs.mkdtemp(path.join(os.tmpdir(), "halvorine-page-"));
  });
  after(async () => {
    await env.browser?.close().catch(() => {});
    await env.server?.close();
    if (env.tmp) await fs.rm(env.tmp, { recursive: true, force: true });
  });
  return env;
}

export const QUIET_PAYLOAD = {
  vuL: 0, vuR: 0, pkL: -100, pkR: -100, lufsST: -300, lufsI: -300, tpL: -100, tpR: -100, lra: -1,
};

// The payload text exactly as the editor formats the readings given.
export function payloadText(r) {
  const fields = contract.READINGS.filter(({ key }) => key in r).map(({ key, decimals }) => `"${key}":${Number(r[key]).toFixed(decimals)}`);
  return `{${fields.join(",")}}`;
}

/**
 * Opens the page with the plug-in double installed and waits for its start-up.
 * Options: width, height, dpr, manualFrames, reference, target, hidden,
 * noFontSet, replyToFocus, withholdRelays, measuring (no recording of layer
 * copies), route (a function given the context
 * before navigation), waitReady.
 */
export async function openPage(env, o = {}) {
  const context = await env.browser.newContext({
    viewport: { width: o.width ?? 560, height: o.height ?? 360 },
    deviceScaleFactor: o.dpr ?? 1,
  });
  await context.addInitScript(installDouble, {
    manualFrames: o.manualFrames ?? true,
    contract: doubleContract(),
    reference: o.reference ?? contract.REFERENCE.default,
    target: o.target ?? contract.TARGET.default,
    hidden: o.hidden ?? false,
    noFontSet: o.noFontSet ?? false,
    replyToFocus: o.replyToFocus ?? "ok",
    withholdRelays: o.withholdRelays ?? false,
    measuring: o.measuring ?? false,
  });
  if (o.route) await o.route(context);
  const page = await context.newPage();
  const logs = [];
  page.on("console", (m) => logs.push({ type: m.type(), text: m.text() }));
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  const ready = page.waitForEvent("console", { predicate: (m) => m.text() === READY, timeout: 15000 });
  // Font requests may be held back on purpose; the page's own signal is what counts.
  await page.goto(env.server.url, { waitUntil: "domcontentloaded" });
  if (o.waitReady ?? true) await ready;
  else ready.catch(() => {});
  // The relays answer the page's first requests on the next turn of its event loop.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  return { page, context, logs, errors, close: () => context.close() };
}

export async function step(page, t) {
  return page.evaluate((tt) => window.__frames.step(tt), t);
}

// Sends a payload and runs one frame at time t; returns the texts the meter
// canvas shows after it (a frame redraws only what changed).
export async function frameWith(page, payload, t) {
  return page.evaluate(({ p, tt }) => {
    if (p !== undefined) window.__double.meter(p);
    window.__frames.step(tt);
    return window.__rec.shown.slice();
  }, { p: payload, tt: t });
}

// The meter canvas's pixels, as one string to compare.
export async function canvasPixels(page) {
  return page.evaluate(() => document.getElementById("vu").toDataURL("image/png"));
}

export function textAt(texts, x, y, tol = 0.6) {
  return texts.find((e) => Math.abs(e.x - x) <= tol && Math.abs(e.y - y) <= tol);
}

// Canvas colours come back normalised ("rgba(1, 2, 3, 0.5)"); compare without spaces.
export function colour(c) {
  return String(c).replace(/\s+/g, "").toLowerCase();
}

// Drops bytes served at urlPath on the page as a file named `name`, the way a
// drag from the desktop arrives: dragenter, dragover, then drop.
export async function dropFile(page, urlPath, name) {
  await page.evaluate(async ({ u, n }) => {
    const blob = await (await fetch(u)).blob();
    const dt = new DataTransfer();
    dt.items.add(new File([blob], n));
    for (const type of ["dragenter", "dragover", "drop"]) {
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));
    }
  }, { u: urlPath, n: name });
}

export async function dropSettled(page, timeout = 60000) {
  await page.waitForFunction(() => !document.getElementById("dropMain").textContent.startsWith("ANALYZING"),
    null, { polling: 50, timeout });
  return page.evaluate(() => ({
    main: document.getElementById("dropMain").textContent,
    sub: document.getElementById("dropSub").textContent,
    classes: document.getElementById("dropZone").className,
  }));
}

// Finds the needle by scanning an arc of radius 90 about the pivot for dark pixels.
export async function needleAngle(page, m) {
  return page.evaluate(({ cx, cy }) => {
    const dark = [];
    for (let deg = -58; deg <= 58; deg += 0.1) {
      const a = deg * Math.PI / 180;
      const [r, g, b] = window.__pixel(cx + 90 * Math.sin(a), cy - 90 * Math.cos(a));
      if (0.299 * r + 0.587 * g + 0.114 * b < 110) dark.push(deg);
    }
    return dark.length ? dark.reduce((s, d) => s + d, 0) / dark.length : null;
  }, { cx: m.x + m.w / 2, cy: m.y + 0.9 * m.h });
}

