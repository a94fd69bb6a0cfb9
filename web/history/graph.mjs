// The history's graph: the level grid with the target's band, and the lines
// layer, one device-pixel column per slice of time. New points redraw only
// the columns they fall in; once the take reaches the right edge the layer
// moves left by whole columns, so what is already drawn is copied, not drawn again.
import { TARGETS, ON_TARGET_LU, TRUE_PEAK_LIMIT } from "../contract.mjs";
import { DIAL_FONT, NUMBER_FONT, withSpacing, text } from "../canvas/draw.mjs";
import { PAD } from "../layout.mjs";
import { createHistory, ingestHistory, pointAt, firstEndingAtOrAfter, lastTime } from "./points.mjs";
import { columnOf, summariseColumns } from "./columns.mjs";
import {
  SCALES, SPANS, DEFAULT_REFERENCE, createMaterial, addMaterial, loudnessRange, loudnessTicks, timeStep, formatTime,
} from "./axes.mjs";

export const ST_LINE = "#f1e4c4";
// the short-term line's colour a third as bright on the glass, opaque
export const M_LINE = "#5c5a53";
const TP_MARK = "#e8604d";
const BAND = "rgba(110,207,120,0.10)";
const BAND_EDGE = "rgba(110,207,120,0.45)";
export const LEGEND_H = 22;
const TIME_STRIP = 16;
const AXIS_W = 30;

// The graph's window, in the place of the two dials.
export function graphRect(surface) {
  return { x: PAD, y: PAD, w: surface.W - 2 * PAD, h: surface.M1.h };
}

export function plotRect(surface) {
  const g = graphRect(surface);
  return { x: g.x + AXIS_W, y: g.y + LEGEND_H, w: g.w - AXIS_W - 12, h: g.h - LEGEND_H - TIME_STRIP - 4 };
}

