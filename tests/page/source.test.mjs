import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile, readdir } from "node:fs/promises";

// Some web views decode the embedded page as Latin-1 whatever it declares, so
// any character beyond ASCII must be written as an escape. The page's modules
// are joined into it, so the same holds for them.
test("the page source and its modules are plain ASCII", async () => {
  const web = new URL("../../web/", import.meta.url);
  const modules = (await readdir(web, { recursive: true })).filter((f) => f.endsWith(".mjs"));
  assert.ok(modules.length > 0);
  for (const file of ["index.html", ...modules]) {
    const source = await readFile(new URL(file, web));
    const offending = [...source.entries()].find(([, byte]) => byte > 0x7f);
    assert.equal(offending, undefined, offending && `${file}: byte 0x${offending[1].toString(16)} at offset ${offending[0]}`);
  }
});
