// Tells the test server what the page saw.
function report(kind, data) {
  var body = JSON.stringify(Object.assign({ kind: kind, href: location.href }, data || {}));
  return fetch('/report', { method: 'POST', body: body, keepalive: true });
}
function rectOf(id) {
  var r = document.getElementById(id).getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}
