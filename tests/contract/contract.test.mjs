// The facts the plug-in and its page share are written once, in C++, and the
// build writes them as the page's module. These tests hold the module to the
// C++ tables, and both to what saved sessions, hosts and pages already rely on.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

const tool = process.env.HALVORINE_CONTRACT_TOOL;
const webDir = process.env.HALVORINE_WEB_DIR;
const here = path.dirname(fileURLToPath(import.meta.url));

const tables = JSON.parse(execFileSync(tool, ["json"], { encoding: "utf8" }));

test("the page's module holds what the C++ tables hold", async () => {
  const module = await import(pathToFileURL(path.join(webDir, "contract.mjs")).href);
  assert.deepEqual(Object.keys(module).sort(), Object.keys(tables).sort());
  for (const [name, value] of Object.entries(tables)) assert.deepEqual(module[name], value, name);
});

test("no key, ID, range, choice or event name that sessions, hosts and pages rely on has changed", () => {
  // A reading's key is in every page and every script reading halvorine-measure's
  // JSON, a parameter's ID and range in every saved session: changing one here
  // needs the migration for it first, then this file.
  const expected = JSON.parse(fs.readFileSync(path.join(here, "expected-contract.json"), "utf8"));
  assert.deepEqual(tables, expected);
});
