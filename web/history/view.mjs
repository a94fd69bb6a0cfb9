// The loudness history view. The graph takes the place of the two dials: a
// dark glass window with the level grid and the take's lines (graph.mjs), the
// latest integrated loudness as a line across the plot, a readout of the
// point under the pointer, and the legend (legend.mjs); the numeric display
// stays below it.
import { NUMBER_FONT, roundRect, text, drawDarkWindow } from "../canvas/draw.mjs";
import { rectUnion, inRect } from "../canvas/rects.mjs";
import { backingSize, hasRoom } from "../layout.mjs";
import { TRUE_PEAK_FLOOR } from "./points.mjs";
import { SCALES, SPANS, DEFAULT_SPAN, formatTime, formatLevel } from "./axes.mjs";
import { createGraph, graphRect, plotRect, ST_LINE } from "./graph.mjs";
import { createLegend, legendRect } from "./legend.mjs";

function drawGraphStatic(g, dpr, r, p) {
  const look = { rim: 4, bezelRadius: 13, radius: 9, bezelTop: 0.12, glassTop: "#12151b", innerBlur: 12, innerRadius: 12 };
  drawDarkWindow(g, dpr, r, look, {
    under() {
      // the same warm lamp that lights the dials, turned down behind dark glass
      const lamp = g.createRadialGradient(r.x + r.w / 2, r.y + 0.04 * r.h, 4, r.x + r.w / 2, r.y + 0.1 * r.h, 0.55 * r.w);
      lamp.addColorStop(0, "rgba(255,214,150,0.085)");
      lamp.addColorStop(1, "rgba(255,214,150,0)");
      g.fillStyle = lamp;
      g.fillRect(r.x, r.y, r.w, r.h);
    },
    over() {
      g.fillStyle = "rgba(255,255,255,0.06)";
      g.fillRect(p.x, p.y + p.h, p.w, 1);
    },
  });
}

function drawGraphGlass(g, { x, y, w, h }) {
  g.save();
  roundRect(g, x, y, w, h, 9);
  g.clip();
  const top = g.createLinearGradient(0, y, 0, y + 0.35 * h);
  top.addColorStop(0, "rgba(255,255,255,0.05)");
  top.addColorStop(1, "rgba(255,255,255,0)");
  g.fillStyle = top;
  g.fillRect(x, y, w, 0.35 * h);
  const sheen = g.createLinearGradient(x + 0.05 * w, y, x + 0.45 * w, y + h);
  sheen.addColorStop(0.3, "rgba(255,255,255,0)");
  sheen.addColorStop(0.42, "rgba(255,255,255,0.03)");
  sheen.addColorStop(0.54, "rgba(255,255,255,0)");
  g.fillStyle = sheen;
  g.fillRect(x, y, w, h);
  roundRect(g, x + 0.75, y + 0.75, w - 1.5, h - 1.5, 8.5);
  g.strokeStyle = "rgba(255,255,255,0.07)";
  g.lineWidth = 1;
  g.stroke();
  g.restore();
}

