// The drawer's target buttons: the integrated loudness the display and the
// history measure against, the plug-in's target parameter.
import { TARGETS } from "../contract.mjs";
import { normalised } from "./slider.mjs";

const LAST_TARGET = TARGETS.length - 1;

// buttons: one per choice, its index in data-idx; state: the parameter's
// slider state from JUCE's library; the choice is kept in settings.targetIdx,
// and wake asks for a frame to show it.
export function createTargetButtons(buttons, state, { settings, wake }) {
  // Each button shows the loudness of the choice it stands for, with a true minus sign.
  for (const b of buttons) {
    const lufs = TARGETS[Number(b.dataset.idx)];
    if (lufs !== null) b.textContent += " " + String(lufs).replace("-", "\u2212");
  }

  function fromState() {
    const n = normalised(state);
    if (n !== null) settings.targetIdx = Math.min(LAST_TARGET, Math.max(0, Math.round(LAST_TARGET * n)));
    for (const b of buttons) b.classList.toggle("on", Number(b.dataset.idx) === settings.targetIdx);
    wake();
  }

  for (const b of buttons) {
    b.addEventListener("click", () => {
      state.sliderDragStarted();
      state.setNormalisedValue(Number(b.dataset.idx) / LAST_TARGET);
      state.sliderDragEnded();
      fromState();
    });
  }
  state.valueChangedEvent.addListener(fromState);
  state.propertiesChangedEvent.addListener(fromState);
  fromState();
}
