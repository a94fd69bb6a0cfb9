// Which view the canvas shows, the dials or the history, chosen with the
// button between them or the H key, and followed when the editor names one.
import { VIEWS } from "./contract.mjs";

const GRAPH_ICON = "M1.5 7.5 L4.5 3.5 L7 5.5 L9.5 1.5 L12.5 4";
const DIAL_ICON = "M2 7.5 A5.2 5.2 0 0 1 12 7.5 M7 7.5 L9.2 2.8";

// button and icon: the view button and its icon's path; onShow(view) puts the
// view on the canvas; onChoose(view) tells the editor of a choice made here;
// isTextEntry tells whether a key goes to a text field rather than the page.
export function createViewChoice({ button, icon }, { doc, onShow, onChoose, isTextEntry }) {
  let view = VIEWS.dials;

  function show(next) {
    if (next !== VIEWS.dials && next !== VIEWS.history) return false;
    if (next === view) return false;
    view = next;
    button.title = view === VIEWS.history ? "VU meters (H)" : "loudness history (H)";
    icon.setAttribute("d", view === VIEWS.history ? DIAL_ICON : GRAPH_ICON);
    onShow(view);
    return true;
  }

  function toggle() {
    const next = view === VIEWS.history ? VIEWS.dials : VIEWS.history;
    if (show(next)) onChoose(view);
  }

  button.addEventListener("click", toggle);
  doc.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || e.repeat || isTextEntry(e.target)) return;
    if (e.key === "h" || e.key === "H") toggle();
  });

  return {
    shown: () => view,
    // The editor's `view` event: the view saved in the plug-in's state.
    onPayload(payload) {
      let v = payload;
      if (typeof payload === "string") {
        try {
          v = JSON.parse(payload);
        } catch {
          v = payload;
        }
      }
      show(v);
    },
  };
}
