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

  // The address last handed over in this turn of the page's loop: a click
  // on a link whose handler opens the link's address itself (the usual
  // share and sign-in button) opens it once, and so does one gesture seen
  // twice (click and auxclick). Cleared once the turn is over.
  var openedAddress = null;

  function openOnce(address) {
    if (address === openedAddress) return;
    if (openedAddress === null) later(function () { openedAddress = null; }, 0);
    openedAddress = address;
    openOutside(address);
  }

  // The browser's own window.open, for every address that stays.
  var originalOpen = window.open;

  window.open = function (url, target, features) {
    if (url && addressLeaves(url)) {
      openOnce(new URLType(url, location.href).href);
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

  // The click being dispatched and its link (null: none that this script
  // sees), until its last look or the end of the dispatch.
  var watched = null;

  // The page's own click handlers run after this listener and have the
  // first say, as in a browser: one may cancel the click (to say "you are
  // leaving the application", or to count the click and open the address
  // itself), in whichever way a page cancels, or change the link's address
  // (a tracking link that swaps in its real target). So the link is judged
  // once they are all done, by the window's last listener, still inside the
  // dispatch: the page's handlers keep the user's activation, and the
  // window's own navigation can still be cancelled. A click the page
  // cancelled is left alone.
  function onLinkActivation(event) {
    var click = { event: event, link: linkOf(event) };
    watched = click;
    later(function () { if (watched === click) watched = null; }, 0);
    if (click.link === null) return;
    var lastLook = function (seen) {
      if (seen !== event) return;
      window.removeEventListener(event.type, lastLook);
      watched = null;
      if (event.defaultPrevented) return;
      var address = addressOf(click.link);
      if (!linkLeaves(click.link, address)) return;
      event.preventDefault();
      openOnce(address);
    };
    window.addEventListener(event.type, lastLook);
    later(function () { window.removeEventListener(event.type, lastLook); }, 0);
  }

  // What no listener can judge: a click the page stops on its way up keeps
  // the last look from running, and a link inside a closed shadow root is
  // out of every listener's sight; unless the page cancelled the click, the
  // browser follows the link. Where the browser tells the page of a
  // navigation before it starts (the Navigation API, as in WebView2), the
  // navigation the user's click starts is judged there, if a link's (a
  // form's submitter is not); elsewhere the window's own rule takes such a
  // link (WebKitGTK).
  var navigationApi = window.navigation;
  var FormType = HTMLFormElement;

  function followsLink(event, click) {
    if (click.link !== null) return true;
    var source = event.sourceElement;
    return !!source && !(source instanceof FormType) && !('form' in source);
  }

  if (navigationApi && typeof navigationApi.addEventListener === 'function') {
    navigationApi.addEventListener('navigate', function (event) {
      var click = watched;
      if (click === null || !event.cancelable || !event.userInitiated || event.hashChange || event.formData ||
          !followsLink(event, click)) {
        return;
      }
      watched = null;
      var address = event.destination.url;
      if (!(click.link === null ? addressLeaves(address) : linkLeaves(click.link, address))) return;
      event.preventDefault();
      openOnce(address);
    });
  }

  // On the window, on the way down: the first listener of all, before any of the page's.
  window.addEventListener('click', onLinkActivation, true);
  // The middle button opens a link in a new window; it leaves the same way.
  window.addEventListener('auxclick', function (event) {
    if (event.button === 1) onLinkActivation(event);
  }, true);
})();
