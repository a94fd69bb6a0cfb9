// The frame loop: it runs while anything on the canvas moves and rests
// otherwise, until wake() is called.

// win: the window; frame(dt) draws one frame, dt seconds after the one
// before, and returns whether another must follow without a wake;
// onFirstShownFrame() is called after the first frame drawn while the page is
// shown, the one sign that the view shows it at all.
export function createFrameLoop(win, frame, onFirstShownFrame = () => {}) {
  const doc = win.document;
  // Time of the previous frame; none after the loop has rested.
  let lastT;
  let started = false;
  let pendingFrame = null;
  let shownFrameReported = false;

  function run(t) {
    // A backwards step (the two clocks of animation frames and timers can
    // disagree by a fraction of a frame) must never raise a falling hold.
    const dt = lastT === undefined ? 0.016 : Math.min(0.1, Math.max(0, (t - lastT) / 1000));
    lastT = t;
    if (frame(dt)) schedule();
    else lastT = undefined;
  }

  // One frame request at a time: animation frames while the page is shown, a
  // 33 ms timer while it is hidden, where animation frames never come.
  function schedule() {
    if (pendingFrame !== null) return;
    const request = {};
    const due = (t) => {
      if (pendingFrame !== request) return;
      pendingFrame = null;
      run(t);
    };
    if (doc.hidden) {
      const id = setTimeout(() => due(performance.now()), 33);
      request.cancel = () => clearTimeout(id);
    } else {
      const id = win.requestAnimationFrame((t) => {
        due(t);
        if (!shownFrameReported) {
          shownFrameReported = true;
          onFirstShownFrame();
        }
      });
      request.cancel = () => win.cancelAnimationFrame(id);
    }
    pendingFrame = request;
  }

  // A request made for the other state would never fire (a hidden page gets no
  // animation frames) or would keep a timer running beside the animation frames.
  doc.addEventListener("visibilitychange", () => {
    if (pendingFrame === null) return;
    pendingFrame.cancel();
    pendingFrame = null;
    schedule();
  });

  return {
    start() {
      started = true;
      schedule();
    },
    wake() {
      if (started) schedule();
    },
  };
}
