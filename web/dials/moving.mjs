// The moving parts of a dial, drawn at every change: the peak readout, the
// OVER lamp and the needle, and the boxes each can put ink in.
import { DIAL_FONT, text, shadow, noShadow } from "../canvas/draw.mjs";
import { peakText } from "../format.mjs";
import { geo } from "./geometry.mjs";

export function readoutText(holdDb) {
  return "PK " + peakText(holdDb) + " dBFS";
}

function readoutFont(m) {
  return "600 " + Math.round(0.082 * geo(m).R) + "px " + DIAL_FONT;
}

export function drawReadout(g, m, holdDb) {
  text(g, readoutText(holdDb), m.x + 13, m.y + m.h - 18, readoutFont(m), "rgba(58,49,40,0.9)");
}

// Where each moving part of a dial can put ink, in CSS pixels, shadows and
// blur included, so that redrawing the box leaves nothing of it behind.
// The readout's box ends where its text does: a falling hold changes it on
// every frame, and a box that reached the needle's pivot would redraw the
// whole needle with it. The box's width is measured with ctx and kept.
export function createReadoutBox(ctx) {
  const readoutWidths = new Map();
  return (m, txt) => {
    const font = readoutFont(m);
    const key = font + "|" + txt;
    if (!readoutWidths.has(key)) {
      if (readoutWidths.size > 512) readoutWidths.clear();
      ctx.save();
      ctx.font = font;
      readoutWidths.set(key, ctx.measureText(txt).width);
      ctx.restore();
    }
    const size = Math.round(0.082 * geo(m).R);
    const base = m.y + m.h - 18;
    return { x: m.x + 11, y: base - 1.5 * size, w: readoutWidths.get(key) + 5, h: 2 * size + 2 };
  };
}

export function lampBox(m) {
  // the ring (radius 7, 2 wide) and the glow (radius 5.4, blurred by 12: 18 more)
  const reach = 26;
  return { x: m.x + m.w - 19 - reach, y: m.y + 19 - reach, w: 2 * reach, h: 2 * reach };
}

export function needleBox(m, deg) {
  const { cx, cy, R } = geo(m);
  const a = deg * Math.PI / 180;
  const ux = Math.sin(a), uy = -Math.cos(a);
  const L = 1.01 * R;
  // hub, counterweight and tip, then the body's width, the shadow's offset
  // of (2.5, 4) and its blur of 3 (4.5 either way), and a pixel to spare
  const xs = [cx - 7.5, cx + 7.5, cx - 0.13 * L * ux - 2.6, cx + L * ux - 1, cx + L * ux + 1];
  const ys = [cy - 7.5, cy + 7.5, cy - 0.13 * L * uy - 2.6, cy + L * uy - 1, cy + L * uy + 1];
  const x0 = Math.min(...xs) - 2.1, x1 = Math.max(...xs) + 2.1;
  const y0 = Math.min(...ys) - 2.1, y1 = Math.max(...ys) + 2.1;
  return { x: x0 - 6, y: y0 - 6, w: x1 - x0 + 2.5 + 12, h: y1 - y0 + 4 + 12 };
}

export function drawLamp(g, dpr, lx, ly, lit) {
  g.beginPath();
  g.arc(lx, ly, 7, 0, Math.PI * 2);
  g.strokeStyle = "#181510";
  g.lineWidth = 2;
  g.stroke();
  const lens = g.createRadialGradient(lx - 1.5, ly - 2, 0.5, lx, ly, 6);
  if (lit) {
    lens.addColorStop(0, "#ffb09a");
    lens.addColorStop(0.4, "#f04a35");
    lens.addColorStop(1, "#8a1408");
  } else {
    lens.addColorStop(0, "#6a2a20");
    lens.addColorStop(1, "#2e0d08");
  }
  g.beginPath();
  g.arc(lx, ly, 5.4, 0, Math.PI * 2);
  g.fillStyle = lens;
  g.fill();
  if (lit) {
    shadow(g, dpr, "#ff5a3a", 12);
    g.fillStyle = "rgba(255,90,60,0.9)";
    g.fill();
    noShadow(g);
  }
  g.beginPath();
  g.arc(lx - 1.5, ly - 2, 1.6, 0, Math.PI * 2);
  g.fillStyle = "rgba(255,255,255,0.55)";
  g.fill();
}

