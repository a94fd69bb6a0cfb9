// The dials' printed faces and their glass: drawn once into layers for each size.
import { DIAL_FONT, polar, roundRect, withSpacing, text, shadow, noShadow } from "../canvas/draw.mjs";
import { A0, SWEEP, vuToFrac, vuToAngle, geo } from "./geometry.mjs";

const VU_FONT = "'Times New Roman',Georgia,serif";
const MAJOR = [-20, -10, -7, -5, -3, 0, 3];
const TICKS = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3];
const INK = "#2a2218";
const RED = "#b23a31";

// The paper's grain, a texture drawn once.
export function makeGrain(doc) {
  const c = doc.createElement("canvas");
  c.width = 128;
  c.height = 128;
  const g = c.getContext("2d");
  const img = g.createImageData(128, 128);
  const d = img.data;
  for (let p = 0; p < d.length; p += 4) {
    const v = Math.random() < 0.5 ? 0 : 255;
    d[p] = v;
    d[p + 1] = Math.round(v * 0.92);
    d[p + 2] = Math.round(v * 0.78);
    d[p + 3] = Math.round(Math.random() * 14);
  }
  g.putImageData(img, 0, 0);
  return c;
}

function engrave(g, txt, x, y, font, color, align = "left") {
  g.font = font;
  g.textAlign = align;
  g.textBaseline = "alphabetic";
  g.fillStyle = "rgba(255,255,255,0.35)";
  g.fillText(txt, x, y + 0.7);
  g.fillStyle = color;
  g.fillText(txt, x, y);
}

function strokeArc(g, cx, cy, rr, dA, dB, color, width) {
  const steps = Math.max(2, Math.round(Math.abs(dB - dA) / 2));
  g.beginPath();
  for (let k = 0; k <= steps; k++) {
    const [px, py] = polar(cx, cy, rr, dA + (dB - dA) * k / steps);
    if (k === 0) g.moveTo(px, py);
    else g.lineTo(px, py);
  }
  g.strokeStyle = color;
  g.lineWidth = width;
  g.stroke();
}

function edgeBand(g, x0, y0, x1, y1, rx, ry, rw, rh, startColor) {
  const grad = g.createLinearGradient(x0, y0, x1, y1);
  grad.addColorStop(0, startColor);
  grad.addColorStop(1, "rgba(70,52,25,0)");
  g.fillStyle = grad;
  g.fillRect(rx, ry, rw, rh);
}

