// The numeric display under the dials (and under the history's graph):
// short-term, integrated, true peak and loudness range, with the target's
// chip. It keeps the true-peak hold, which a click resets.
import { TARGETS, ON_TARGET_LU, TRUE_PEAK_LIMIT } from "./contract.mjs";
import { DIAL_FONT, NUMBER_FONT, roundRect, withSpacing, text, drawDarkWindow } from "./canvas/draw.mjs";
import { rectUnion } from "./canvas/rects.mjs";
import { fmt1, peakText } from "./format.mjs";

const VALUE_FONT = "600 22px " + NUMBER_FONT;
const UNIT_FONT = "500 9px " + NUMBER_FONT;
const CHIP_FONT = "500 7.5px " + NUMBER_FONT;

// surface: the meter canvas (layout.mjs); readings.latest: the newest
// readings; settings.targetIdx: the chosen target; hit receives where the
// integrated and true-peak segments were drawn, for clicks.
export function createDisplay(surface, { readings, settings, hit }) {
  const { ctx } = surface;
  let tpHold = -100;

  function drawStatic(g) {
    const { x, y, w, h } = surface.DSP;
    const look = { rim: 3, bezelRadius: 11, radius: 8, bezelTop: 0.15, glassTop: "#101318", innerBlur: 10, innerRadius: 11 };
    drawDarkWindow(g, surface.dpr, surface.DSP, look, {
      under() {},
      over() {
        g.fillStyle = "rgba(255,255,255,0.06)";
        for (let i = 1; i <= 3; i++) g.fillRect(x + i * w / 4, y + 9, 1, h - 18);
      },
    });
  }

  function drawGlass(g) {
    const { x, y, w, h } = surface.DSP;
    g.save();
    roundRect(g, x, y, w, h, 8);
    g.clip();
    const grad = g.createLinearGradient(0, y, 0, y + 0.45 * h);
    grad.addColorStop(0, "rgba(255,255,255,0.05)");
    grad.addColorStop(1, "rgba(255,255,255,0)");
    g.fillStyle = grad;
    g.fillRect(x, y, w, 0.45 * h);
    g.restore();
  }

  function segmentRect(i) {
    const { x, y, w, h } = surface.DSP;
    return { x: x + i * w / 4, y, w: w / 4, h };
  }

  // The segment's rectangle, widened to wherever its value, unit and chip reach
  // (two pixels spare for glyphs that overhang their advance), within the window.
  function segmentReach(i, s) {
    const { x: sx, w: sw } = segmentRect(i);
    ctx.font = VALUE_FONT;
    const valW = ctx.measureText(s.val).width;
    ctx.font = UNIT_FONT;
    const right = Math.max(sx + sw, sx + 14 + valW + 6 + ctx.measureText(s.unit).width + 2);
    let left = sx;
    if (s.chip) {
      ctx.font = CHIP_FONT;
      left = Math.min(left, sx + sw - 12 - ctx.measureText(s.chip).width - 2);
    }
    const { DSP } = surface;
    left = Math.max(left, DSP.x);
    return { x: left, y: DSP.y, w: Math.min(right, DSP.x + DSP.w) - left, h: DSP.h };
  }

  function drawSegment(i, s) {
    const g = ctx;
    const { x, y, w, h } = surface.DSP;
    const sw = w / 4;
    const sx = x + i * sw;
    g.save();
    roundRect(g, x, y, w, h, 8);
    g.clip();
    text(g, s.val, sx + 14, y + 0.52 * h, VALUE_FONT, s.color);
    const valW = g.measureText(s.val).width;
    text(g, s.unit, sx + 14 + valW + 6, y + 0.52 * h, UNIT_FONT, "rgba(170,178,191,0.55)");
    withSpacing(g, 1.8, () => text(g, s.label, sx + 14, y + h - 11, "600 7px " + DIAL_FONT, "rgba(150,160,175,0.62)"));
    if (s.chip) text(g, s.chip, sx + sw - 12, y + 16, CHIP_FONT, s.chipColor, "right");
    if (s.reset) text(g, "\u27F2", sx + sw - 12, y + h - 10, "400 9px " + NUMBER_FONT, "rgba(150,160,175,0.45)", "right");
    g.restore();
    return { x: sx, y, w: sw, h };
  }

  // What segment i shows now: label, value, unit, colours, chip and reset glyph.
  function segmentContent(i) {
    const WHITE = "#eef1f5";
    const GREY_CHIP = "rgba(150,160,175,0.55)";
    if (i === 0) return { label: "SHORT TERM", val: fmt1(readings.latest.lufsST), unit: "LUFS", color: WHITE };
    if (i === 1) {
      const tgt = TARGETS[settings.targetIdx];
      const lufsI = readings.latest.lufsI;
      let color = WHITE, chip, chipColor;
      if (tgt !== null && Number.isFinite(lufsI) && lufsI > -200) {
        const d = lufsI - tgt;
        if (Math.abs(d) <= ON_TARGET_LU) {
          color = "#6ecf78";
          chipColor = "rgba(110,207,120,0.7)";
        } else if (d > ON_TARGET_LU) {
          color = "#e6a55e";
          chipColor = "rgba(230,165,94,0.7)";
        } else {
          chipColor = GREY_CHIP;
        }
        chip = "TGT " + tgt + " \u0394" + (d >= 0 ? "+" : "") + d.toFixed(1);
      } else if (tgt !== null) {
        chip = "TGT " + tgt;
        chipColor = GREY_CHIP;
      }
      return { label: "INTEGRATED", val: fmt1(lufsI), unit: "LUFS", color, chip, chipColor, reset: true };
    }
    if (i === 2) {
      const color = tpHold > TRUE_PEAK_LIMIT && tpHold > -99 ? "#e8604d" : WHITE;
      return { label: "TRUE PEAK", val: peakText(tpHold), unit: "dBTP", color, reset: true };
    }
    const lra = readings.latest.lra;
    return { label: "LOUDNESS RANGE", val: Number.isFinite(lra) && lra >= 0 ? lra.toFixed(1) : "\u2014", unit: "LU", color: WHITE };
  }

  function segmentPart(i) {
    // How far the segment's texts reach; a long value runs on past the segment.
    let reach;
    return {
      bounds: () => reach ?? segmentRect(i),
      look() {
        const s = segmentContent(i);
        return [s.val, s.color, s.chip ?? "", s.chipColor ?? ""];
      },
      damage() {
        const before = reach ?? segmentRect(i);
        reach = segmentReach(i, segmentContent(i));
        return [rectUnion(before, reach)];
      },
      draw() {
        ctx.setTransform(surface.dpr, 0, 0, surface.dpr, 0, 0);
        const drawn = drawSegment(i, segmentContent(i));
        if (i === 1) hit.integ = drawn;
        if (i === 2) hit.tp = drawn;
      },
    };
  }

  return {
    drawStatic,
    drawGlass,
    content: segmentContent,
    // Four segments' parts; each view has its own, as a part keeps what it showed.
    parts: () => [0, 1, 2, 3].map(segmentPart),
    advance(latest) {
      tpHold = Math.max(tpHold, latest.tpL, latest.tpR, latest.tpOther);
    },
    resetTruePeak() {
      tpHold = -100;
    },
  };
}