// The needle's body, from just behind the pivot to the tip, along u with p across it.
function needleOutline(g, bx, by, ex, ey, px, py) {
  g.beginPath();
  g.moveTo(bx + 2.1 * px, by + 2.1 * py);
  g.lineTo(ex + 0.55 * px, ey + 0.55 * py);
  g.lineTo(ex - 0.55 * px, ey - 0.55 * py);
  g.lineTo(bx - 2.1 * px, by - 2.1 * py);
  g.closePath();
}

// The needle's shadow is blurred once, for the needle standing upright, and
// turned with it: a blur is the same in every direction, so the turned picture
// is the shadow of the turned needle, and the blur, by far the dearest step of
// a frame in a web view that draws in software, is not redone on every frame.
const NEEDLE_SHADOW = { color: "rgba(40,25,10,0.30)", blur: 3, ox: 2.5, oy: 4 };

export function createNeedleShadow(doc) {
  return { canvas: doc.createElement("canvas"), key: "", w: 0, top: 0 };
}

function needleShadowSprite(needleShadow, L, dpr) {
  const key = `${L}/${dpr}`;
  if (needleShadow.key === key) return needleShadow;
  // the blur reaches 1.5 times its size beyond the body; the pivot sits at (w / 2, top)
  const pad = 2 * NEEDLE_SHADOW.blur;
  const w = 2 * (2.1 + pad), top = L + pad, h = top + 0.1 * L + pad;
  const c = needleShadow.canvas;
  c.width = Math.ceil(w * dpr);
  c.height = Math.ceil(h * dpr);
  const g = c.getContext("2d");
  g.setTransform(dpr, 0, 0, dpr, 0, 0);
  // The body lies beside the sprite, so that only its shadow falls on it.
  const off = w + 10;
  needleOutline(g, w / 2 - off, top + 0.1 * L, w / 2 - off, top - L, 1, 0);
  g.fillStyle = "#241a10";
  shadow(g, dpr, NEEDLE_SHADOW.color, NEEDLE_SHADOW.blur, off, 0);
  g.fill();
  Object.assign(needleShadow, { key, w, top });
  return needleShadow;
}

export function drawNeedle(g, dpr, needleShadow, cx, cy, R, deg) {
  const a = deg * Math.PI / 180;
  const ux = Math.sin(a), uy = -Math.cos(a);
  const px = Math.cos(a), py = Math.sin(a);
  const L = 1.01 * R;
  const bx = cx - 0.1 * L * ux, by = cy - 0.1 * L * uy;
  const ex = cx + L * ux, ey = cy + L * uy;
  const s = needleShadowSprite(needleShadow, L, dpr);
  g.save();
  g.translate(cx + NEEDLE_SHADOW.ox, cy + NEEDLE_SHADOW.oy);
  g.rotate(a);
  g.drawImage(s.canvas, -s.w / 2, -s.top, s.canvas.width / dpr, s.canvas.height / dpr);
  g.restore();
  // drawn twice, as the body has always been: once over its shadow, once more to
  // darken its edges
  g.fillStyle = "#241a10";
  needleOutline(g, bx, by, ex, ey, px, py);
  g.fill();
  g.fill();
  g.beginPath();
  g.arc(cx - 0.13 * L * ux, cy - 0.13 * L * uy, 2.6, 0, Math.PI * 2);
  g.fill();

  const hub = g.createRadialGradient(cx - 2, cy - 2.5, 1, cx, cy, 9);
  hub.addColorStop(0, "#63636a");
  hub.addColorStop(0.55, "#2c2c30");
  hub.addColorStop(1, "#0c0c0e");
  g.beginPath();
  g.arc(cx, cy, 7.5, 0, Math.PI * 2);
  g.fillStyle = hub;
  g.fill();
  const rim = 18 * Math.PI / 180;
  g.beginPath();
  g.arc(cx, cy, 7.5, Math.PI + rim, 2 * Math.PI - rim);
  g.strokeStyle = "rgba(255,255,255,0.22)";
  g.lineWidth = 1;
  g.stroke();
  g.beginPath();
  g.arc(cx, cy, 2.2, 0, Math.PI * 2);
  g.fillStyle = "#050506";
  g.fill();
}
