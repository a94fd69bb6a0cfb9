// Runs in the page before its scripts: stands in for the plug-in's side of
// JUCE's web bridge and records what the page draws and sends.
export function installDouble(opts) {
  // ---- the plug-in side: relays, native function, events
  const PARAMS = {
    reference: {
      properties: { start: -24, end: -6, skew: 1, name: "Reference", label: "", numSteps: 181, interval: Math.fround(0.1), parameterIndex: 0 },
      value: opts.reference,
    },
    target: {
      properties: { start: 0, end: 3, skew: 1, name: "Target", label: "", numSteps: 4, interval: 1, parameterIndex: 1 },
      value: opts.target,
    },
  };
  const sent = [];
  const double = {
    sent,
    focusCalls: 0,
    replyToFocus: opts.replyToFocus,
    // What the editor's timer sends: the payload text, as a JSON string.
    meter(payload) {
      const text = typeof payload === "string" ? payload : JSON.stringify(payload);
      deliver("meter", text);
    },
    // Delivers any already-serialised event, as the web view's bridge would.
    raw(eventId, json) {
      window.__JUCE__.backend.emitByBackend(eventId, json);
    },
    // A parameter change from the host (automation, state restore).
    hostSet(name, plainValue) {
      PARAMS[name].value = plainValue;
      deliver("__juce__slider" + name, { eventType: "valueChanged", value: plainValue });
    },
    param(name) {
      return PARAMS[name].value;
    },
    events(eventId) {
      return sent.filter((m) => m.eventId === eventId).map((m) => m.payload);
    },
  };
  window.__double = double;

  function deliver(eventId, payload) {
    window.__JUCE__.backend.emitByBackend(eventId, JSON.stringify(payload));
  }

  // The parameter keeps a 32-bit normalised value snapped to its interval,
  // and the attachment answers every change with the parameter's plain value.
  function snapPlain(name, v) {
    const { start, end, interval } = PARAMS[name].properties;
    const snapped = start + interval * Math.floor((v - start) / interval + 0.5);
    return Math.fround(Math.min(end, Math.max(start, snapped)));
  }

  function handleSlider(name, payload) {
    const p = PARAMS[name];
    if (!p) return;
    if (payload.eventType === "requestInitialUpdate") {
      if (opts.withholdRelays) return;
      setTimeout(() => {
        deliver("__juce__slider" + name, { eventType: "propertiesChanged", ...p.properties });
        deliver("__juce__slider" + name, { eventType: "valueChanged", value: p.value });
      }, 0);
    } else if (payload.eventType === "valueChanged") {
      const plain = snapPlain(name, payload.value);
      if (plain !== p.value) {
        p.value = plain;
        setTimeout(() => deliver("__juce__slider" + name, { eventType: "valueChanged", value: plain }), 0);
      }
    }
  }

  window.__JUCE__ = {
    initialisationData: {
      __juce__platform: ["linux"],
      __juce__functions: ["returnFocusToHost"],
      __juce__registeredGlobalEventIds: [],
      __juce__sliders: ["reference", "target"],
      __juce__toggles: [],
      __juce__comboBoxes: [],
    },
    postMessage(text) {
      const msg = JSON.parse(text);
      sent.push(msg);
      if (msg.eventId.startsWith("__juce__slider")) handleSlider(msg.eventId.slice("__juce__slider".length), msg.payload);
      if (msg.eventId === "__juce__invoke" && msg.payload.name === "returnFocusToHost") {
        double.focusCalls++;
        if (double.replyToFocus !== "never") {
          setTimeout(() => deliver("__juce__complete", { promiseId: msg.payload.resultId, result: double.replyToFocus }), 0);
        }
      }
    },
  };

  // ---- recording the drawing
  const rec = { texts: [], canvases: [], frames: 0 };
  window.__rec = rec;
  const proto = CanvasRenderingContext2D.prototype;
  const fillText = proto.fillText;
  proto.fillText = function (txt, x, y, ...rest) {
    const m = this.getTransform();
    rec.texts.push({
      layer: this.canvas.id === "vu" ? "main" : "offscreen",
      text: String(txt),
      x: (m.a * x + m.c * y + m.e) / window.devicePixelRatio,
      y: (m.b * x + m.d * y + m.f) / window.devicePixelRatio,
      scale: m.a,
      font: this.font,
      fill: String(this.fillStyle),
      align: this.textAlign,
      baseline: this.textBaseline,
    });
    if (rec.texts.length > 4000) rec.texts.splice(0, 2000);
    return fillText.call(this, txt, x, y, ...rest);
  };
  const createElement = Document.prototype.createElement;
  Document.prototype.createElement = function (tag, ...rest) {
    const el = createElement.call(this, tag, ...rest);
    if (String(tag).toLowerCase() === "canvas") rec.canvases.push(el);
    return el;
  };

  // ---- a controlled clock for the frame loop
  if (opts.manualFrames) {
    const pending = [];
    window.requestAnimationFrame = (cb) => {
      pending.push(cb);
      return pending.length;
    };
    window.__frames = {
      pending: () => pending.length,
      step(t) {
        const due = pending.splice(0);
        for (const cb of due) cb(t);
        rec.frames += due.length;
        return due.length;
      },
    };
  }

  if (opts.hidden) {
    Object.defineProperty(Document.prototype, "hidden", { configurable: true, get: () => true });
    Object.defineProperty(Document.prototype, "visibilityState", { configurable: true, get: () => "hidden" });
  }
  if (opts.noFontSet) {
    Object.defineProperty(Document.prototype, "fonts", { configurable: true, get: () => undefined });
  }

  // Reads one pixel of the meter canvas at a point given in CSS pixels.
  window.__pixel = (x, y) => {
    const c = document.getElementById("vu");
    const r = window.devicePixelRatio;
    const d = c.getContext("2d").getImageData(Math.floor(x * r), Math.floor(y * r), 1, 1).data;
    return [d[0], d[1], d[2], d[3]];
  };
}
