import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";

// Some web views decode the embedded page as Latin-1 whatever it declares, so
// any character beyond ASCII must be written as an escape.
test("the page source is plain ASCII", async () => {
  const source = await readFile(new URL("../../web/index.html", import.meta.url));
  const offending = [...source.entries()].find(([, byte]) => byte > 0x7f);
  assert.equal(offending, undefined, offending && `byte 0x${offending[1].toString(16)} at offset ${offending[0]}`);
});
