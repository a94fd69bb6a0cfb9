// Where a VU reading lies on a dial: the scale's angles and the arc's centre and radius.
export const A0 = -50;
export const SWEEP = 100;
const SIN50 = Math.sin(50 * Math.PI / 180);

export function vuToFrac(vu) {
  return Math.min(1, Math.max(0, Math.pow(10, (vu - 3) / 20)));
}

export function vuToAngle(vu) {
  return A0 + vuToFrac(vu) * SWEEP;
}

export function geo(m) {
  return {
    cx: m.x + m.w / 2,
    cy: m.y + 0.9 * m.h,
    R: Math.max(8, Math.min(0.66 * m.h, (0.5 * m.w - 26) / SIN50)),
  };
}
