// Page-wide input rules, and the return of keyboard focus to the host: a
// plug-in window that keeps the keyboard after a click would take the
// host's shortcuts away.
const NON_TEXT_INPUTS = new Set(["range", "checkbox", "radio", "button", "submit", "reset", "color", "file"]);

export function isTextEntry(el) {
  if (!el) return false;
  if (el.isContentEditable) return true;
  if (el.tagName === "TEXTAREA") return true;
  if (el.tagName === "INPUT") return !NON_TEXT_INPUTS.has(String(el.type).toLowerCase());
  return false;
}

// returnFocusToHost: the editor's native function that hands the keyboard back.
export function installInputRules(win, returnFocusToHost) {
  const doc = win.document;
  doc.addEventListener("contextmenu", (e) => e.preventDefault());
  doc.addEventListener("dragstart", (e) => e.preventDefault());

  let focusReturnTask = null;

  function scheduleFocusReturn() {
    if (focusReturnTask !== null) return;
    focusReturnTask = setTimeout(() => {
      focusReturnTask = null;
      if (doc.hidden || !doc.hasFocus() || isTextEntry(doc.activeElement)) return;
      try {
        Promise.resolve(returnFocusToHost()).catch(() => {});
      } catch {
        // the host keeps focus where it is; nothing on the page depends on it
      }
    }, 0);
  }

  function clearPendingFocusReturn() {
    if (focusReturnTask === null) return;
    clearTimeout(focusReturnTask);
    focusReturnTask = null;
  }

  doc.addEventListener("pointerup", scheduleFocusReturn);
  doc.addEventListener("pointercancel", scheduleFocusReturn);
  doc.addEventListener("focusout", scheduleFocusReturn, true);
  win.addEventListener("pagehide", clearPendingFocusReturn, { once: true });
}
