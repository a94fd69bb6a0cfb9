// Opens each report page given on the command line in headless Chromium with
// the network switched off, and prints, as one JSON object keyed by page,
// what a reader would meet: the page's text, its console errors and uncaught
// exceptions, and every request it made that failed or left the file system.
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const browser = await chromium.launch({
  executablePath: process.env.HALVORINE_CHROMIUM || "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update"],
  headless: true,
});

const seen = {};
try {
  for (const file of process.argv.slice(2)) {
    const context = await browser.newContext({ offline: true });
    const page = await context.newPage();
    const errors = [];
    const failed = [];
    const remote = [];
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    page.on("pageerror", (error) => errors.push(String(error)));
    page.on("requestfailed", (request) => failed.push(`${request.url()}: ${request.failure()?.errorText}`));
    page.on("request", (request) => /^(file|data):/.test(request.url()) || remote.push(request.url()));
    await page.goto(pathToFileURL(file).href, { waitUntil: "load" });
    seen[file] = { text: await page.locator("body").innerText(), errors, failed, remote };
    await context.close();
  }
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(seen));
