// Calls from page scripts to bound native functions; added at document
// creation once per bound function, its placeholders filled in natively. The
// first copy in a document sets up window.__korvalindeBridge, every copy
// defines its function.
//
// The top-level document sends its calls to the native side over the shell's
// channel, and gets the answers back over it. A frame relays its calls
// through the top-level document, the one document every engine lets message
// the native side. Each call says what the native side's trust rule needs to
// know beside the sender the engine reports: whether it comes from a frame,
// and the user activation it was made in (a number that grows with each of
// the user's key presses and clicks in the calling document, null when none
// is in effect).
(function () {
  'use strict';
  var name = @NAME@;
  var bridge = window.__korvalindeBridge;
  if (!bridge) {
    // Everything used later is taken now, before the page's scripts run: a page
    // may replace any function it can reach and read what passes through it.
    var token = @TOKEN@, relaySecret = @RELAY@, maxBytes = @MAXBYTES@;
    var relayPrefix = 'korvalinde-relay ' + relaySecret + ' ', answerPrefix = 'korvalinde-answer ';
    var call = Function.prototype.call;
    var stringify = JSON.stringify, parse = JSON.parse, isArray = Array.isArray, ErrorType = Error, PromiseType = Promise;
    var toArray = call.bind(Array.prototype.slice);
    var startsWith = call.bind(String.prototype.startsWith), tail = call.bind(String.prototype.slice);
    var encode = call.bind(TextEncoder.prototype.encode, new TextEncoder());
    var byteLength = call.bind(Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), 'length').get);
    var dataOf = call.bind(Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get);
    var sourceOf = call.bind(Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'source').get);
    var stopHere = call.bind(Event.prototype.stopImmediatePropagation);
    var pending = new Map();
    var pendingGet = call.bind(Map.prototype.get, pending), pendingSet = call.bind(Map.prototype.set, pending);
    var pendingDelete = call.bind(Map.prototype.delete, pending);
    var ownPost = call.bind(window.postMessage);
    var random = crypto.getRandomValues(new Uint32Array(5));
    var documentId = '';
    for (var i = 0; i < 4; i++) documentId += random[i].toString(16).padStart(8, '0');
    // Ids start anywhere, so an answer meant for the document before this one
    // (the page moved on while it was on its way) finds no call of this one.
    var nextId = random[4] * 1024 + 1;

    // The user's activation: navigator.userActivation where the engine has it,
    // and a key press or click of the user's own in this document within the
    // last seconds. The second is needed because WebKit counts every script
    // the native side runs in the page (each answer of the bridge) as a user
    // gesture; alone, navigator.userActivation would let a page call, be
    // answered, and so call again. Each such event starts a new activation.
    var userActivation = navigator.userActivation;
    var activeGetter = userActivation && Object.getOwnPropertyDescriptor(Object.getPrototypeOf(userActivation), 'isActive');
    var isActive = activeGetter ? call.bind(activeGetter.get, userActivation) : function () { return true; };
    var now = performance.now.bind(performance), activationMs = @ACTIVATIONMS@;
    var activations = 0, lastInput = 0;
    var countActivation = function (e) {
      if (!e.isTrusted) return;
      activations++;
      lastInput = now();
    };
    ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchend'].forEach(function (type) {
      window.addEventListener(type, countActivation, true);
    });
    var currentActivation = function () {
      return activations > 0 && now() - lastInput < activationMs && isActive() ? activations : null;
    };

    // Built by hand, here and for a frame's relay: JSON.stringify of an
    // object would consult toJSON methods the page can define, with the token
    // in reach and every member open to rewriting. Of primitives it consults none.
    var callText = function (id, fn, argsText, frame, activation, doc, origin) {
      return '{"id":' + id + ',"name":' + stringify(fn) + ',"args":' + stringify(argsText) + ',"frame":' +
        (frame ? 'true' : 'false') + ',"activation":' + (activation === null ? 'null' : stringify(activation)) +
        ',"document":' + stringify(doc) + ',"origin":' + stringify(origin) + '}';
    };
    // The document's origin, as its location says: a page cannot redefine
    // what location holds, nor location itself.
    var ownLocation = location;
    var ownOrigin = function () { return String(ownLocation.origin); };
    // What a relayed call must hold to be passed on.
    var isInteger = Number.isInteger;
    var isRelayRequest = function (r) {
      return r !== null && typeof r === 'object' && typeof r.id === 'number' && typeof r.name === 'string' &&
        typeof r.args === 'string' && typeof r.document === 'string' && typeof r.origin === 'string' &&
        (r.activation === null || (isInteger(r.activation) && r.activation > 0));
    };
    var messageHead = '{"token":' + stringify(token) + ',"calls":[';
    var messageOverhead = messageHead.length + 2;  // ASCII: as many bytes as characters
    var countedBytes = 65536;

    var settle = function (id, error) {
      var entry = pendingGet(id);
      if (!entry) return;
      pendingDelete(id);
      if (entry.source) {
        // Nothing secret in an answer: the frame's own window.postMessage does.
        entry.source.postMessage(answerPrefix + stringify([entry.relayId, error]), '*');
      } else if (error === null) {
        entry.resolve(null);
      } else {
        entry.reject(new ErrorType(error));
      }
    };
    // The native side's answers: [[id, error], ...]; anything else is not theirs.
    var receiveAnswers = function (text) {
      if (typeof text !== 'string') return;
      var answers;
      try {
        answers = parse(text);
      } catch (error) {
        return;
      }
      if (!isArray(answers)) return;
      for (var i = 0; i < answers.length; i++) {
        var answer = answers[i];
        if (isArray(answer) && (answer[1] === null || typeof answer[1] === 'string')) settle(answer[0], answer[1]);
      }
    };

    var topWindow = window.top;
    var topLevel = topWindow === window;
    var send;
    if (topLevel) {
      // One message on its way at a time: the calls made meanwhile wait and go
      // together in the next, as many as fit. A single call goes at once; a
      // page that calls without end sends a few large messages, not one for
      // each call, which neither the engine nor the window could keep up with.
      var waiting = [], sizes = [], head = 0, inFlight = false;
      var flush = function () {
        if (inFlight || head === waiting.length) return;
        var calls = waiting[head], bytes = messageOverhead + sizes[head];
        for (head++; head < waiting.length && bytes + 1 + sizes[head] <= maxBytes; head++) {
          calls += ',' + waiting[head];
          bytes += 1 + sizes[head];
        }
        if (head === waiting.length) waiting = [], sizes = [], head = 0;
        inFlight = true;
        post(messageHead + calls + ']}');
      };
      var post = (@CHANNEL@)(function (text) {
        inFlight = false;
        receiveAnswers(text);
        flush();
      });
      send = function (id, fn, argsText, frame, activation, doc, origin) {
        var text = callText(id, fn, argsText, frame, activation, doc, origin);
        // A UTF-16 code unit takes at most 3 bytes of UTF-8: a small call's
        // size is that bound, only a large one is counted.
        var size = text.length * 3;
        if (size > countedBytes) size = byteLength(encode(text));
        if (messageOverhead + size > maxBytes) throw new ErrorType('function arguments too large');
        waiting[waiting.length] = text;
        sizes[sizes.length] = size;
        flush();
      };
      // Calls relayed by the frames' own copies of this script, which alone
      // know the secret. Nothing else sees them.
      window.addEventListener('message', function (e) {
        var data = dataOf(e);
        if (typeof data !== 'string' || !startsWith(data, relayPrefix)) return;
        stopHere(e);
        var request;
        try {
          request = parse(tail(data, relayPrefix.length));
        } catch (error) {
          return;
        }
        if (!isRelayRequest(request)) return;
        var id = nextId++;
        pendingSet(id, { source: sourceOf(e), relayId: request.id });
        try {
          send(id, request.name, request.args, true, request.activation, request.document, request.origin);
        } catch (error) {
          settle(id, String(error.message));
        }
      }, true);
    } else {
      // The top-level page cannot intercept the relay: to a top of another
      // origin the browser's own postMessage is used, to one of this origin
      // this document's.
      var sameOriginTop = false;
      try {
        sameOriginTop = typeof topWindow.location.href === 'string';
      } catch (error) {}
      var postToTop = sameOriginTop ? ownPost : call.bind(topWindow.postMessage);
      send = function (id, fn, argsText, frame, activation, doc, origin) {
        postToTop(topWindow, relayPrefix + callText(id, fn, argsText, true, activation, doc, origin), '*');
      };
      window.addEventListener('message', function (e) {
        if (sourceOf(e) !== topWindow) return;
        var data = dataOf(e);
        if (typeof data !== 'string' || !startsWith(data, answerPrefix)) return;
        stopHere(e);
        var answer = parse(tail(data, answerPrefix.length));
        settle(answer[0], answer[1]);
      }, true);
    }

    bridge = Object.freeze({
      call: function (fn, args) {
        return new PromiseType(function (resolve, reject) {
          var argsText = stringify(toArray(args));
          var id = nextId++;
          pendingSet(id, { resolve: resolve, reject: reject });
          try {
            send(id, fn, argsText, !topLevel, currentActivation(), documentId, ownOrigin());
          } catch (e) {
            pendingDelete(id);
            throw e;
          }
        });
      }
    });
    Object.defineProperty(window, '__korvalindeBridge', { value: bridge });
  }
  window[name] = function () { return bridge.call(name, arguments); };
})();
