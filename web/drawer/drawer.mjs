// The drawer under the meters, opened and closed with the tools button: the
// editor makes the window taller to show it.
import { EVENTS_FROM_PAGE } from "../contract.mjs";

const METER_H = 360;
const DRAWER_H = 200;

// button: the tools button; emit sends an event to the editor.
export function createDrawer(button, { emit }) {
  let drawerOpen = false;

  function setDrawer(open) {
    drawerOpen = open;
    button.classList.toggle("open", open);
    emit(EVENTS_FROM_PAGE.setHeight, open ? METER_H + DRAWER_H : METER_H);
  }

  button.addEventListener("click", () => setDrawer(!drawerOpen));

  return {
    open() {
      if (!drawerOpen) setDrawer(true);
    },
  };
}
