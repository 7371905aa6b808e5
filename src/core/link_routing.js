// Keeps the window on the web application: window.open calls and link clicks
// that leave the page's origin go to klOpenExternal (the desktop's browser or
// mail program). Runs at document creation, before the page's own scripts.
(function () {
  'use strict';

  // True when u, resolved against the document, has another origin.
  // Opaque origins (about:blank, data:, javascript:, mailto:) are "null".
  function ext(u) {
    try {
      return new URL(u, location.href).origin !== location.origin;
    } catch (e) {
      return false;
    }
  }

  // Hands u to the native side; the outcome does not matter to the page.
  function openOutside(u) {
    var p = klOpenExternal(u);
    if (p && typeof p.catch === 'function') p.catch(function () {});
  }

  var open0 = window.open;

  window.open = function (u, t, f) {
    if (u && ext(u)) {
      openOutside(new URL(u, location.href).href);
      return null;
    }
    return open0.call(window, u, t, f);
  };

  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (!a) return;
    var u = a.href;
    if (/^https?:/.test(u) && ext(u)) {
      e.preventDefault();
      openOutside(u);
    }
  }, true);
})();
