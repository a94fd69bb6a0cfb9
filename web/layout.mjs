// The meter canvas's size and the places of what is drawn on it. Every
// position is in the designed page's pixels; one factor, the window's width
// over the designed width, shows them at any size.
export const DESIGN_W = 560;
export const PAD = 16;
const GAP = 14;

// What the drawing code shares: the canvas, its size W x H in designed
// pixels, dpr (the backing store's pixels per designed pixel: the window's
// zoom times the screen's pixel ratio), and the dials' (M1, M2) and the
// display's (DSP) rectangles, undefined until the first layout.
export function createSurface(canvas) {
  return { canvas, ctx: canvas.getContext("2d"), W: 0, H: 0, dpr: 1, zoom: 1, M1: undefined, M2: undefined, DSP: undefined };
}

export function backingSize(surface, cssPx) {
  return Math.max(1, Math.round(cssPx * surface.dpr));
}

// A web view that has not been given its size yet measures zero or a few
// pixels; there is nothing to draw then, and gradients would get negative radii.
export function hasRoom({ M1, DSP }) {
  return M1 !== undefined && M1.w > 0 && M1.h > 0 && DSP.w > 0 && DSP.h > 0;
}

// Keeps the surface fitted to the window. hit receives the dials' faces;
// onZoom hears of a new zoom, rebuild is asked to draw the layers anew after
// the canvas was resized, and wake to run a frame.
export function createFitter(surface, { app, win, hit, onZoom, rebuild, wake }) {
  const { canvas } = surface;
  let screenRatio = 1;
  let ratioQuery = null;
  // The page keeps its designed width and is scaled to the window's; its height
  // is what the window leaves at that scale.
  let fittedWindow = "";

  function fitZoom() {
    // Runs on every frame: the styles are written only for a new window size.
    const size = `${win.innerWidth}x${win.innerHeight}`;
    if (size === fittedWindow) return;
    fittedWindow = size;
    const z = win.innerWidth / DESIGN_W;
    surface.zoom = Number.isFinite(z) && z > 0 ? z : 1;
    app.style.transform = surface.zoom === 1 ? "" : `scale(${surface.zoom})`;
    app.style.height = surface.zoom === 1 ? "" : `${win.innerHeight / surface.zoom}px`;
    onZoom();
  }

  // A move to a screen with another pixel ratio need not come with a resize
  // event, and a resting frame loop would not notice it on its own.
  function watchPixelRatio(ratio) {
    if (typeof win.matchMedia !== "function") return;
    ratioQuery?.removeEventListener("change", wake);
    ratioQuery = win.matchMedia(`(resolution: ${ratio}dppx)`);
    ratioQuery.addEventListener("change", wake);
  }

  function layout() {
    const { W, H } = surface;
    const mw = (W - 2 * PAD - GAP) / 2;
    const mh = Math.round(H * 0.617);
    surface.M1 = { x: PAD, y: PAD, w: mw, h: mh };
    surface.M2 = { x: PAD + mw + GAP, y: PAD, w: mw, h: mh };
    surface.DSP = { x: PAD, y: PAD + mh + 12, w: W - 2 * PAD, h: Math.round(H * 0.183) };
    hit.faceL = surface.M1;
    hit.faceR = surface.M2;
  }

  // Returns whether the canvas was cleared and its layers rebuilt.
  function fit() {
    const ratio = Number.isFinite(win.devicePixelRatio) && win.devicePixelRatio > 0 ? win.devicePixelRatio : 1;
    fitZoom();
    const w = canvas.clientWidth, h = canvas.clientHeight;
    if (w === surface.W && h === surface.H && ratio * surface.zoom === surface.dpr && canvas.width > 1 && surface.M1 !== undefined) return false;
    if (ratio !== screenRatio || ratioQuery === null) watchPixelRatio(ratio);
    screenRatio = ratio;
    surface.dpr = ratio * surface.zoom;
    surface.W = w;
    surface.H = h;
    canvas.width = backingSize(surface, w);
    canvas.height = backingSize(surface, h);
    layout();
    rebuild();
    return true;
  }

  return { fit };
}
