// The two VU dials: their layers, needles and peak holds, and the parts they
// add to the canvas's scene.
import { roundRect } from "../canvas/draw.mjs";
import { rectUnion } from "../canvas/rects.mjs";
import { backingSize, hasRoom } from "../layout.mjs";
import { vuToAngle, geo } from "./geometry.mjs";
import { makeGrain, drawMeterStatic, drawGlass } from "./face.mjs";
import {
  readoutText, drawReadout, createReadoutBox, lampBox, needleBox, drawLamp, createNeedleShadow, drawNeedle,
} from "./moving.mjs";

const HOLD = 1.2;
const DECAY = 12;

// A peak is held for HOLD seconds, then falls at DECAY dB a second to the incoming peak.
function updateHold(s, incoming, dt) {
  if (incoming >= s.v) {
    s.v = incoming;
    s.t = HOLD;
  } else if (s.t > 0) {
    s.t -= dt;
  } else {
    s.v = Math.max(incoming, s.v - DECAY * dt);
  }
}

// surface: the meter canvas (layout.mjs); panel and display draw their share
// of the dials' layers; compositor and snapshots compose the canvas;
// settings.reference is the level in dBFS that reads 0 VU.
export function createDials(surface, { doc, panel, display, compositor, snapshots, settings }) {
  const { ctx } = surface;
  const grain = makeGrain(doc);
  const staticL = doc.createElement("canvas");
  const glassL = doc.createElement("canvas");
  const needleShadow = createNeedleShadow(doc);
  const readoutBox = createReadoutBox(ctx);
  let needAngL = -50, needAngR = -50;
  const holdL = { v: -100, t: 0 };
  const holdR = { v: -100, t: 0 };

  function levelToVu(level) {
    return 20 * Math.log10(Math.max(level, 1e-6) * Math.SQRT2) - settings.reference;
  }

  // The moving parts of a dial: the peak readout, the OVER lamp and the needle,
  // in that order, each clipped to the dial.
  function drawOnDial(m, draw) {
    ctx.save();
    roundRect(ctx, m.x, m.y, m.w, m.h, 9);
    ctx.clip();
    draw(ctx);
    ctx.restore();
  }

  function readoutPart(meter, hold) {
    return {
      bounds: () => readoutBox(meter(), readoutText(hold.v)),
      look: () => [readoutText(hold.v)],
      damage: (before, now) => [rectUnion(readoutBox(meter(), before[0]), readoutBox(meter(), now[0]))],
      draw() {
        ctx.setTransform(surface.dpr, 0, 0, surface.dpr, 0, 0);
        drawOnDial(meter(), (g) => drawReadout(g, meter(), hold.v));
      },
    };
  }

  function lampPart(meter, hold) {
    return {
      whole: true,
      bounds: () => lampBox(meter()),
      look: () => [hold.v >= 0],
      damage: () => [lampBox(meter())],
      draw() {
        const m = meter();
        compositor.drawWhole(lampBox(m), () => drawOnDial(m, (g) => drawLamp(g, surface.dpr, m.x + m.w - 19, m.y + 19, hold.v >= 0)));
      },
    };
  }

  function needlePart(meter, angle) {
    return {
      whole: true,
      bounds: () => needleBox(meter(), angle()),
      look: () => [angle()],
      damage: (before, now) => [rectUnion(needleBox(meter(), before[0]), needleBox(meter(), now[0]))],
      draw() {
        const m = meter();
        const { cx, cy, R } = geo(m);
        compositor.drawWhole(needleBox(m, angle()),
          () => drawOnDial(m, (g) => drawNeedle(g, surface.dpr, needleShadow, cx, cy, R, angle())));
      },
    };
  }

  return {
    // The view's parts: the panel with the printed faces, the moving parts,
    // the glass, then the display's segments.
    parts: [
      compositor.layerPart(staticL),
      readoutPart(() => surface.M1, holdL),
      lampPart(() => surface.M1, holdL),
      needlePart(() => surface.M1, () => needAngL),
      readoutPart(() => surface.M2, holdR),
      lampPart(() => surface.M2, holdR),
      needlePart(() => surface.M2, () => needAngR),
      compositor.layerPart(glassL),
      ...display.parts(),
    ],

    // Draws the layers anew for the surface's size.
    buildLayers() {
      const { W, H, dpr, M1, M2 } = surface;
      for (const layer of [staticL, glassL]) {
        layer.width = backingSize(surface, W);
        layer.height = backingSize(surface, H);
        snapshots.forget(layer);
      }
      if (!hasRoom(surface)) return;
      const s = staticL.getContext("2d");
      s.setTransform(dpr, 0, 0, dpr, 0, 0);
      panel.draw(s, W, H);
      drawMeterStatic(s, dpr, grain, M1, "L");
      drawMeterStatic(s, dpr, grain, M2, "R");
      display.drawStatic(s);

      const gl = glassL.getContext("2d");
      gl.setTransform(dpr, 0, 0, dpr, 0, 0);
      gl.clearRect(0, 0, W, H);
      drawGlass(gl, M1);
      drawGlass(gl, M2);
      display.drawGlass(gl);
      snapshots.retake(staticL);
      snapshots.retake(glassL);
    },

    // A peak is held from the payload that brings it: the next drawn frame may
    // come after another payload has replaced it.
    catchPeaks(latest) {
      updateHold(holdL, latest.pkL, 0);
      updateHold(holdR, latest.pkR, 0);
    },

    advance(dt, latest) {
      needAngL = vuToAngle(levelToVu(latest.vuL));
      needAngR = vuToAngle(levelToVu(latest.vuR));
      updateHold(holdL, latest.pkL, dt);
      updateHold(holdR, latest.pkR, dt);
    },

    // Whether both holds rest on the incoming peaks: nothing on the dials moves then.
    resting(latest) {
      return !(holdL.v > latest.pkL || holdR.v > latest.pkR);
    },

    resetHolds() {
      holdL.v = holdR.v = -100;
      holdL.t = holdR.t = 0;
    },
  };
}
