// Everything on the meter canvas, bottom to top. A part draws only inside its
// bounds; one that moves also tells what it shows (`look`, a flat array) and,
// when that changes, which rectangles may hold different pixels (`damage`).
// A frame recomposes only those rectangles, every part that reaches them from
// the bottom up inside a clip on whole device pixels, so that each pixel comes
// out exactly as a redraw of the whole canvas would leave it. A part marked
// `whole` is only ever drawn complete, under a clip of its own bounds, and a
// damaged rectangle that touches it grows over all of it: the edges of a
// turned shape come out a little differently under clips of different sizes. A new view
// joins by adding its part to the scene.
import { rectUnion, meets, contains } from "./rects.mjs";

// surface: the meter canvas, its context, its size W x H and dpr.
export function createCompositor(surface, snapshots) {
  const { canvas, ctx } = surface;
  // The parts of the view shown now.
  let scene = [];
  const shownLooks = new Map();
  // Set when the canvas was cleared or its layers rebuilt: the next frame draws everything.
  let wholeDamaged = true;

  // The whole device pixels that cover a rectangle given in CSS pixels, within the canvas.
  function pixelRect(r) {
    const { dpr } = surface;
    const x0 = Math.max(0, Math.floor(r.x * dpr)), y0 = Math.max(0, Math.floor(r.y * dpr));
    const x1 = Math.min(canvas.width, Math.ceil((r.x + r.w) * dpr));
    const y1 = Math.min(canvas.height, Math.ceil((r.y + r.h) * dpr));
    return { x: x0, y: y0, w: Math.max(0, x1 - x0), h: Math.max(0, y1 - y0) };
  }

  // `layer` is a canvas, or a function that gives one (for layers made later).
  function layerPart(layer) {
    return {
      bounds: () => ({ x: 0, y: 0, w: surface.W, h: surface.H }),
      draw(px) {
        const source = typeof layer === "function" ? layer() : layer;
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(snapshots.source(source), px.x, px.y, px.w, px.h, px.x, px.y, px.w, px.h);
      },
    };
  }

  // Draws a part complete under a clip of its own bounds, as `whole` parts are.
  function drawWhole(bounds, draw) {
    const px = pixelRect(bounds);
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(px.x, px.y, px.w, px.h);
    ctx.clip();
    ctx.setTransform(surface.dpr, 0, 0, surface.dpr, 0, 0);
    draw();
    ctx.restore();
  }

  function sameLook(a, b) {
    return a !== undefined && a.every((v, k) => v === b[k]);
  }

  function damagedRects() {
    const rects = [];
    for (const part of scene) {
      if (!part.look) continue;
      const now = part.look();
      const before = shownLooks.get(part);
      if (!wholeDamaged && sameLook(before, now)) continue;
      shownLooks.set(part, now);
      const damage = part.damage(before ?? now, now);
      if (!wholeDamaged) rects.push(...damage);
    }
    if (wholeDamaged) {
      wholeDamaged = false;
      return [{ x: 0, y: 0, w: surface.W, h: surface.H }];
    }
    return rects;
  }

  // Damaged rectangles in device pixels: each grown over every whole part it
  // touches, and overlapping ones joined, until none overlap.
  function devicePixels(rects) {
    const wholes = scene.filter((part) => part.whole).map((part) => pixelRect(part.bounds()));
    const out = [];
    const todo = rects.map((r) => pixelRect(r)).filter((px) => px.w > 0 && px.h > 0);
    while (todo.length) {
      let px = todo.pop();
      const grown = wholes.find((b) => meets(b, px) && !contains(px, b));
      if (grown) {
        todo.push(rectUnion(px, grown));
        continue;
      }
      const overlap = out.findIndex((o) => meets(o, px));
      if (overlap >= 0) {
        px = rectUnion(out[overlap], px);
        out.splice(overlap, 1);
        todo.push(px);
        continue;
      }
      out.push(px);
    }
    return out;
  }

  function compose(px) {
    const { dpr } = surface;
    const region = { x: px.x / dpr, y: px.y / dpr, w: px.w / dpr, h: px.h / dpr };
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(px.x, px.y, px.w, px.h);
    ctx.clip();
    for (const part of scene) {
      if (meets(region, part.bounds())) part.draw(px);
    }
    ctx.restore();
  }

  return {
    pixelRect,
    layerPart,
    drawWhole,
    // Shows another view's parts, drawn whole at the next frame.
    show(parts) {
      scene = parts;
      wholeDamaged = true;
    },
    damageAll() {
      wholeDamaged = true;
    },
    // Recomposes what changed since the last call.
    redraw() {
      for (const px of devicePixels(damagedRects())) compose(px);
    },
  };
}
