// The page's side of the bridge to the editor: events both ways, the
// parameters' slider states and the editor's native functions, through
// JUCE's library and the backend the web view installs as window.__JUCE__.
export function createBridge(Juce, win) {
  return {
    emit(eventId, payload) {
      win.__JUCE__.backend.emitEvent(eventId, payload);
    },
    listen(eventId, handler) {
      win.__JUCE__.backend.addEventListener(eventId, handler);
    },
    sliderState: (id) => Juce.getSliderState(id),
    nativeFunction: (name) => Juce.getNativeFunction(name),
  };
}
