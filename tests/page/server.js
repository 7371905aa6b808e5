'use strict';
// Serves the fixture pages on one loopback port, reached as two origins
// (http://127.0.0.1:P and http://localhost:P), and remembers every request so
// a test can tell a real navigation from a diverted one.
const http = require('node:http');
const fs = require('node:fs/promises');
const path = require('node:path');

const fixtures = path.join(__dirname, 'fixtures');

async function startServer() {
  const requests = [];
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://placeholder');
    requests.push({ host: req.headers.host, path: url.pathname, search: url.search });
    const name = path.basename(url.pathname) || 'links.html';
    try {
      const text = await fs.readFile(path.join(fixtures, name), 'utf8');
      // Fixtures name the other origins by port, which is only known now.
      const body = text.replaceAll('{{PORT}}', String(server.address().port));
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const port = server.address().port;
  return {
    port,
    home: `http://127.0.0.1:${port}`,
    other: `http://localhost:${port}`,
    requests,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

module.exports = { startServer };
