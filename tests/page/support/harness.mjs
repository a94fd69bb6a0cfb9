// One browser and one server per test file; a fresh context per page.
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { chromium } from "playwright-core";
import { startServer } from "./server.mjs";
import { installDouble } from "./double.mjs";

const CHROMIUM = process.env.HALVORINE_CHROMIUM || "/usr/bin/chromium";
const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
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

// The payload text exactly as the editor formats it.
export function payloadText(r) {
  const f = (v, d) => Number(v).toFixed(d);
  return `{"vuL":${f(r.vuL, 6)},"vuR":${f(r.vuR, 6)},"pkL":${f(r.pkL, 2)},"pkR":${f(r.pkR, 2)},`
    + `"lufsST":${f(r.lufsST, 2)},"lufsI":${f(r.lufsI, 2)},"tpL":${f(r.tpL, 2)},"tpR":${f(r.tpR, 2)},"lra":${f(r.lra, 2)}}`;
}

/**
 * Opens the page with the plug-in double installed and waits for its start-up.
 * Options: width, height, dpr, manualFrames, reference, target, hidden,
 * noFontSet, replyToFocus, withholdRelays, route (a function given the context
 * before navigation), waitReady.
 */
export async function openPage(env, o = {}) {
  const context = await env.browser.newContext({
    viewport: { width: o.width ?? 560, height: o.height ?? 360 },
    deviceScaleFactor: o.dpr ?? 1,
  });
  await context.addInitScript(installDouble, {
    manualFrames: o.manualFrames ?? true,
    reference: o.reference ?? -18,
    target: o.target ?? 0,
    hidden: o.hidden ?? false,
    noFontSet: o.noFontSet ?? false,
    replyToFocus: o.replyToFocus ?? "ok",
    withholdRelays: o.withholdRelays ?? false,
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

// Sends a payload and runs one frame at time t; returns the main canvas's texts of that frame.
export async function frameWith(page, payload, t) {
  return page.evaluate(({ p, tt }) => {
    if (p !== undefined) window.__double.meter(p);
    window.__rec.texts.length = 0;
    window.__frames.step(tt);
    return window.__rec.texts.filter((e) => e.layer === "main");
  }, { p: payload, tt: t });
}

export function textAt(texts, x, y, tol = 0.6) {
  return texts.find((e) => Math.abs(e.x - x) <= tol && Math.abs(e.y - y) <= tol);
}

// Canvas colours come back normalised ("rgba(1, 2, 3, 0.5)"); compare without spaces.
export function colour(c) {
  return String(c).replace(/\s+/g, "").toLowerCase();
}
