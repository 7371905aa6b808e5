// Keeps the window on the web application: window.open calls and link clicks
// that leave both the application's origin and the page's go to
// klOpenExternal (the desktop's browser or mail program). Runs at document
// creation, before the page's own scripts; the native side fills in the
// application's origin, which no page can change.
(function () {
  'use strict';

  var URLType = URL;
  var later = setTimeout.bind(window);
  var appOrigin = @APPORIGIN@;
  var htmlNamespace = 'http://www.w3.org/1999/xhtml';
  var svgNamespace = 'http://www.w3.org/2000/svg';
  var xlinkNamespace = 'http://www.w3.org/1999/xlink';
  var inFrame = window.top !== window;

  function originOf(address) {
    try {
      return new URLType(address, location.href).origin;
    } catch (error) {
      return null;
    }
  }

  // True when the address, resolved against the document, leaves: neither the
  // application's origin nor the page's. A link back to the application
  // stays from any page (a sign-in page it sent the user to, say); a page of
  // another origin keeps its own links, so sign-in flows work. Opaque origins
  // (about:blank, data:, javascript:, mailto:) are "null".
  function addressLeaves(address) {
    var origin = originOf(address);
    return origin !== null && origin !== appOrigin && origin !== location.origin;
  }

  // Hands the address to the native side; the outcome does not matter to the page.
  function openOutside(address) {
    var outcome = klOpenExternal(address);
    if (outcome && typeof outcome.catch === 'function') outcome.catch(function () {});
  }

  // The address diverted by the click being dispatched: a page that cancels
  // the click and opens the same address itself (the usual share and sign-in
  // button) must not open it a second time. Cleared once the dispatch is over.
  var divertedAddress = null;

  // The browser's own window.open, for every address that stays.
  var originalOpen = window.open;

  window.open = function (url, target, features) {
    if (url && addressLeaves(url)) {
      var address = new URLType(url, location.href).href;
      if (address !== divertedAddress) openOutside(address);
      return null;
    }
    return originalOpen.call(window, url, target, features);
  };

  // The nearest link on the event's path, which also runs through open
  // shadow roots: an HTML a or area with href, or an SVG a with href or
  // xlink:href.
  function linkOf(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (!node || node.nodeType !== 1) continue;
      var tagName = node.localName;
      if (node.namespaceURI === htmlNamespace && (tagName === 'a' || tagName === 'area') && node.hasAttribute('href')) {
        return node;
      }
      if (node.namespaceURI === svgNamespace && tagName === 'a' && addressOf(node) !== null) return node;
    }
    return null;
  }

  // The link's absolute address as it is now (resolved against the document).
  function addressOf(link) {
    if (link.namespaceURI === htmlNamespace) return link.href;
    var writtenAddress =
      link.hasAttribute('href') ? link.getAttribute('href') : link.getAttributeNS(xlinkNamespace, 'href');
    try {
      return writtenAddress === null ? null : new URLType(writtenAddress, document.baseURI).href;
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
    var targetElement = link.hasAttribute('target') ? link : document.querySelector('base[target]');
    var target = targetElement && String(targetElement.getAttribute('target')).toLowerCase();
    return target === '_top' || (target === '_parent' && window.parent === window.top);
  }

  function linkLeaves(link, address) {
    if (address === null || !/^https?:/.test(address)) return false;
    return navigatesTop(link) ? originOf(address) !== appOrigin : addressLeaves(address);
  }

  function divert(event, address) {
    event.preventDefault();
    // The same gesture seen twice (click and auxclick).
    if (address === divertedAddress) return;
    divertedAddress = address;
    later(function () { divertedAddress = null; }, 0);
    openOutside(address);
  }

  // The page's own click handlers run after this one and may change the
  // link's address (a tracking link that swaps in its real target): once
  // they are all done, last on the window, the link is judged again, unless
  // the page cancelled the click itself.
  // (A page that stops the click on its way up leaves it unjudged; the
  // listener goes once the dispatch is over.)
  function checkAgainLater(event, link) {
    var lastLook = function (seen) {
      if (seen !== event || event.defaultPrevented) return;
      var address = addressOf(link);
      if (linkLeaves(link, address)) divert(event, address);
    };
    window.addEventListener(event.type, lastLook);
    later(function () { window.removeEventListener(event.type, lastLook); }, 0);
  }

  function onLinkActivation(event) {
    var link = linkOf(event);
    if (link === null) return;
    var address = addressOf(link);
    if (linkLeaves(link, address)) {
      divert(event, address);
    } else {
      checkAgainLater(event, link);
    }
  }

  document.addEventListener('click', onLinkActivation, true);
  // The middle button opens a link in a new window; it leaves the same way.
  document.addEventListener('auxclick', function (event) {
    if (event.button === 1) onLinkActivation(event);
  }, true);
})();
