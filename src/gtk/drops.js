// Files dropped on a page reach its drop zone as a browser hands them over.
// WebKitGTK gives a page's drop event no files (it closed a way for pages to
// read local files through a drag of their own making), though its file
// inputs still take the files the user drops. So, in the top-level document:
// the program says whether the drag over the page holds files, and the
// page's drag events then show "Files" among their types; a drop that the
// page takes is held here, the program hands its files to a file input of
// this script's, as if the user had picked them, and the page gets its drop
// event again, with the files in dataTransfer. The program's half is
// gtk/drops.cpp. Runs at document creation, before the page's own scripts.
(function () {
  'use strict';

  // Frames are not told: they keep the engine's own handling.
  if (window.top !== window) return;
  var channel = window.webkit.messageHandlers.korvalindeDrops;
  var ask = channel.postMessage.bind(channel);
  var DataTransferType = DataTransfer;
  var DragEventType = DragEvent;
  var define = Object.defineProperty;
  var fileTypes = Object.freeze(['Files']);
  var holdsFiles = false;  // the program's word on the drag over the page
  var held = null;         // a drop the page took, waiting for its files

  function showFiles(event) {
    if (holdsFiles && event.isTrusted && event.dataTransfer) define(event.dataTransfer, 'types', { value: fileTypes });
  }

  // Asked as the drag enters each element; the answer is in before the drag
  // has moved much further.
  window.addEventListener('dragenter', function (event) {
    if (!event.isTrusted) return;
    ask('drag').then(function (answer) { holdsFiles = answer === true; });
    showFiles(event);
  }, true);
  window.addEventListener('dragover', showFiles, true);
  window.addEventListener('dragleave', showFiles, true);

  // Only a drop the page takes comes here (its dragover said so); the page's
  // own listeners get it once the files are in.
  window.addEventListener('drop', function (event) {
    if (!holdsFiles || !event.isTrusted) return;
    holdsFiles = false;
    event.stopImmediatePropagation();
    event.preventDefault();
    held = { event: event, target: event.composedPath()[0] || event.target };
    ask('drop');
  }, true);

  // The program's answer to 'drop', run with the user's gesture (a file
  // input opens only with one). Called by the page it does nothing: nothing
  // is held, or no files come.
  define(window, 'korvalindeDrops', {
    value: function () {
      var drop = held;
      held = null;
      if (!drop) return;
      var input = document.createElement('input');
      input.type = 'file';
      input.multiple = true;
      input.addEventListener('change', function () {
        var data = new DataTransferType();
        for (var i = 0; i < input.files.length; i++) data.items.add(input.files[i]);
        var e = drop.event;
        drop.target.dispatchEvent(new DragEventType('drop', {
          bubbles: true, cancelable: true, composed: true, dataTransfer: data,
          screenX: e.screenX, screenY: e.screenY, clientX: e.clientX, clientY: e.clientY,
          ctrlKey: e.ctrlKey, shiftKey: e.shiftKey, altKey: e.altKey, metaKey: e.metaKey,
        }));
      });
      input.click();
    },
  });
})();
