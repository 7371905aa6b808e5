// Keeps the window on the web application: window.open calls and link clicks
// that leave the page's origin go to klOpenExternal (the desktop's browser or
// mail program). Runs at document creation, before the page's own scripts.
(function () {
  'use strict';

  var Url = URL;
  var later = setTimeout.bind(window);
  var HTML = 'http://www.w3.org/1999/xhtml';
  var SVG = 'http://www.w3.org/2000/svg';
  var XLINK = 'http://www.w3.org/1999/xlink';

  // True when u, resolved against the document, has another origin.
  // Opaque origins (about:blank, data:, javascript:, mailto:) are "null".
  function ext(u) {
    try {
      return new Url(u, location.href).origin !== location.origin;
    } catch (e) {
      return false;
    }
  }

  // Hands u to the native side; the outcome does not matter to the page.
  function openOutside(u) {
    var p = klOpenExternal(u);
    if (p && typeof p.catch === 'function') p.catch(function () {});
  }

  // The address diverted by the click being dispatched: a page that cancels
  // the click and opens the same address itself (the usual share and sign-in
  // button) must not open it a second time. Cleared once the dispatch is over.
  var diverted = null;

  var open0 = window.open;

  window.open = function (u, t, f) {
    if (u && ext(u)) {
      var address = new Url(u, location.href).href;
      if (address !== diverted) openOutside(address);
      return null;
    }
    return open0.call(window, u, t, f);
  };

  // The address of the nearest link on the event's path, which also runs
  // through open shadow roots: an HTML a or area with href, or an SVG a with
  // href or xlink:href (resolved against the document).
  function linkAddress(e) {
    var path = typeof e.composedPath === 'function' ? e.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (!node || node.nodeType !== 1) continue;
      var tag = node.localName;
      if (node.namespaceURI === HTML && (tag === 'a' || tag === 'area') && node.hasAttribute('href')) {
        return node.href;
      }
      if (node.namespaceURI === SVG && tag === 'a') {
        var raw = node.hasAttribute('href') ? node.getAttribute('href') : node.getAttributeNS(XLINK, 'href');
        if (raw === null) continue;
        try {
          return new Url(raw, document.baseURI).href;
        } catch (error) {
          return null;
        }
      }
    }
    return null;
  }

  function onLinkActivation(e) {
    var u = linkAddress(e);
    if (u === null || !/^https?:/.test(u) || !ext(u)) return;
    e.preventDefault();
    if (u === diverted) return;  // the same gesture seen twice (click and auxclick)
    diverted = u;
    later(function () { diverted = null; }, 0);
    openOutside(u);
  }

  document.addEventListener('click', onLinkActivation, true);
  // The middle button opens a link in a new window; it leaves the same way.
  document.addEventListener('auxclick', function (e) {
    if (e.button === 1) onLinkActivation(e);
  }, true);
})();
