// The history face as the page draws it, at `factor` times the canvas's
// device pixels, for a save: a PNG data URL. The canvas is drawn at that size,
// copied and drawn back at its own within one task, so the screen never
// shows the larger drawing; the copy is encoded after.
import { backingSize } from "../layout.mjs";

function dataUrlOf(blob, win) {
  return new Promise((resolve, reject) => {
    const reader = new win.FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

// surface: the meter canvas (layout.mjs); view: the history view, whose
// layers are drawn anew for each size; compositor: composes its parts.
export async function historyPicture(surface, { view, compositor, doc, win }, factor = 2) {
  const { canvas } = surface;
  const dpr = surface.dpr;

  function drawAt(scale) {
    surface.dpr = dpr * scale;
    canvas.width = backingSize(surface, surface.W);
    canvas.height = backingSize(surface, surface.H);
    view.buildLayers();
    view.update();
    compositor.damageAll();
    compositor.redraw();
  }

  const copy = doc.createElement("canvas");
  try {
    drawAt(factor);
    copy.width = canvas.width;
    copy.height = canvas.height;
    copy.getContext("2d").drawImage(canvas, 0, 0);
  } finally {
    drawAt(1);
  }
  const blob = await new Promise((resolve) => copy.toBlob(resolve, "image/png"));
  if (blob === null) throw new Error("the graph could not be drawn as a picture");
  return dataUrlOf(blob, win);
}
