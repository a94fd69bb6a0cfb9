// The bus's layout beside the brand: only a layout other than stereo is
// named, and nothing the editor could send makes the panel draw junk.
import { test } from "node:test";
import assert from "node:assert/strict";
import { layoutLabel } from "../../web/canvas/panel.mjs";

test("the panel names every layout but stereo, as the editor sends it", () => {
  const cases = [
    ['"5.1"', "5.1"],
    ['"7.1"', "7.1"],
    ['"mono"', "MONO"],
    ["5.0", "5.0"],
    ['"L,R,C,LFE,Lss,Rss,Lrs,Rrs"', "L,R,C,LFE,LSS,RSS,LRS,RRS"],
    ['"stereo"', ""],
    ['""', ""],
    ["", ""],
    ['"<b>5.1</b>"', ""],
    ['"' + "9".repeat(41) + '"', ""],
    ["{", ""],
    [51, ""],
    [null, ""],
    [undefined, ""],
    [{ name: "5.1" }, ""],
  ];
  for (const [payload, shown] of cases) assert.equal(layoutLabel(payload), shown, JSON.stringify(payload));
});