// surface: the meter canvas (layout.mjs); panel and display draw their share
// of the view's layers and display gives the integrated reading's colour;
// compositor and snapshots compose the canvas; readings.latest: the newest
// readings; settings.targetIdx: the chosen target, shown as a band; hit
// receives the legend's choices; wake asks for a frame.
export function createHistoryView(surface, { doc, panel, display, compositor, snapshots, readings, settings, hit, wake }) {
  const { ctx } = surface;
  // The scale and span the legend offers, changed by a click on them.
  const choice = { scaleIdx: 0, spanIdx: SPANS.indexOf(DEFAULT_SPAN) };
  const graph = createGraph(surface, { doc, compositor, settings, choice });
  const legend = createLegend(surface, { readings, choice, hit });
  const { history } = graph;
  // Made the first time the view is shown: a page that only ever shows the
  // dials keeps the memory of the dials alone.
  let staticH = null, glassH = null;
  // The pointer over the plot, in CSS pixels; null when it is elsewhere.
  let hoverX = null;

  function integratedStrip(y) {
    const p = plotRect(surface);
    return { x: p.x - 1, y: y - 10, w: p.w + 2, h: 14 };
  }

  function integratedLook() {
    const v = graph.latestIntegrated();
    if (Number.isNaN(v) || graph.shownRange() === null) return [NaN, "", ""];
    return [Math.round(graph.yOf(v) * surface.dpr) / surface.dpr, display.content(1).color, formatLevel(v)];
  }

  function hoverRect(x) {
    const p = plotRect(surface);
    return { x: x - 4, y: p.y, w: 8, h: p.h };
  }

  function readoutRect() {
    const p = plotRect(surface);
    return { x: p.x + 4, y: p.y + 3, w: Math.min(p.w - 8, 250), h: 15 };
  }

  function hoverText(k, tp) {
    return formatTime(history.t[k], 1) + "   ST " + formatLevel(history.st[k]) + "   M " + formatLevel(history.m[k])
      + "   I " + formatLevel(history.i[k]) + "   TP " + tp;
  }

  const parts = [
    compositor.layerPart(() => staticH),
    {
      // the grid's labels lie beside the plot, the time axis below it
      bounds: () => graphRect(surface),
      look: () => [graph.version()],
      damage: () => graph.takeDamage(),
      draw(px) {
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        graph.drawInto(ctx, px);
      },
    },
    {
      bounds: () => {
        const [y] = integratedLook();
        return Number.isNaN(y) ? { x: 0, y: 0, w: 0, h: 0 } : integratedStrip(y);
      },
      look: integratedLook,
      damage: (before, now) => [before, now].filter(([y]) => !Number.isNaN(y)).map(([y]) => integratedStrip(y)),
      draw() {
        const [y, color, label] = integratedLook();
        const p = plotRect(surface);
        ctx.setTransform(surface.dpr, 0, 0, surface.dpr, 0, 0);
        ctx.save();
        ctx.globalAlpha = 0.8;
        ctx.fillStyle = color;
        ctx.fillRect(p.x, y - 0.5, p.w, 1);
        ctx.restore();
        text(ctx, "I " + label, p.x + p.w - 3, y - 3, "600 8px " + NUMBER_FONT, color, "right");
      },
    },
    {
      bounds: () => rectUnion(readoutRect(), hoverX === null ? readoutRect() : hoverRect(hoverX)),
      look() {
        const k = graph.pointUnder(hoverX);
        const shown = graph.shownRange();
        return [k < 0 ? null : hoverX, k, history.take, k < 0 ? 0 : history.st[k], shown?.lo, shown?.hi];
      },
      damage: (before) => [readoutRect(), ...[before[0], hoverX].filter((x) => x !== null).map(hoverRect)],
      draw() {
        const k = graph.pointUnder(hoverX);
        if (k < 0) return;
        const { dpr } = surface;
        const p = plotRect(surface);
        ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
        ctx.fillStyle = "rgba(230,235,242,0.35)";
        ctx.fillRect(Math.floor(hoverX * dpr) / dpr, p.y, 1 / dpr, p.h);
        if (!Number.isNaN(history.st[k])) {
          ctx.beginPath();
          ctx.arc(Math.floor(hoverX * dpr) / dpr + 0.5 / dpr, Math.min(p.y + p.h, Math.max(p.y, graph.yOf(history.st[k]))), 2.5, 0, Math.PI * 2);
          ctx.fillStyle = ST_LINE;
          ctx.fill();
        }
        const r = readoutRect();
        roundRect(ctx, r.x, r.y, r.w, r.h, 4);
        ctx.fillStyle = "rgba(8,10,13,0.82)";
        ctx.fill();
        const tp = history.tp[k] <= TRUE_PEAK_FLOOR ? "-\u221E" : formatLevel(history.tp[k]);
        text(ctx, hoverText(k, tp), r.x + 6, r.y + 10.5, "500 8px " + NUMBER_FONT, "#d9dee6");
      },
    },
    {
      bounds: () => legendRect(surface),
      look: () => legend.items().map((item) => item.value ?? item.label),
      damage: () => [legendRect(surface)],
      draw() {
        ctx.setTransform(surface.dpr, 0, 0, surface.dpr, 0, 0);
        legend.draw();
      },
    },
    compositor.layerPart(() => glassH),
    ...display.parts(),
  ];

  return {
    parts,
    // Whether the view's layers exist, to be kept at the surface's size.
    built: () => staticH !== null,
    // Makes the layers the first time, then draws them anew for the surface's size.
    buildLayers() {
      if (staticH === null) [staticH, glassH] = [0, 1].map(() => doc.createElement("canvas"));
      const { W, H, dpr } = surface;
      const backing = { width: backingSize(surface, W), height: backingSize(surface, H) };
      graph.resize(backing);
      compositor.damageAll();
      for (const layer of [staticH, glassH]) {
        layer.width = backing.width;
        layer.height = backing.height;
        snapshots.forget(layer);
      }
      if (!hasRoom(surface)) return;
      const sh = staticH.getContext("2d");
      sh.setTransform(dpr, 0, 0, dpr, 0, 0);
      panel.draw(sh, W, H);
      drawGraphStatic(sh, dpr, graphRect(surface), plotRect(surface));
      display.drawStatic(sh);
      const gh = glassH.getContext("2d");
      gh.setTransform(dpr, 0, 0, dpr, 0, 0);
      drawGraphGlass(gh, graphRect(surface));
      display.drawGlass(gh);
      snapshots.retake(staticH);
      snapshots.retake(glassH);
    },
    update: () => graph.update(),
    // Takes a `history` event; returns whether anything shown may have changed.
    ingest: (payload) => graph.ingest(payload),
    clearHover() {
      hoverX = null;
    },
    // Over the plot the pointer picks the point to read out; over the legend's
    // choices it offers them. Returns the tip for the pointer at (x, y).
    pointerAt(x, y) {
      // Before the first layout (the fonts still loading) there is no plot to point at.
      const p = hasRoom(surface) ? plotRect(surface) : null;
      const next = p !== null && x >= p.x && x < p.x + p.w && y >= p.y && y <= p.y + p.h ? x : null;
      if (next !== hoverX) {
        hoverX = next;
        wake();
      }
      if (inRect(hit.scale, x, y)) return "click: loudness scale (fitted, EBU +9, EBU +18)";
      if (inRect(hit.span, x, y)) return "click: time span";
      return "";
    },
    pointerLeft() {
      if (hoverX === null) return;
      hoverX = null;
      wake();
    },
    // A click on the legend's scale or span moves it on to the next choice.
    click(x, y) {
      if (inRect(hit.scale, x, y)) choice.scaleIdx = (choice.scaleIdx + 1) % SCALES.length;
      else if (inRect(hit.span, x, y)) choice.spanIdx = (choice.spanIdx + 1) % SPANS.length;
    },
  };
}
