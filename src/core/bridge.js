// Calls from page scripts to bound native functions; added at document
// creation once per bound function, its placeholders filled in natively. The
// first copy in a document builds the bridge, window.__korvalindeBridge; every
// copy defines its function on it.
//
// The top-level document sends its calls to the native side over the shell's
// channel, and gets the answers back over it. A frame relays its calls
// through the top-level document, the one document every engine lets message
// the native side. Each call says what the native side's trust rule needs to
// know beside the sender the engine reports: whether it comes from a frame,
// and the user activation it was made in (a number that grows with each of
// the user's key presses and clicks in the calling document, null when none
// is in effect).
//
// The bridge is built of these parts, each built once per document before the
// page's scripts run, and each taking then every built-in it uses later: a
// page may replace any function it can reach and read what passes through it.
// - capturedBuiltIns: the built-ins the parts share;
// - pendingCalls: the calls waiting for their answers, and the answers;
// - activationTracker: the user activation a call is made in;
// - callText: the text of one call, the only builder of it, for the native
//   side and for the relay alike;
// - topLevelChannel: the top-level document's calls to the native side, its
//   own and the frames', batched while a message is on its way;
// - the frame relay: relayToTop sends a frame's calls to the top-level
//   document and takes their answers, relayFromFrames there passes them on.
//   Only this script's copies know the relay's secret.
(function () {
  'use strict';
  var name = @NAME@;
  // A frame's calls go to the top-level document as the relay's prefix (with
  // its secret) and the call's text; each answer comes back as this prefix
  // and [id, error].
  var answerPrefix = 'korvalinde-answer ';
  var bridge = window.__korvalindeBridge;
  if (!bridge) {
    bridge = newBridge();
    Object.defineProperty(window, '__korvalindeBridge', { value: bridge });
  }
  window[name] = function () { return bridge.call(name, arguments); };

  function newBridge() {
    var builtIns = capturedBuiltIns();
    var random = crypto.getRandomValues(new Uint32Array(5));
    var documentId = '';
    for (var i = 0; i < 4; i++) documentId += random[i].toString(16).padStart(8, '0');
    // Ids start anywhere, so an answer meant for the document before this one
    // (the page moved on while it was on its way) finds no call of this one.
    var pending = pendingCalls(builtIns, random[4] * 1024 + 1);
    var currentActivation = activationTracker(builtIns);
    var relayPrefix = 'korvalinde-relay ' + @RELAY@ + ' ';
    var topLevel = window.top === window;
    var send;
    if (topLevel) {
      send = topLevelChannel(builtIns, pending);
      relayFromFrames(builtIns, relayPrefix, pending, send);
    } else {
      send = relayToTop(builtIns, relayPrefix, pending);
    }
    return Object.freeze({
      call: function (functionName, args) {
        return new builtIns.PromiseType(function (resolve, reject) {
          var argsText = builtIns.stringify(builtIns.toArray(args));
          var id = pending.add(answerToCaller(builtIns, resolve, reject));
          try {
            send(id, functionName, argsText, !topLevel, currentActivation(), documentId, builtIns.ownOrigin());
          } catch (error) {
            pending.forget(id);
            throw error;
          }
        });
      }
    });
  }

  // The answer to a call of this document's own settles its promise.
  function answerToCaller(builtIns, resolve, reject) {
    return function (error) {
      if (error === null) {
        resolve(null);
      } else {
        reject(new builtIns.ErrorType(error));
      }
    };
  }

  // The members of a part, frozen and without a prototype: a misspelt member
  // reads as undefined, never as what a page put on Object.prototype.
  function partOf(members) {
    return Object.freeze(Object.setPrototypeOf(members, null));
  }

  // Each method is called through the original Function.prototype.call, so a
  // page that replaces a prototype's method, or call itself, changes nothing here.
  function capturedBuiltIns() {
    var call = Function.prototype.call;
    var typedArrayLength = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), 'length');
    var messageData = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data');
    var messageSource = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'source');
    // The document's origin, as its location says: a page cannot redefine
    // what location holds, nor location itself.
    var ownLocation = location, StringType = String;
    return partOf({
      call: call,
      stringify: JSON.stringify,
      parse: JSON.parse,
      isArray: Array.isArray,
      isInteger: Number.isInteger,
      ErrorType: Error,
      PromiseType: Promise,
      StringType: StringType,
      toArray: call.bind(Array.prototype.slice),
      startsWith: call.bind(String.prototype.startsWith),
      textFrom: call.bind(String.prototype.slice),
      encodeUtf8: call.bind(TextEncoder.prototype.encode, new TextEncoder()),
      byteLength: call.bind(typedArrayLength.get),
      dataOf: call.bind(messageData.get),
      sourceOf: call.bind(messageSource.get),
      stopHere: call.bind(Event.prototype.stopImmediatePropagation),
      ownPostMessage: call.bind(window.postMessage),
      ownOrigin: function () { return StringType(ownLocation.origin); }
    });
  }

  // By id, what to do with each call's answer: null, or the error's text.
  function pendingCalls(builtIns, firstId) {
    var answerHandlers = new Map();
    var handlerOf = builtIns.call.bind(Map.prototype.get, answerHandlers);
    var setHandler = builtIns.call.bind(Map.prototype.set, answerHandlers);
    var deleteHandler = builtIns.call.bind(Map.prototype.delete, answerHandlers);
    var nextId = firstId;
    var settle = function (id, error) {
      var handleAnswer = handlerOf(id);
      if (!handleAnswer) return;
      deleteHandler(id);
      handleAnswer(error);
    };
    return partOf({
      add: function (handleAnswer) {
        var id = nextId++;
        setHandler(id, handleAnswer);
        return id;
      },
      forget: deleteHandler,
      settle: settle,
      // The native side's answers: [[id, error], ...]; anything else is not theirs.
      receiveAnswers: function (text) {
        if (typeof text !== 'string') return;
        var answers;
        try {
          answers = builtIns.parse(text);
        } catch (error) {
          return;
        }
        if (!builtIns.isArray(answers)) return;
        for (var i = 0; i < answers.length; i++) {
          var answer = answers[i];
          if (builtIns.isArray(answer) && (answer[1] === null || typeof answer[1] === 'string')) {
            settle(answer[0], answer[1]);
          }
        }
      }
    });
  }

  // The user's activation: navigator.userActivation where the engine has it,
  // and a key press or click of the user's own in this document within the
  // last seconds. The second is needed because WebKit counts every script
  // the native side runs in the page (each answer of the bridge) as a user
  // gesture; alone, navigator.userActivation would let a page call, be
  // answered, and so call again. Each such event starts a new activation.
  function activationTracker(builtIns) {
    var userActivation = navigator.userActivation;
    var activeGetter = userActivation &&
      Object.getOwnPropertyDescriptor(Object.getPrototypeOf(userActivation), 'isActive');
    var engineSaysActive = activeGetter ? builtIns.call.bind(activeGetter.get, userActivation) :
      function () { return true; };
    var now = performance.now.bind(performance), activationMs = @ACTIVATIONMS@;
    var activations = 0, lastInput = 0;
    var countActivation = function (event) {
      if (!event.isTrusted) return;
      activations++;
      lastInput = now();
    };
    ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchend'].forEach(function (type) {
      window.addEventListener(type, countActivation, true);
    });
    // Less than activationMs ago, as the native side counts the user's input.
    return function () {
      return activations > 0 && now() - lastInput < activationMs && engineSaysActive() ? activations : null;
    };
  }

  // A call's text, the same to the native side and through the relay. Built
  // by hand: JSON.stringify of an object would consult toJSON methods the
  // page can define, with the token in reach and every member open to
  // rewriting. Of primitives it consults none.
  function callText(builtIns, id, functionName, argsText, frame, activation, documentId, origin) {
    var stringify = builtIns.stringify;
    return '{"id":' + id + ',"name":' + stringify(functionName) + ',"args":' + stringify(argsText) + ',"frame":' +
      (frame ? 'true' : 'false') + ',"activation":' + (activation === null ? 'null' : stringify(activation)) +
      ',"document":' + stringify(documentId) + ',"origin":' + stringify(origin) + '}';
  }

  // One message on its way at a time: the calls made meanwhile wait and go
  // together in the next, as many as fit. A single call goes at once; a page
  // that calls without end sends a few large messages, not one for each call,
  // which neither the engine nor the window could keep up with.
  function topLevelChannel(builtIns, pending) {
    var token = @TOKEN@, maxBytes = @MAXBYTES@;
    var messageHead = '{"token":' + builtIns.stringify(token) + ',"calls":[';
    var messageOverhead = messageHead.length + 2;  // ASCII: as many bytes as characters
    var waiting = waitingCalls(), inFlight = false;
    var sendWaiting = function () {
      if (inFlight || waiting.isEmpty()) return;
      inFlight = true;
      post(messageHead + waiting.take(messageOverhead, maxBytes) + ']}');
    };
    var post = (@CHANNEL@)(function (answersText) {
      inFlight = false;
      pending.receiveAnswers(answersText);
      sendWaiting();
    });
    return function (id, functionName, argsText, frame, activation, documentId, origin) {
      var text = callText(builtIns, id, functionName, argsText, frame, activation, documentId, origin);
      var size = utf8SizeBound(builtIns, text);
      if (messageOverhead + size > maxBytes) throw new builtIns.ErrorType('function arguments too large');
      waiting.add(text, size);
      sendWaiting();
    };
  }

  // A UTF-16 code unit takes at most 3 bytes of UTF-8: a small call's size
  // is that bound, only a large one is counted.
  function utf8SizeBound(builtIns, text) {
    var countedAbove = 65536;
    var size = text.length * 3;
    return size > countedAbove ? builtIns.byteLength(builtIns.encodeUtf8(text)) : size;
  }

  // The calls' texts waiting for the next message, in the order they were
  // made, with their sizes in bytes. In arrays without a prototype, kept for
  // good: storing into an array of Array.prototype would call any setter a
  // page put there for that index, which could rewrite the call.
  function waitingCalls() {
    var texts = Object.setPrototypeOf([], null), sizes = Object.setPrototypeOf([], null), next = 0;
    return partOf({
      isEmpty: function () { return next === texts.length; },
      add: function (text, size) {
        texts[texts.length] = text;
        sizes[sizes.length] = size;
      },
      // The next calls, at least one, as many as a message of maxBytes holds
      // beside its overhead, joined by commas.
      take: function (overhead, maxBytes) {
        var calls = texts[next], bytes = overhead + sizes[next];
        for (next++; next < texts.length && bytes + 1 + sizes[next] <= maxBytes; next++) {
          calls += ',' + texts[next];
          bytes += 1 + sizes[next];
        }
        if (next === texts.length) texts.length = sizes.length = next = 0;
        return calls;
      }
    });
  }

  // What a relayed call must hold to be passed on.
  function isRelayRequest(builtIns, request) {
    return request !== null && typeof request === 'object' && typeof request.id === 'number' &&
      typeof request.name === 'string' && typeof request.args === 'string' &&
      typeof request.document === 'string' && typeof request.origin === 'string' &&
      (request.activation === null || (builtIns.isInteger(request.activation) && request.activation > 0));
  }

  // Calls relayed by the frames' own copies of this script, which alone know
  // the secret. Nothing else sees them.
  function relayFromFrames(builtIns, relayPrefix, pending, send) {
    window.addEventListener('message', function (event) {
      var data = builtIns.dataOf(event);
      if (typeof data !== 'string' || !builtIns.startsWith(data, relayPrefix)) return;
      builtIns.stopHere(event);
      var request;
      try {
        request = builtIns.parse(builtIns.textFrom(data, relayPrefix.length));
      } catch (error) {
        return;
      }
      if (!isRelayRequest(builtIns, request)) return;
      var id = pending.add(answerToFrame(builtIns, builtIns.sourceOf(event), request.id));
      try {
        send(id, request.name, request.args, true, request.activation, request.document, request.origin);
      } catch (error) {
        pending.settle(id, builtIns.StringType(error.message));
      }
    }, true);
  }

  // Nothing secret in an answer: the frame's own window.postMessage does.
  function answerToFrame(builtIns, frameWindow, relayId) {
    return function (error) {
      frameWindow.postMessage(answerPrefix + builtIns.stringify([relayId, error]), '*');
    };
  }

  // The top-level page cannot intercept the relay: to a top of another
  // origin the browser's own postMessage is used, to one of this origin this
  // document's.
  function relayToTop(builtIns, relayPrefix, pending) {
    var topWindow = window.top;
    var sameOriginTop = false;
    try {
      sameOriginTop = typeof topWindow.location.href === 'string';
    } catch (error) {}
    var postToTop = sameOriginTop ? builtIns.ownPostMessage : builtIns.call.bind(topWindow.postMessage);
    window.addEventListener('message', function (event) {
      if (builtIns.sourceOf(event) !== topWindow) return;
      var data = builtIns.dataOf(event);
      if (typeof data !== 'string' || !builtIns.startsWith(data, answerPrefix)) return;
      builtIns.stopHere(event);
      var answer = builtIns.parse(builtIns.textFrom(data, answerPrefix.length));
      pending.settle(answer[0], answer[1]);
    }, true);
    return function (id, functionName, argsText, frame, activation, documentId, origin) {
      var text = callText(builtIns, id, functionName, argsText, true, activation, documentId, origin);
      postToTop(topWindow, relayPrefix + text, '*');
    };
  }
})();