// surface: the meter canvas (layout.mjs); compositor: for device pixels;
// settings.targetIdx: the target shown as a band; choice: the legend's scale
// and span (scaleIdx, spanIdx).
export function createGraph(surface, { doc, compositor, settings, choice }) {
  const history = createHistory();
  let material = createMaterial();
  let shownRange = null;
  // The fitted range shown so far, kept while the material fits in it.
  let fittedRange = null;
  let gridL = null, linesL = null;
  const graph = {
    // The layer's geometry: the plot's device-pixel rectangle (its time strip
    // below it included), the take's column at its left edge, seconds per
    // column, and what it was drawn for.
    px: null, firstCol: 0, colSec: 1, drawnUntil: 0, take: null, key: "",
    // Per ring of the history's layout, the span in seconds whose old points
    // were merged since the layer was drawn.
    merged: [],
    // What the layer changed since the last frame, in CSS pixels.
    damage: [], version: 0,
  };

  function yOf(v) {
    const p = plotRect(surface);
    return p.y + (shownRange.hi - v) / (shownRange.hi - shownRange.lo) * p.h;
  }

  // The level grid, its labels and the target's band: redrawn when the range or the target changes.
  function drawGrid() {
    const { dpr } = surface;
    const g = gridL.getContext("2d");
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, gridL.width, gridL.height);
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    const p = plotRect(surface);
    const tgt = TARGETS[settings.targetIdx];
    const ref = tgt ?? DEFAULT_REFERENCE;
    g.save();
    g.beginPath();
    g.rect(p.x, p.y, p.w, p.h);
    g.clip();
    if (tgt !== null) {
      const y0 = yOf(tgt + ON_TARGET_LU), y1 = yOf(tgt - ON_TARGET_LU);
      g.fillStyle = BAND;
      g.fillRect(p.x, y0, p.w, y1 - y0);
      g.fillStyle = BAND_EDGE;
      g.fillRect(p.x, yOf(tgt) - 0.5, p.w, 1);
    }
    g.restore();
    const pxPerLu = p.h / (shownRange.hi - shownRange.lo);
    for (const v of loudnessTicks(shownRange.lo, shownRange.hi, ref, pxPerLu, 16)) {
      const y = yOf(v);
      g.fillStyle = v === ref ? "rgba(255,255,255,0.11)" : "rgba(255,255,255,0.05)";
      g.fillRect(p.x, Math.round(y * dpr) / dpr, p.w, 1 / dpr);
      text(g, String(v), p.x - 5, y, "500 8px " + NUMBER_FONT, "rgba(170,178,191,0.6)", "right", "middle");
    }
    withSpacing(g, 1.2, () => text(g, "LUFS", p.x - 5, p.y + p.h + 11, "600 6.5px " + DIAL_FONT, "rgba(150,160,175,0.5)", "right"));
  }

  function columnX(c) {
    return graph.px.x + (c - graph.firstCol);
  }

  // Draws columns c0 to c1 of the take into the lines layer, over what was there.
  function drawColumns(c0, c1) {
    const { dpr } = surface;
    const { px } = graph;
    const from = Math.max(c0, graph.firstCol), to = Math.min(c1, graph.firstCol + px.w);
    if (to <= from) return;
    const g = linesL.getContext("2d");
    g.save();
    g.setTransform(1, 0, 0, 1, 0, 0);
    const x0 = columnX(from), x1 = columnX(to);
    g.clearRect(x0, px.y, x1 - x0, px.h);
    g.beginPath();
    g.rect(x0, px.y, x1 - x0, px.h);
    g.clip();
    const p = plotRect(surface);
    const plotBottom = Math.round((p.y + p.h) * dpr);

    // time grid and labels, reaching in from either side of the slice
    const step = timeStep(graph.colSec * dpr, 64);
    const reach = 40 * dpr;
    const tFirst = Math.max(0, Math.ceil((x0 - reach - px.x + graph.firstCol) * graph.colSec / step));
    for (let k = tFirst; ; k++) {
      const x = columnX(Math.floor(k * step / graph.colSec)) + 0.5;
      if (x > x1 + reach) break;
      g.fillStyle = "rgba(255,255,255,0.05)";
      g.fillRect(Math.floor(x), px.y, 1, plotBottom - px.y);
      // Labels stand to the right of their line, so the take's start keeps its
      // label whole; the one nearest the right edge may be cut there.
      g.setTransform(dpr, 0, 0, dpr, 0, 0);
      text(g, formatTime(k * step), x / dpr + 3, p.y + p.h + 11, "500 8px " + NUMBER_FONT, "rgba(170,178,191,0.6)");
      g.setTransform(1, 0, 0, 1, 0, 0);
    }

    const lead = 4;
    const s = summariseColumns(history, graph.colSec, from - lead, to);
    // Each column is stroked on its own, from the column before it: a slice
    // then comes out pixel for pixel as the same columns in a drawing of the
    // whole take (one long path is rasterised differently). The lines are
    // opaque, so where two strokes meet nothing shows twice.
    g.lineJoin = "round";
    g.lineCap = "round";
    const yDev = (v) => yOf(v) * dpr;
    for (const [line, color, width] of [[s.m, M_LINE, 1], [s.st, ST_LINE, 1.5]]) {
      g.strokeStyle = color;
      g.lineWidth = width * dpr;
      for (let k = 0; k < s.count; k++) {
        if (Number.isNaN(line.first[k])) continue;
        const x = columnX(s.c0 + k) + 0.5;
        g.beginPath();
        if (k > 0 && !Number.isNaN(line.last[k - 1])) {
          g.moveTo(x - 1, yDev(line.last[k - 1]));
          g.lineTo(x, yDev(line.first[k]));
        } else {
          g.moveTo(x, yDev(line.first[k]));
        }
        g.lineTo(x, yDev(line.low[k]));
        g.lineTo(x, yDev(line.high[k]));
        g.lineTo(x, yDev(line.last[k]));
        g.stroke();
      }
    }
    g.fillStyle = TP_MARK;
    for (let k = 0; k < s.count; k++) {
      if (s.tp[k] > TRUE_PEAK_LIMIT) g.fillRect(columnX(s.c0 + k) - 0.5 * dpr, px.y, 2 * dpr, 4 * dpr);
    }
    g.restore();
    graph.damage.push({ x: x0 / dpr, y: px.y / dpr, w: (x1 - x0) / dpr, h: px.h / dpr });
  }

  // The take's column at the plot's left edge. Once the take reaches the right
  // edge the plot moves on by an eighth of its width at a time: every move
  // redraws the whole plot, so it moves seldom, and always to the same place
  // for the same take, however its points arrived.
  function firstColumn(lastCol, width) {
    if (lastCol < width) return 0;
    const jump = Math.max(1, Math.round(width / 8));
    return (Math.floor((lastCol - width) / jump) + 1) * jump;
  }

  function cssRect(px) {
    const { dpr } = surface;
    return { x: px.x / dpr, y: px.y / dpr, w: px.w / dpr, h: px.h / dpr };
  }

  // Brings the grid and the lines layer up to the present history, range,
  // target, span and size; records what changed in graph.damage.
  function updateGraph() {
    const { dpr } = surface;
    const tgt = TARGETS[settings.targetIdx];
    const range = loudnessRange(SCALES[choice.scaleIdx], tgt, material, fittedRange);
    if (SCALES[choice.scaleIdx] === "auto") fittedRange = range;
    const p = plotRect(surface);
    const px = compositor.pixelRect({ x: p.x, y: p.y, w: p.w, h: p.h + TIME_STRIP });
    const key = [range.lo, range.hi, tgt, SPANS[choice.spanIdx], px.x, px.y, px.w, px.h, dpr, surface.W, surface.H].join();
    const lastCol = columnOf(lastTime(history), SPANS[choice.spanIdx] / Math.max(1, px.w));
    const firstCol = firstColumn(lastCol, px.w);
    if (key !== graph.key || history.take !== graph.take || lastTime(history) < graph.drawnUntil
      || firstCol - graph.firstCol >= px.w) {
      shownRange = range;
      graph.key = key;
      graph.take = history.take;
      graph.px = px;
      graph.colSec = SPANS[choice.spanIdx] / Math.max(1, px.w);
      graph.firstCol = firstCol;
      drawGrid();
      const g = linesL.getContext("2d");
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.clearRect(0, 0, linesL.width, linesL.height);
      drawColumns(graph.firstCol, graph.firstCol + px.w);
      graph.drawnUntil = lastTime(history);
      graph.merged = [];
      graph.damage = [graphRect(surface)];
      graph.version++;
      return;
    }
    const merged = graph.merged.filter(Boolean);
    const drawnUntil = graph.drawnUntil;
    graph.drawnUntil = lastTime(history);
    graph.merged = [];
    if (graph.drawnUntil === drawnUntil && merged.length === 0) return;
    // New points end after the last one drawn, so they start in its column or later.
    const firstNew = columnOf(drawnUntil, graph.colSec);
    const shift = firstCol - graph.firstCol;
    // A column's stroke reaches a column and a half either side of its own.
    const margin = Math.ceil(2 * dpr) + 1;
    if (shift > 0) {
      const g = linesL.getContext("2d");
      g.save();
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.beginPath();
      g.rect(px.x, px.y, px.w, px.h);
      g.clip();
      // "copy" replaces what it covers and clears the rest of the clip: the columns that come in
      g.globalCompositeOperation = "copy";
      g.drawImage(linesL, px.x + shift, px.y, px.w - shift, px.h, px.x, px.y, px.w - shift, px.h);
      g.restore();
      graph.firstCol += shift;
      graph.damage.push(cssRect(px));
      drawColumns(Math.min(firstNew, graph.firstCol + px.w - shift) - margin, lastCol + margin);
    } else {
      drawColumns(firstNew - margin, lastCol + margin);
    }
    for (const [t0, t1] of merged) drawColumns(columnOf(t0, graph.colSec) - margin, columnOf(t1, graph.colSec) + margin);
    graph.version++;
  }

  function latestIntegrated() {
    for (let k = history.length - 1; k >= Math.max(0, history.length - 50); k--) {
      if (!Number.isNaN(history.i[k])) return history.i[k];
    }
    return NaN;
  }

  // The point under the pointer at hoverX: the last one drawn in its column, or the one
  // whose span covers the column where a long span crosses it; -1 for none.
  function pointUnder(hoverX) {
    const { dpr } = surface;
    if (hoverX === null || graph.px === null) return -1;
    const c = graph.firstCol + Math.floor(hoverX * dpr - graph.px.x);
    if (c < 0 || c > columnOf(lastTime(history), graph.colSec)) return -1;
    const k = firstEndingAtOrAfter(history, (c + 1) * graph.colSec) - 1;
    return k >= 0 && columnOf(history.t[k], graph.colSec) === c ? k : pointAt(history, c * graph.colSec);
  }

  function ingest(payload) {
    const { reset, from, merged } = ingestHistory(history, payload);
    if (reset) {
      material = createMaterial();
      fittedRange = null;
    }
    // Each ring's merged span follows on from the one before it.
    merged.forEach((span, k) => {
      if (span) graph.merged[k] = graph.merged[k] ? [graph.merged[k][0], span[1]] : span;
    });
    for (let k = from; k < history.length; k++) addMaterial(material, history.st[k], history.m[k]);
    return reset || from < history.length;
  }

  return {
    history,
    yOf,
    latestIntegrated,
    pointUnder,
    ingest,
    // Brings the layers up to the present history, range, target, span and size.
    update: updateGraph,
    shownRange: () => shownRange,
    // A change that every drawn column shows.
    version: () => graph.version,
    // The rectangles the layers changed since the last call, in CSS pixels.
    takeDamage: () => graph.damage.splice(0),
    // Sizes the layers for the surface, made the first time; they are drawn at the next update.
    resize(backing) {
      if (gridL === null) [gridL, linesL] = [0, 1].map(() => doc.createElement("canvas"));
      graph.key = "";
      for (const layer of [gridL, linesL]) {
        layer.width = backing.width;
        layer.height = backing.height;
      }
    },
    // Copies the grid, then the lines, over a rectangle of device pixels.
    drawInto(ctx, px) {
      ctx.drawImage(gridL, px.x, px.y, px.w, px.h, px.x, px.y, px.w, px.h);
      ctx.drawImage(linesL, px.x, px.y, px.w, px.h, px.x, px.y, px.w, px.h);
    },
  };
}
