// A layer that stays as drawn is copied from a picture taken of it once it is
// ready: a web view copies the whole of a canvas each time one is drawn from,
// as a canvas may still change, and a frame copies pieces of several layers.
// The picture holds the same pixels, so a frame looks the same with or without it.
export function createSnapshots() {
  const shots = new WeakMap();
  return {
    // Called whenever a layer has been drawn anew; a picture taken before is stale.
    retake(layer) {
      const shot = { bitmap: null };
      shots.set(layer, shot);
      if (typeof createImageBitmap !== "function") return;
      createImageBitmap(layer).then((bitmap) => {
        if (shots.get(layer) === shot) shot.bitmap = bitmap;
        else bitmap.close();
      }, () => {});
    },
    forget(layer) {
      shots.delete(layer);
    },
    // What to copy the layer from: its picture once taken, else the layer itself.
    source(layer) {
      return shots.get(layer)?.bitmap ?? layer;
    },
  };
}
