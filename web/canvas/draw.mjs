// Drawing helpers shared by everything on the meter canvas. Positions are in
// the designed page's pixels; `dpr` is the backing store's pixels per designed pixel.

export const DIAL_FONT = "'Barlow Semi Condensed','Avenir Next Condensed','Helvetica Neue',sans-serif";
export const NUMBER_FONT = "'Inter','Helvetica Neue',Arial,sans-serif";

export function polar(cx, cy, r, deg) {
  const a = deg * Math.PI / 180;
  return [cx + r * Math.sin(a), cy - r * Math.cos(a)];
}

export function roundRect(g, x, y, w, h, r) {
  g.beginPath();
  g.moveTo(x + r, y);
  g.arcTo(x + w, y, x + w, y + h, r);
  g.arcTo(x + w, y + h, x, y + h, r);
  g.arcTo(x, y + h, x, y, r);
  g.arcTo(x, y, x + w, y, r);
  g.closePath();
}

export function withSpacing(g, px, draw) {
  const spaced = "letterSpacing" in g;
  if (spaced) g.letterSpacing = px + "px";
  const result = draw();
  if (spaced) g.letterSpacing = "0px";
  return result;
}

export function text(g, txt, x, y, font, color, align = "left", baseline = "alphabetic") {
  g.font = font;
  g.textAlign = align;
  g.textBaseline = baseline;
  g.fillStyle = color;
  g.fillText(txt, x, y);
}

// Shadow offsets and blur ignore the transform; scaling them keeps the
// artwork identical on every pixel ratio.
export function shadow(g, dpr, color, blur, ox = 0, oy = 0) {
  g.shadowColor = color;
  g.shadowBlur = blur * dpr;
  g.shadowOffsetX = ox * dpr;
  g.shadowOffsetY = oy * dpr;
}

export function noShadow(g) {
  g.shadowColor = "rgba(0,0,0,0)";
  g.shadowBlur = 0;
  g.shadowOffsetX = 0;
  g.shadowOffsetY = 0;
}

// A dark glass window set into the panel: a bevelled bezel, the glass, and the
// shadow the bezel casts inward. `under` draws on the glass below that shadow,
// `over` above it, both clipped to the glass.
export function drawDarkWindow(g, dpr, { x, y, w, h }, look, { under, over }) {
  const { rim, bezelRadius, radius, bezelTop, glassTop, innerBlur, innerRadius } = look;
  roundRect(g, x - rim, y - rim, w + 2 * rim, h + 2 * rim, bezelRadius);
  const bezel = g.createLinearGradient(0, y - rim, 0, y + h + rim);
  bezel.addColorStop(0, "#525459");
  bezel.addColorStop(bezelTop, "#333438");
  bezel.addColorStop(0.9, "#1e1f23");
  bezel.addColorStop(1, "#0c0c0e");
  g.fillStyle = bezel;
  g.fill();
  g.strokeStyle = "rgba(0,0,0,0.65)";
  g.lineWidth = 1;
  g.stroke();

  roundRect(g, x, y, w, h, radius);
  const glass = g.createLinearGradient(0, y, 0, y + h);
  glass.addColorStop(0, glassTop);
  glass.addColorStop(1, "#0a0c10");
  g.fillStyle = glass;
  g.fill();

  g.save();
  roundRect(g, x, y, w, h, radius);
  g.clip();
  under(g);
  shadow(g, dpr, "rgba(0,0,0,0.7)", innerBlur);
  roundRect(g, x - 5, y - 5, w + 10, h + 10, innerRadius);
  g.strokeStyle = "#000";
  g.lineWidth = 10;
  g.stroke();
  noShadow(g);
  over(g);
  g.restore();
}
