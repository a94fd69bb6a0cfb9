// For hosts whose window frames do not resize plug-ins: the editor sizes the
// window, and the page follows the window's new width. The choices are the
// user's scale; a host on a high-density desktop multiplies the window by a
// factor of its own, which the editor reports.
import { EVENTS_FROM_PAGE } from "../contract.mjs";
import { DESIGN_W } from "../layout.mjs";

// buttons: the size choices, each its scale in data-zoom; grip: the page's
// corner handle; zoom() the page's present scale; emit sends an event to the editor.
export function createWindowSize({ buttons, grip }, { win, zoom, emit }) {
  let hostScale = 1;
  for (const b of buttons) b.addEventListener("click", () => emit(EVENTS_FROM_PAGE.setZoom, Number(b.dataset.zoom)));

  // The plug-in's own corner handle lies under the web view, so the page has
  // one: a drag asks for the scale that puts the window's corner under the
  // pointer, kept at the offset where the drag began.
  let gripDrag = null;
  grip.addEventListener("pointerdown", (e) => {
    gripDrag = { dx: win.innerWidth - e.clientX, dy: win.innerHeight - e.clientY, designedHeight: win.innerHeight / zoom() };
    grip.setPointerCapture?.(e.pointerId);
    e.preventDefault();
  });
  grip.addEventListener("pointermove", (e) => {
    if (gripDrag === null) return;
    const wanted = Math.max((e.clientX + gripDrag.dx) / DESIGN_W, (e.clientY + gripDrag.dy) / gripDrag.designedHeight) / hostScale;
    if (Number.isFinite(wanted) && Math.abs(wanted - zoom() / hostScale) > 0.001) emit(EVENTS_FROM_PAGE.setZoom, wanted);
  });
  for (const type of ["pointerup", "pointercancel"]) grip.addEventListener(type, () => { gripDrag = null; });

  // Marks the choice the window's present scale stands for, if any.
  function mark() {
    for (const b of buttons) b.classList.toggle("on", Math.abs(Number(b.dataset.zoom) - zoom() / hostScale) < 0.005);
  }

  return {
    mark,
    // The editor's `hostScale` event. Anything but a positive number leaves
    // the window's whole zoom to the user.
    onHostScale(payload) {
      hostScale = typeof payload === "number" && Number.isFinite(payload) && payload > 0 ? payload : 1;
      mark();
    },
  };
}
