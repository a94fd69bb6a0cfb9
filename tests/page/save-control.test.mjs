// The history face's save control, in Node without a browser: what its note
// says for each answer the editor gives, and what a click does meanwhile.
import { test } from "node:test";
import assert from "node:assert/strict";
import { noteFor, createSaveControl, NOTE_SHOWN_MS } from "../../web/history/save-control.mjs";

test("the note tells where the take went, or why not", () => {
  const folder = "/home/someone/Documents/Halvorine";
  const cases = [
    [{ folder, name: "Halvorine take 2026-12-13 15-04-22" },
      { text: "Saved Halvorine take 2026-12-13 15-04-22 (.csv, .json, .png) in " + folder, problem: false }],
    [{ folder, problem: "no permission to write in " + folder }, { text: "Not saved: no permission to write in " + folder, problem: true }],
    [{ folder, chosen: true }, { text: "Takes are saved in " + folder, problem: false }],
    [{ chosen: false }, null],
    [undefined, { text: "Not saved: the plug-in gave no answer", problem: true }],
    ["ok", { text: "Not saved: the plug-in gave no answer", problem: true }],
    [{ name: 7, problem: "the disk holding / is full" }, { text: "Not saved: the disk holding / is full", problem: true }],
  ];
  for (const [answer, note] of cases) assert.deepEqual(noteFor(answer), note, JSON.stringify(answer));
});

// Elements and a window with just what the control uses.
function fakes() {
  const element = () => {
    const listeners = {};
    const classes = new Set();
    return {
      hidden: false, textContent: "", title: "", classes,
      classList: { toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)) },
      addEventListener: (type, listener) => (listeners[type] = listener),
      click: () => listeners.click(),
    };
  };
  const elements = { saveButton: element(), folderButton: element(), note: element() };
  const timers = [];
  const win = { setTimeout: (f, ms) => timers.push({ f, ms }), clearTimeout: () => {} };
  return { elements, timers, win };
}

test("a save sends the picture once, however often it is clicked, and says how it went", async () => {
  const { elements, timers, win } = fakes();
  const sent = [];
  let answer;
  const saveTake = (png) => {
    sent.push(png);
    return new Promise((resolve) => (answer = resolve));
  };
  createSaveControl(elements, { saveTake, chooseSaveFolder: async () => ({}), picture: async () => "data:image/png;base64,AAAA", win });

  const clicked = elements.saveButton.click();
  elements.saveButton.click();
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(sent, ["data:image/png;base64,AAAA"]);
  assert.equal(elements.note.textContent, "Saving\u2026");

  answer({ folder: "/t", problem: "the folder /t is gone" });
  await clicked;
  assert.equal(elements.note.textContent, "Not saved: the folder /t is gone");
  assert.ok(elements.note.classes.has("problem"));
  assert.equal(timers.at(-1).ms, NOTE_SHOWN_MS);
  timers.at(-1).f();
  assert.equal(elements.note.hidden, true);

  // Once answered, the next click saves again.
  elements.saveButton.click();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(sent.length, 2);
});

test("a picture the page cannot make is said, and nothing is sent", async () => {
  const { elements, win } = fakes();
  const sent = [];
  const picture = async () => {
    throw new Error("the graph could not be drawn as a picture");
  };
  createSaveControl(elements, { saveTake: async (png) => sent.push(png), chooseSaveFolder: async () => ({}), picture, win });
  await elements.saveButton.click();
  assert.deepEqual(sent, []);
  assert.equal(elements.note.textContent, "Not saved: the graph could not be drawn as a picture");
  assert.ok(elements.note.classes.has("problem"));
});
