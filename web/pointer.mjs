// Clicks and tips on the meter canvas: the integrated and true-peak segments
// reset their readings, a dial's face its peak hold, and in the history view
// the plot and the legend take the pointer.
import { VIEWS } from "./contract.mjs";
import { inRect } from "./canvas/rects.mjs";

// hit: where the clickable things were drawn; views: the view choice;
// resetLoudness asks the editor to restart the integrated loudness and range.
export function handlePointer(canvas, { hit, views, display, dials, historyView, resetLoudness, wake }) {
  canvas.addEventListener("click", (e) => {
    const x = e.offsetX, y = e.offsetY;
    if (inRect(hit.integ, x, y)) {
      resetLoudness();
    } else if (inRect(hit.tp, x, y)) {
      display.resetTruePeak();
      wake();
    } else if (views.shown() === VIEWS.history) {
      historyView.click(x, y);
      wake();
    } else if (inRect(hit.faceL, x, y) || inRect(hit.faceR, x, y)) {
      dials.resetHolds();
      wake();
    }
  });

  canvas.addEventListener("mousemove", (e) => {
    const x = e.offsetX, y = e.offsetY;
    let tip = "";
    if (inRect(hit.integ, x, y)) tip = "click: reset integrated & LRA";
    else if (inRect(hit.tp, x, y)) tip = "click: reset true peak";
    else if (views.shown() === VIEWS.history) tip = historyView.pointerAt(x, y);
    else if (inRect(hit.faceL, x, y) || inRect(hit.faceR, x, y)) tip = "click: reset peak hold";
    if (canvas.title !== tip) canvas.title = tip;
    canvas.style.cursor = tip ? "pointer" : "default";
  });

  canvas.addEventListener("mouseleave", () => historyView.pointerLeft());
}
