// The history face's save: its button sends the editor a picture of the
// graph, and the editor writes the take's CSV, JSON and that PNG, in one go,
// into the folder the user picked once with the folder button. The note over
// the foot of the plot says where the take went, or why it did not.

// How long a note stays.
export const NOTE_SHOWN_MS = 8000;

const SAVED_AS = " (.csv, .json, .png)";

// What the note says for an answer of the editor's saveTake or
// chooseSaveFolder: { text, problem }, or null when there is nothing to tell
// (the chooser closed without a choice).
export function noteFor(answer) {
  if (answer === null || typeof answer !== "object") return { text: "Not saved: the plug-in gave no answer", problem: true };
  const folder = typeof answer.folder === "string" ? answer.folder : "";
  if (typeof answer.problem === "string") return { text: "Not saved: " + answer.problem, problem: true };
  if (typeof answer.name === "string") return { text: "Saved " + answer.name + SAVED_AS + " in " + folder, problem: false };
  if (answer.chosen === true) return { text: "Takes are saved in " + folder, problem: false };
  return null;
}

// saveButton, folderButton and note: the page's elements; saveTake and
// chooseSaveFolder: the editor's native functions; picture(): a promise of
// the graph as a PNG data URL; win for the note's timer.
export function createSaveControl({ saveButton, folderButton, note }, { saveTake, chooseSaveFolder, picture, win }) {
  let saving = false, choosing = false;
  let hideTimer = 0;

  function show(shown) {
    if (shown === null) return;
    note.textContent = shown.text;
    // The whole of a long folder's name, for a pointer resting on the note.
    note.title = shown.text;
    note.classList.toggle("problem", shown.problem);
    note.hidden = false;
    win.clearTimeout(hideTimer);
    hideTimer = win.setTimeout(() => {
      note.hidden = true;
    }, NOTE_SHOWN_MS);
  }

  async function answerOf(call) {
    try {
      return await call();
    } catch (error) {
      return { problem: String(error?.message ?? error) };
    }
  }

  // A click while a save is under way is not another save: the take would be the same.
  saveButton.addEventListener("click", async () => {
    if (saving) return;
    saving = true;
    show({ text: "Saving\u2026", problem: false });
    show(noteFor(await answerOf(async () => saveTake(await picture()))));
    saving = false;
  });

  folderButton.addEventListener("click", async () => {
    if (choosing) return;
    choosing = true;
    show(noteFor(await answerOf(() => chooseSaveFolder())));
    choosing = false;
  });

  return {
    // The controls belong to the history face.
    setShown(shown) {
      saveButton.hidden = !shown;
      folderButton.hidden = !shown;
      if (!shown) note.hidden = true;
    },
  };
}
