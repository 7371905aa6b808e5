// The browser keys a page gets in a browser, and so in WebView2: back and
// forward, reload, zoom, print, find in the page. Only these; the developer
// tools' keys are not among them. The shells name the key; this says what it does.
#pragma once

namespace korvalinde {

enum class BrowserKey { left, right, f3, f5, f, r, p, plus, minus, zero, other };

struct KeyModifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
};

enum class BrowserAction {
  none,
  back,
  forward,
  reload,
  reloadWithoutCache,
  zoomIn,
  zoomOut,
  zoomReset,
  print,
  find,          // the find bar, its field ready for typing
  findNext,      // the next match of what the find bar holds
  findPrevious,  // the one before
};

// What a key the page left alone does. Shift may come with plus, minus and
// zero, which need it on some keyboards.
BrowserAction browserKeyAction(BrowserKey key, KeyModifiers modifiers);

// The browsers' zoom steps, from a quarter to five times: the next one
// above (direction > 0) or below the current zoom; the same at either end.
double nextZoomLevel(double current, int direction);

}  // namespace korvalinde
