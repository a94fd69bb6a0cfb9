// The drawer's drop zone: a file dropped on the page or chosen in the dialog
// is measured, and the zone shows its progress, its integrated loudness or why
// there is none. A newer file supersedes one still being measured.
import { fmt1 } from "../format.mjs";
import { readHeader } from "./header.mjs";
import { plainSamples } from "./samples.mjs";
import { FILE_CAP, decodingContext, sizeRefusal } from "./decoding.mjs";
import { measureIntegrated } from "./integrated.mjs";

// Nested zero-delay timers are clamped to 4 ms, which over the thousand-odd
// slices of a long file adds seconds; a channel message is not clamped.
function pageYield() {
  const channel = new MessageChannel();
  const waiters = [];
  channel.port1.onmessage = () => waiters.shift()();
  return () => new Promise((resolve) => {
    waiters.push(resolve);
    channel.port2.postMessage(0);
  });
}

// elements: the zone, its two lines and the hidden file input; openDrawer
// shows the zone when a file is dragged over the page.
export function createDropZone({ zone, main, sub, input }, { openDrawer, win = window }) {
  const doc = win.document;
  const yieldToPage = pageYield();
  let dropHover = false;
  let fileState = "empty";
  let fileName = "";
  let fileLufs = null;
  let fileProg = 0;
  let fileApprox = false;
  let analyzeSeq = 0;
  // The zone's two lines while fileState is "refused": why the file was not analysed.
  let fileRefusal = null;

  function show() {
    if (fileState === "analyzing") {
      main.textContent = "ANALYZING " + Math.round(100 * fileProg) + "%";
      sub.textContent = fileName;
    } else if (fileState === "done") {
      main.textContent = (fileApprox ? "\u2248 " : "") + fmt1(fileLufs) + " LUFS";
      sub.textContent = fileName;
    } else if (fileState === "refused") {
      [main.textContent, sub.textContent] = fileRefusal;
    } else if (fileState === "error") {
      main.textContent = "COULD NOT READ FILE";
      sub.textContent = "try a wav / aiff / mp3 \u2026";
    } else {
      main.textContent = "DROP AUDIO FILE";
      sub.textContent = "or click to choose \u00B7 integrated LUFS";
    }
    zone.classList.toggle("hover", dropHover);
    zone.classList.toggle("done", fileState === "done");
    // The reading to full precision, for whatever inspects the page.
    zone.dataset.lufs = fileState === "done" ? String(fileLufs) : "";
  }

  async function analyzeFile(file) {
    const seq = ++analyzeSeq;
    const alive = () => seq === analyzeSeq;
    const measuring = {
      alive,
      progress(share) {
        fileProg = share;
        show();
      },
      pause: yieldToPage,
    };
    let actx = null;
    const finish = (result) => {
      if (!alive()) return;
      fileLufs = result;
      fileState = "done";
      show();
    };
    const refuse = (mainLine, subLine) => {
      fileRefusal = [mainLine, subLine];
      fileState = "refused";
      show();
    };
    try {
      fileName = typeof file.name === "string" ? file.name : "";
      fileLufs = null;
      fileProg = 0;
      fileApprox = false;
      fileState = "analyzing";
      show();
      if (!(file.size <= FILE_CAP)) {
        console.warn("file too large:", file.size);
        refuse("FILE TOO LARGE", "files up to " + Math.round(FILE_CAP / (1024 * 1024)) + " MB");
        return;
      }
      const bytes = await file.arrayBuffer();
      if (!alive()) return;
      const plain = plainSamples(bytes);
      if (plain) {
        fileApprox = plain.fileChannels > 2;
        finish(await measureIntegrated(plain, plain.rate, measuring));
        return;
      }
      const AC = win.AudioContext || win.webkitAudioContext;
      const header = readHeader(bytes);
      actx = decodingContext(AC, header.rate);
      const refusal = sizeRefusal(header, actx.sampleRate, bytes.byteLength);
      if (refusal) {
        console.warn("file too long:", header.seconds, "s,", bytes.byteLength, "bytes");
        refuse(...refusal);
        return;
      }
      const buf = await actx.decodeAudioData(bytes);
      if (!alive()) return;
      fileApprox = buf.numberOfChannels > 2;
      const chans = [buf.getChannelData(0)];
      if (buf.numberOfChannels > 1) chans.push(buf.getChannelData(1));
      const source = { channels: chans.length, frames: buf.length, slice: (from, to) => chans.map((c) => c.subarray(from, to)) };
      finish(await measureIntegrated(source, buf.sampleRate, measuring));
    } catch (err) {
      if (!alive()) return;
      console.error("LUFS analyze failed:", err);
      fileState = "error";
      show();
    } finally {
      if (actx) actx.close().catch(() => {});
    }
  }

  zone.addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const file = input.files && input.files[0];
    if (file) analyzeFile(file);
    input.value = "";
  });

  function onDragOver(e) {
    e.preventDefault();
    if (dropHover) return;
    dropHover = true;
    openDrawer();
    show();
  }
  // A drag leaves the window when its leaves have caught up with its enters:
  // moving onto a child fires the child's dragenter before the parent's
  // dragleave, and some web views never say where a dragleave goes.
  let dragDepth = 0;
  doc.addEventListener("dragenter", (e) => {
    dragDepth++;
    onDragOver(e);
  });
  doc.addEventListener("dragover", onDragOver);
  doc.addEventListener("dragleave", () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth > 0) return;
    dropHover = false;
    show();
  });
  doc.addEventListener("drop", (e) => {
    e.preventDefault();
    dragDepth = 0;
    dropHover = false;
    openDrawer();
    const file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (file) analyzeFile(file);
    else show();
  });

  return { show };
}
