// Keeps the window on the web application: window.open calls and link clicks
// that leave both the application's origin and the page's go to
// klOpenExternal (the desktop's browser or mail program). Runs at document
// creation, before the page's own scripts; the native side fills in the
// application's origin, which no page can change.
(function () {
  'use strict';

  var Url = URL;
  var later = setTimeout.bind(window);
  var appOrigin = @APPORIGIN@;
  var HTML = 'http://www.w3.org/1999/xhtml';
  var SVG = 'http://www.w3.org/2000/svg';
  var XLINK = 'http://www.w3.org/1999/xlink';
  var inFrame = window.top !== window;

  function originOf(u) {
    try {
      return new Url(u, location.href).origin;
    } catch (e) {
      return null;
    }
  }

  // True when u, resolved against the document, leaves: neither the
  // application's origin nor the page's. A link back to the application
  // stays from any page (a sign-in page it sent the user to, say); a page of
  // another origin keeps its own links, so sign-in flows work. Opaque origins
  // (about:blank, data:, javascript:, mailto:) are "null".
  function ext(u) {
    var origin = originOf(u);
    return origin !== null && origin !== appOrigin && origin !== location.origin;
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

  // The nearest link on the event's path, which also runs through open
  // shadow roots: an HTML a or area with href, or an SVG a with href or
  // xlink:href.
  function linkOf(e) {
    var path = typeof e.composedPath === 'function' ? e.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (!node || node.nodeType !== 1) continue;
      var tag = node.localName;
      if (node.namespaceURI === HTML && (tag === 'a' || tag === 'area') && node.hasAttribute('href')) return node;
      if (node.namespaceURI === SVG && tag === 'a' && addressOf(node) !== null) return node;
    }
    return null;
  }

  // The link's absolute address as it is now (resolved against the document).
  function addressOf(link) {
    if (link.namespaceURI === HTML) return link.href;
    var raw = link.hasAttribute('href') ? link.getAttribute('href') : link.getAttributeNS(XLINK, 'href');
    try {
      return raw === null ? null : new Url(raw, document.baseURI).href;
    } catch (error) {
      return null;
    }
  }

  // In a frame, a link that takes the whole window somewhere (target _top,
  // or _parent from a frame of the top-level document) leaves unless it goes
  // to the application, whatever the frame's own origin. A link without a
  // target of its own has the document's default, the first <base target>.
  function navigatesTop(link) {
    if (!inFrame) return false;
    var named = link.hasAttribute('target') ? link : document.querySelector('base[target]');
    var target = named && String(named.getAttribute('target')).toLowerCase();
    return target === '_top' || (target === '_parent' && window.parent === window.top);
  }

  function leaves(link, u) {
    if (u === null || !/^https?:/.test(u)) return false;
    return navigatesTop(link) ? originOf(u) !== appOrigin : ext(u);
  }

  function divert(e, u) {
    e.preventDefault();
    // The same gesture seen twice (click and auxclick).
    if (u === diverted) return;
    diverted = u;
    later(function () { diverted = null; }, 0);
    openOutside(u);
  }

  // The page's own click handlers run after this one and may change the
  // link's address (a tracking link that swaps in its real target): once
  // they are all done, last on the window, the link is judged again, unless
  // the page cancelled the click itself.
  // (A page that stops the click on its way up leaves it unjudged; the
  // listener goes once the dispatch is over.)
  function checkAgainLater(e, link) {
    var lastLook = function (seen) {
      if (seen !== e || e.defaultPrevented) return;
      var u = addressOf(link);
      if (leaves(link, u)) divert(e, u);
    };
    window.addEventListener(e.type, lastLook);
    later(function () { window.removeEventListener(e.type, lastLook); }, 0);
  }

  function onLinkActivation(e) {
    var link = linkOf(e);
    if (link === null) return;
    var u = addressOf(link);
    if (leaves(link, u)) {
      divert(e, u);
    } else {
      checkAgainLater(e, link);
    }
  }

  document.addEventListener('click', onLinkActivation, true);
  // The middle button opens a link in a new window; it leaves the same way.
  document.addEventListener('auxclick', function (e) {
    if (e.button === 1) onLinkActivation(e);
  }, true);
})();