// The face of the dial in rectangle m, channel label ch: bezel, paper, scales and print.
export function drawMeterStatic(g, dpr, grain, m, ch) {
  const { x, y, w, h } = m;

  roundRect(g, x - 4, y - 4, w + 8, h + 8, 13);
  const bezel = g.createLinearGradient(0, y - 4, 0, y + h + 4);
  bezel.addColorStop(0, "#606267");
  bezel.addColorStop(0.12, "#3c3d42");
  bezel.addColorStop(0.9, "#232428");
  bezel.addColorStop(1, "#0e0e10");
  g.fillStyle = bezel;
  g.fill();
  g.strokeStyle = "rgba(0,0,0,0.65)";
  g.lineWidth = 1;
  g.stroke();

  roundRect(g, x, y, w, h, 9);
  const paper = g.createRadialGradient(x + w / 2, y + 0.5 * h, 0.08 * w, x + w / 2, y + 0.55 * h, 0.8 * w);
  paper.addColorStop(0, "#f5edd8");
  paper.addColorStop(1, "#ddcda6");
  g.fillStyle = paper;
  g.fill();

  g.save();
  roundRect(g, x, y, w, h, 9);
  g.clip();

  g.save();
  g.globalAlpha = 0.5;
  g.fillStyle = g.createPattern(grain, "repeat");
  g.fillRect(x, y, w, h);
  g.restore();

  edgeBand(g, 0, y, 0, y + 0.3 * h, x, y, w, 0.3 * h, "rgba(70,52,25,0.26)");
  edgeBand(g, 0, y + h, 0, y + h - 0.16 * h, x, y + h - 0.16 * h, w, 0.16 * h, "rgba(70,52,25,0.16)");
  edgeBand(g, x, 0, x + 0.09 * w, 0, x, y, 0.09 * w, h, "rgba(70,52,25,0.14)");
  edgeBand(g, x + w, 0, x + w - 0.09 * w, 0, x + w - 0.09 * w, y, 0.09 * w, h, "rgba(70,52,25,0.14)");

  const lamp = g.createRadialGradient(x + w / 2, y + 0.06 * h, 4, x + w / 2, y + 0.1 * h, 0.62 * w);
  lamp.addColorStop(0, "rgba(255,214,150,0.16)");
  lamp.addColorStop(1, "rgba(255,214,150,0)");
  g.fillStyle = lamp;
  g.fillRect(x, y, w, h);

  shadow(g, dpr, "rgba(0,0,0,0.55)", 12);
  roundRect(g, x - 5, y - 5, w + 10, h + 10, 12);
  g.strokeStyle = "#000";
  g.lineWidth = 10;
  g.stroke();
  noShadow(g);

  const { cx, cy, R } = geo(m);
  g.lineCap = "round";
  strokeArc(g, cx, cy, R, A0, vuToAngle(0), INK, 1.6);
  strokeArc(g, cx, cy, R + 1, vuToAngle(0), A0 + SWEEP, RED, 3.2);

  const majorFont = "600 " + Math.round(0.093 * R) + "px " + DIAL_FONT;
  for (const v of TICKS) {
    const major = MAJOR.includes(v);
    const color = v >= 0 ? RED : INK;
    const a = vuToAngle(v);
    const [x0, y0] = polar(cx, cy, major ? R - 9 : R - 5.5, a);
    const [x1, y1] = polar(cx, cy, R, a);
    g.beginPath();
    g.moveTo(x0, y0);
    g.lineTo(x1, y1);
    g.strokeStyle = color;
    g.lineWidth = major ? 1.8 : 1;
    g.stroke();
    if (major) {
      const [tx, ty] = polar(cx, cy, R + 12, a);
      text(g, v > 0 ? "+" + v : String(v), tx, ty, majorFont, color, "center", "middle");
    }
  }

  const R2 = R - 17;
  const pctFont = "500 " + Math.round(0.055 * R) + "px " + DIAL_FONT;
  for (let p = 0; p <= 100; p += 20) {
    const a = A0 + vuToFrac(0) * p / 100 * SWEEP;
    const [x0, y0] = polar(cx, cy, R2 - 3.5, a);
    const [x1, y1] = polar(cx, cy, R2, a);
    g.beginPath();
    g.moveTo(x0, y0);
    g.lineTo(x1, y1);
    g.strokeStyle = "rgba(60,48,30,0.85)";
    g.lineWidth = 0.9;
    g.stroke();
    const [tx, ty] = polar(cx, cy, R2 - 10, a);
    text(g, String(p), tx, ty, pctFont, "rgba(60,48,30,0.78)", "center", "middle");
  }

  text(g, "VU", cx, cy - 0.3 * R, "italic 700 " + Math.round(0.165 * R) + "px " + VU_FONT, INK, "center");
  engrave(g, ch, x + 13, y + 22, "700 " + Math.round(0.11 * R) + "px " + DIAL_FONT, "#57492e");
  engrave(g, "OVER", x + w - 30, y + 22, "600 " + Math.round(0.075 * R) + "px " + DIAL_FONT, "#57492e", "right");
  withSpacing(g, 1.2, () => text(g, "BREVANT AUDIO \u00B7 HV-1", x + w - 13, y + h - 18,
    "500 " + Math.round(0.045 * R) + "px " + DIAL_FONT, "rgba(60,48,30,0.60)", "right"));

  g.restore();
}

// The glass over the dial in rectangle m: sheens, a glint and its edge.
export function drawGlass(g, m) {
  const { x, y, w, h } = m;
  g.save();
  roundRect(g, x, y, w, h, 9);
  g.clip();

  const sheen = g.createLinearGradient(x + 0.05 * w, y, x + 0.62 * w, y + h);
  sheen.addColorStop(0.3, "rgba(255,255,255,0)");
  sheen.addColorStop(0.42, "rgba(255,255,255,0.085)");
  sheen.addColorStop(0.5, "rgba(255,255,255,0.025)");
  sheen.addColorStop(0.58, "rgba(255,255,255,0)");
  g.fillStyle = sheen;
  g.fillRect(x, y, w, h);

  const faint = g.createLinearGradient(x + 0.55 * w, y, x + w, y + 0.8 * h);
  faint.addColorStop(0.35, "rgba(255,255,255,0)");
  faint.addColorStop(0.45, "rgba(255,255,255,0.045)");
  faint.addColorStop(0.52, "rgba(255,255,255,0)");
  g.fillStyle = faint;
  g.fillRect(x, y, w, h);

  const glint = g.createRadialGradient(x + 0.12 * w, y + 0.06 * h, 2, x + 0.12 * w, y + 0.06 * h, 0.28 * w);
  glint.addColorStop(0, "rgba(255,255,255,0.10)");
  glint.addColorStop(1, "rgba(255,255,255,0)");
  g.fillStyle = glint;
  g.fillRect(x, y, w, h);

  roundRect(g, x + 0.75, y + 0.75, w - 1.5, h - 1.5, 8.5);
  g.strokeStyle = "rgba(255,255,255,0.09)";
  g.lineWidth = 1;
  g.stroke();
  g.restore();
}
