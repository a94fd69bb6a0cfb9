// Runs in the page before its scripts: stands in for the plug-in's side of
// JUCE's web bridge and records what the page draws and sends.
export function installDouble(opts) {
  // ---- the plug-in side: relays, native function, events
  // The properties JUCE's relays send for the plug-in's parameters.
  const { reference, target, toPage, functions, historyDecimals } = opts.contract;
  const PARAMS = {
    [reference.id]: {
      properties: {
        start: reference.min, end: reference.max, skew: 1, name: reference.name, label: "",
        numSteps: Math.round((reference.max - reference.min) / reference.step) + 1, interval: Math.fround(reference.step), parameterIndex: 0,
      },
      value: opts.reference,
    },
    [target.id]: {
      properties: {
        start: 0, end: target.choices.length - 1, skew: 1, name: target.name, label: "", numSteps: target.choices.length, interval: 1,
        parameterIndex: 1,
      },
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
      deliver(toPage.meter, text);
    },
    // A "history" event as the editor sends it: points [t, m, st, i, tp, ...]
    // written with the editor's decimals, in pieces of at most 2048 points.
    history(take, points) {
      const fields = historyDecimals.length;
      const PIECE = 2048 * fields;
      for (let at = 0; at === 0 || at < points.length; at += PIECE) {
        const piece = points.slice(at, at + PIECE).map((v, k) => v.toFixed(historyDecimals[k % fields]));
        deliver(toPage.history, `{"take":${take},"points":[${piece.join(",")}]}`);
      }
    },
    // The view saved in the plug-in's state, as the editor sends it after the page starts.
    view(name) {
      deliver(toPage.view, JSON.stringify(name));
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
      __juce__functions: Object.values(functions),
      __juce__registeredGlobalEventIds: [],
      __juce__sliders: Object.keys(PARAMS),
      __juce__toggles: [],
      __juce__comboBoxes: [],
    },
    postMessage(text) {
      const msg = JSON.parse(text);
      sent.push(msg);
      if (msg.eventId.startsWith("__juce__slider")) handleSlider(msg.eventId.slice("__juce__slider".length), msg.payload);
      if (msg.eventId === "__juce__invoke" && msg.payload.name === functions.returnFocusToHost) {
        double.focusCalls++;
        if (double.replyToFocus !== "never") {
          setTimeout(() => deliver("__juce__complete", { promiseId: msg.payload.resultId, result: double.replyToFocus }), 0);
        }
      }
    },
  };

  // ---- recording the drawing
  // `texts` lists every text drawn; `shown` models the texts the meter canvas
  // shows now, by position: a copy of an opaque layer over a rectangle erases
  // the texts that stood there, and a text drawn later stands until then.
  // `mainDraws` counts every drawing call on the meter canvas.
  const rec = { texts: [], shown: [], canvases: [], frames: 0, mainDraws: 0 };
  window.__rec = rec;
  const proto = CanvasRenderingContext2D.prototype;
  const fillText = proto.fillText;
  proto.fillText = function (txt, x, y, ...rest) {
    const m = this.getTransform();
    const entry = {
      layer: this.canvas.id === "vu" ? "main" : "offscreen",
      text: String(txt),
      x: (m.a * x + m.c * y + m.e) / window.devicePixelRatio,
      y: (m.b * x + m.d * y + m.f) / window.devicePixelRatio,
      scale: m.a,
      font: this.font,
      fill: String(this.fillStyle),
      align: this.textAlign,
      baseline: this.textBaseline,
    };
    rec.texts.push(entry);
    if (rec.texts.length > 4000) rec.texts.splice(0, 2000);
    if (entry.layer === "main") {
      rec.mainDraws++;
      rec.shown = rec.shown.filter((e) => Math.abs(e.x - entry.x) > 0.01 || Math.abs(e.y - entry.y) > 0.01);
      rec.shown.push(entry);
    }
    return fillText.call(this, txt, x, y, ...rest);
  };
  // A benchmark measures the page, not this recording: reading a layer's
  // pixel at every copy forces the layer's drawing out at once.
  if (!opts.measuring) recordCopies(proto, rec);
  const createElement = Document.prototype.createElement;
  Document.prototype.createElement = function (tag, ...rest) {
    const el = createElement.call(this, tag, ...rest);
    if (String(tag).toLowerCase() === "canvas") rec.canvases.push(el);
    return el;
  };

  // ---- a controlled clock for the frame loop
  if (opts.manualFrames) {
    const pending = [];
    let lastId = 0;
    window.requestAnimationFrame = (cb) => {
      pending.push({ id: ++lastId, cb });
      return lastId;
    };
    window.cancelAnimationFrame = (id) => {
      const at = pending.findIndex((p) => p.id === id);
      if (at >= 0) pending.splice(at, 1);
    };
    window.__frames = {
      pending: () => pending.length,
      step(t) {
        const due = pending.splice(0);
        for (const p of due) p.cb(t);
        rec.frames += due.length;
        return due.length;
      },
    };
  }

  // The page's visibility, as the web view reports it when the window is
  // minimised or covered, and back.
  window.__setHidden = (hidden) => {
    Object.defineProperty(Document.prototype, "hidden", { configurable: true, get: () => hidden });
    Object.defineProperty(Document.prototype, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  };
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

  // Counts the meter canvas's drawing calls and lets a copy of an opaque layer
  // erase the texts it covers.
  function recordCopies(proto, rec) {
    const drawImage = proto.drawImage;
    // A layer is copied from the canvas itself or from a picture taken of it.
    const probe = document.createElement("canvas");
    probe.width = probe.height = 1;
    const alphaAt = (source, x, y) => {
      if (source.getContext) return source.getContext("2d").getImageData(x, y, 1, 1).data[3];
      if (!(source instanceof ImageBitmap)) return 0;
      const g = probe.getContext("2d", { willReadFrequently: true });
      g.clearRect(0, 0, 1, 1);
      drawImage.call(g, source, x, y, 1, 1, 0, 0, 1, 1);
      return g.getImageData(0, 0, 1, 1).data[3];
    };
    proto.drawImage = function (source, ...args) {
      if (this.canvas.id === "vu") {
        rec.mainDraws++;
        const m = this.getTransform();
        const [dx, dy, dw, dh] = args.length === 8 ? args.slice(4) : [args[0], args[1], source.width, source.height];
        const corner = alphaAt(source, Math.floor(args.length === 8 ? args[0] : 0), Math.floor(args.length === 8 ? args[1] : 0));
        if (corner === 255) {
          const r = window.devicePixelRatio;
          const x0 = (m.a * dx + m.e) / r, y0 = (m.d * dy + m.f) / r;
          const x1 = x0 + m.a * dw / r, y1 = y0 + m.d * dh / r;
          rec.shown = rec.shown.filter((e) => e.x < x0 || e.x >= x1 || e.y < y0 || e.y >= y1);
        }
      }
      return drawImage.call(this, source, ...args);
    };
    for (const name of ["fill", "stroke", "fillRect", "strokeText", "putImageData"]) {
      const original = proto[name];
      proto[name] = function (...args) {
        if (this.canvas.id === "vu") rec.mainDraws++;
        return original.apply(this, args);
      };
    }
  }
}
