// The brushed panel behind both views, with the brand along its foot.
import { PAD } from "../layout.mjs";
import { DIAL_FONT, roundRect, withSpacing, text } from "./draw.mjs";

function makeBrush(doc) {
  const c = doc.createElement("canvas");
  c.width = 256;
  c.height = 256;
  const g = c.getContext("2d");
  for (let row = 0; row < 256; row++) {
    g.fillStyle = `rgba(255,255,255,${Math.random() * 0.028})`;
    g.fillRect(0, row, 256, 1);
    if (Math.random() < 0.15) {
      g.fillStyle = `rgba(0,0,0,${Math.random() * 0.05})`;
      g.fillRect(0, row, 256, 1);
    }
  }
  return c;
}

function drawSeal(g, x, y, S, color) {
  g.save();
  g.strokeStyle = color;
  g.fillStyle = color;
  g.lineWidth = 1;
  roundRect(g, x + 0.5, y + 0.5, S - 1, S - 1, 2);
  g.stroke();
  g.beginPath();
  g.moveTo(x + S / 2, y + 2.5);
  g.lineTo(x + S - 2.5, y + S / 2);
  g.lineTo(x + S / 2, y + S - 2.5);
  g.lineTo(x + 2.5, y + S / 2);
  g.closePath();
  g.fill();
  g.restore();
}

// The bus's layout, as the editor names it, when it is not the stereo the
// meter is drawn for: shown small after the brand, so a surround or mono
// track says what it measures.
export function layoutLabel(payload) {
  // The JSON text of a name, as the editor sends it, or the bare name.
  let name = payload;
  if (typeof payload === "string") {
    try {
      const parsed = JSON.parse(payload);
      if (typeof parsed === "string") name = parsed;
    } catch {
      name = payload;
    }
  }
  if (typeof name !== "string" || name === "stereo" || !/^[A-Za-z0-9.,]{1,40}$/.test(name)) return "";
  return name.toUpperCase();
}

function drawPanel(g, W, H, brush, layout) {
  const base = g.createLinearGradient(0, 0, 0, H);
  base.addColorStop(0, "#2a2a2f");
  base.addColorStop(1, "#1a1a1e");
  g.fillStyle = base;
  g.fillRect(0, 0, W, H);

  g.save();
  g.globalAlpha = 0.65;
  g.fillStyle = g.createPattern(brush, "repeat");
  g.fillRect(0, 0, W, H);
  g.restore();

  const vignette = g.createRadialGradient(W / 2, 0.42 * H, 0.25 * H, W / 2, 0.5 * H, 0.72 * W);
  vignette.addColorStop(0, "rgba(0,0,0,0)");
  vignette.addColorStop(1, "rgba(0,0,0,0.38)");
  g.fillStyle = vignette;
  g.fillRect(0, 0, W, H);

  const base14 = H - 14;
  const font = "600 8px " + DIAL_FONT;
  const nameW = withSpacing(g, 3, () => {
    text(g, "HALVORINE", PAD, base14, font, "rgba(255,255,255,0.32)");
    return g.measureText("HALVORINE").width;
  });
  if (layout) withSpacing(g, 1, () => text(g, layout, PAD + nameW + 8, base14, "600 7px " + DIAL_FONT, "rgba(255,255,255,0.32)"));
  const brandRight = W - PAD - 24;
  const brandW = withSpacing(g, 3, () => {
    text(g, "BREVANT AUDIO", brandRight, base14, font, "rgba(255,255,255,0.45)", "right");
    return g.measureText("BREVANT AUDIO").width;
  });
  drawSeal(g, brandRight - brandW - 7 - 11, base14 - 8.4, 11, "rgba(255,255,255,0.45)");
}

// The panel's texture is made once; draw(g, W, H) paints the panel into a
// layer of that size; setLayout(payload) takes the editor's `layout` event and
// tells whether the panel must be drawn again.
export function createPanel(doc) {
  const brush = makeBrush(doc);
  let layout = "";
  return {
    draw: (g, W, H) => drawPanel(g, W, H, brush, layout),
    setLayout(payload) {
      const next = layoutLabel(payload);
      if (next === layout) return false;
      layout = next;
      return true;
    },
  };
}
