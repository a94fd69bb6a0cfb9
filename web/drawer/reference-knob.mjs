// The drawer's calibration knob: the level in dBFS that reads 0 VU, the
// plug-in's reference parameter. Dragged up or down, reset by a double click.
import { REFERENCE, DEF_NORM } from "../contract.mjs";
import { normalised } from "./slider.mjs";

// state: the parameter's slider state from JUCE's library; zoom() the page's
// scale, so that a drag moves the same for every window size. The level is
// kept in settings.reference, and wake asks for a frame to show it.
export function createReferenceKnob({ knob, pointer, value }, state, { doc, zoom, settings, wake }) {
  function show(n) {
    pointer.style.transform = `rotate(${-135 + 270 * n}deg)`;
    knob.style.setProperty("--deg", 270 * n + "deg");
    settings.reference = REFERENCE.min + (REFERENCE.max - REFERENCE.min) * n;
    value.textContent = "0 VU = " + settings.reference.toFixed(1) + " dBFS";
    wake();
  }

  function fromState() {
    const n = normalised(state);
    if (n !== null) show(n);
  }

  let dragging = false, dragStartY = 0, dragStartV = 0;

  knob.addEventListener("mousedown", (e) => {
    dragging = true;
    dragStartY = e.clientY;
    dragStartV = normalised(state) ?? 0;
    state.sliderDragStarted();
    e.preventDefault();
  });

  doc.addEventListener("mousemove", (e) => {
    if (!dragging) return;
    const v = Math.min(1, Math.max(0, dragStartV + (dragStartY - e.clientY) / zoom() * 0.005));
    state.setNormalisedValue(v);
    show(v);
  });

  doc.addEventListener("mouseup", () => {
    if (!dragging) return;
    dragging = false;
    state.sliderDragEnded();
  });

  knob.addEventListener("dblclick", () => {
    state.sliderDragStarted();
    state.setNormalisedValue(DEF_NORM);
    state.sliderDragEnded();
    show(DEF_NORM);
  });

  state.valueChangedEvent.addListener(fromState);
  state.propertiesChangedEvent.addListener(fromState);
  fromState();
}
