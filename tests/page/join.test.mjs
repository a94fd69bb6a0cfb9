// The build's joining of the page's modules into one file (web/join_page.py).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const JOINER = new URL("../../web/join_page.py", import.meta.url).pathname;

// Writes the files under a fresh folder with a source tree and a written tree
// beside it, joins the source tree's page.mjs and returns the outcome.
async function join(sources, written = {}) {
  const root = await fs.mkdtemp(path.join(os.tmpdir(), "halvorine-join-"));
  const place = async (dir, files) => {
    for (const [name, text] of Object.entries(files)) {
      await fs.mkdir(path.dirname(path.join(root, dir, name)), { recursive: true });
      await fs.writeFile(path.join(root, dir, name), text);
    }
  };
  await place("src", sources);
  await place("written", written);
  await fs.mkdir(path.join(root, "written"), { recursive: true });
  const out = path.join(root, "out", "page.mjs");
  const run = spawnSync("python3", [JOINER, path.join(root, "src", "page.mjs"), out, path.join(root, "written")], { encoding: "utf8" });
  const text = run.status === 0 ? await fs.readFile(out, "utf8") : "";
  return { status: run.status, stderr: run.stderr, text, out, cleanup: () => fs.rm(root, { recursive: true, force: true }) };
}

test("each module is joined once, nested and written modules included, and runs as the modules would", async () => {
  const r = await join({
    "page.mjs": 'import { twice } from "./a.mjs";\nimport {\n  label,\n} from "./sub/b.mjs";\nexport const result = label(twice(3));\n',
    "a.mjs": 'import { counted } from "./sub/shared.mjs";\nexport function twice(x) {\n  return counted(2 * x);\n}\n',
    "sub/b.mjs": 'import { counted } from "./shared.mjs";\nimport { UNIT } from "../contract.mjs";\nexport const label = (v) => `${counted(v)} ${UNIT}`;\n',
    "sub/shared.mjs": "let calls = 0;\nexport function counted(v) {\n  calls++;\n  return `${v}#${calls}`;\n}\n",
  }, { "contract.mjs": 'export const UNIT = "LU";\n' });
  try {
    assert.equal(r.status, 0, r.stderr);
    assert.equal(r.text.match(/const joined_sub_shared = /g).length, 1);
    assert.doesNotMatch(r.text, /^\s*import /m);
    // One shared module: its state is counted across both importers.
    assert.equal((await import(pathToFileURL(r.out).href)).result, "6#1#2 LU");
  } finally {
    await r.cleanup();
  }
});

test("what cannot be joined faithfully stops the build", async () => {
  const cases = [
    { name: "a name the module does not export", files: { "page.mjs": 'import { nope } from "./a.mjs";\n', "a.mjs": "export const yes = 1;\n" }, message: /exports no nope/ },
    { name: "modules importing each other", files: { "page.mjs": 'import { a } from "./a.mjs";\n', "a.mjs": 'import { b } from "./b.mjs";\nexport const a = 1;\n', "b.mjs": 'import { a } from "./a.mjs";\nexport const b = a;\n' }, message: /imports itself/ },
    { name: "a live binding", files: { "page.mjs": 'import { n } from "./a.mjs";\n', "a.mjs": "export let n = 1;\n" }, message: /only exported function, class and const/ },
    { name: "a default export", files: { "page.mjs": 'import { a } from "./a.mjs";\n', "a.mjs": "export default 1;\nexport const a = 1;\n" }, message: /only exported function, class and const/ },
    { name: "a renamed import", files: { "page.mjs": 'import { a as b } from "./a.mjs";\n', "a.mjs": "export const a = 1;\n" }, message: /only plain named imports/ },
    { name: "any other import inside a module", files: { "page.mjs": 'import { a } from "./a.mjs";\n', "a.mjs": 'import * as x from "./x.js";\nexport const a = x;\n' }, message: /may import only other modules/ },
    { name: "a module that is nowhere", files: { "page.mjs": 'import { a } from "./missing.mjs";\n' }, message: /no module/ },
  ];
  for (const c of cases) {
    const r = await join(c.files);
    try {
      assert.notEqual(r.status, 0, c.name);
      assert.match(r.stderr, c.message, c.name);
    } finally {
      await r.cleanup();
    }
  }
});
