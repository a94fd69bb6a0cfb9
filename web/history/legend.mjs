// The history's legend along the graph's top: the lines' keys, the maxima
// and the ratio, and on the right the scale and span a click changes.
import { DIAL_FONT, NUMBER_FONT, withSpacing, text } from "../canvas/draw.mjs";
import { SCALES, SPANS, formatLevel } from "./axes.mjs";
import { graphRect, LEGEND_H, ST_LINE, M_LINE } from "./graph.mjs";

export function legendRect(surface) {
  const g = graphRect(surface);
  return { x: g.x + 1, y: g.y + 1, w: g.w - 2, h: LEGEND_H - 3 };
}

function formatSpan(sec) {
  return sec < 3600 ? sec / 60 + " MIN" : sec / 3600 + " H";
}

// surface: the meter canvas (layout.mjs); readings.latest: the newest
// readings; choice: the scale and span shown; hit receives where the choices were drawn.
export function createLegend(surface, { readings, choice, hit }) {
  const { ctx } = surface;

  // The legend's items left to right: the two lines' keys, the maxima and the
  // ratio, then on the right the two choices a click changes.
  function legendItems() {
    const none = (v) => (v <= -200 ? NaN : v);
    return [
      { label: "SHORT TERM", swatch: ST_LINE },
      { label: "MOMENTARY", swatch: M_LINE, value: formatLevel(none(readings.latest.lufsM)) },
      { label: "MAX M", value: formatLevel(none(readings.latest.maxMomentary)) },
      { label: "MAX ST", value: formatLevel(none(readings.latest.maxShortTerm)) },
      { label: "PLR", value: formatLevel(none(readings.latest.plr)) },
      { label: "SCALE", value: SCALES[choice.scaleIdx].toUpperCase(), choice: "scale" },
      { label: "SPAN", value: formatSpan(SPANS[choice.spanIdx]), choice: "span" },
    ];
  }

  function drawLegend() {
    const r = legendRect(surface);
    const base = r.y + 13;
    const labelFont = "600 6.5px " + DIAL_FONT;
    const valueFont = "500 8.5px " + NUMBER_FONT;
    const items = legendItems();
    const put = (item, x) => {
      let at = x;
      if (item.swatch) {
        ctx.fillStyle = item.swatch;
        ctx.fillRect(at, base - 3, 9, item.label === "SHORT TERM" ? 1.5 : 1);
        at += 13;
      }
      const labelW = withSpacing(ctx, 1.2, () => {
        text(ctx, item.label, at, base, labelFont, "rgba(150,160,175,0.62)");
        return ctx.measureText(item.label).width;
      });
      at += labelW + 4;
      if (item.value !== undefined) {
        text(ctx, item.value, at, base, valueFont, item.choice ? "#cfd6e0" : "#eef1f5");
        at += ctx.measureText(item.value).width;
      }
      return at;
    };
    let x = r.x + 12;
    for (const item of items.filter((i) => !i.choice)) x = put(item, x) + 12;
    // The choices sit at the right edge; measure them first, then draw.
    let right = r.x + r.w - 10;
    for (const item of items.filter((i) => i.choice).reverse()) {
      ctx.font = valueFont;
      const valueW = ctx.measureText(item.value).width;
      const labelW = withSpacing(ctx, 1.2, () => {
        ctx.font = labelFont;
        return ctx.measureText(item.label).width;
      });
      const start = right - valueW - 4 - labelW;
      put(item, start);
      hit[item.choice] = { x: start - 3, y: r.y, w: right - start + 6, h: r.h };
      right = start - 14;
    }
  }

  return { items: legendItems, draw: drawLegend };
}
