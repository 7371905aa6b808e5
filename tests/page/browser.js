'use strict';
// What both page suites share: the test server and Debian's chromium (never
// a downloaded browser), the page scripts as the program embeds them, and for
// the link-routing tests a page with the real script and a recording stand-in
// for the native klOpenExternal.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');
const { startServer } = require('./server.js');

// A page script as the program carries it: the text the build embedded
// (shortened, filled in), written beside the build's generated sources, whose
// folder the test command names (tests/page/CMakeLists.txt). Never the
// readable source instead.
function shippedScript(symbol) {
  const folder = process.env.KORVALINDE_PAGE_SCRIPTS;
  if (!folder) throw new Error('KORVALINDE_PAGE_SCRIPTS is not set: run the page tests with ctest');
  return fs.readFileSync(path.join(folder, `${symbol}.js`), 'utf8');
}

// The link-routing script as the program embeds it, but for the application
// at `appOrigin` in place of the build's own.
function routingScript(appOrigin) {
  const builtFor = JSON.stringify(process.env.KORVALINDE_APP_ORIGIN);
  const script = shippedScript('kLinkRoutingScript');
  if (script.split(builtFor).length !== 2) throw new Error(`the routing script names ${builtFor} not exactly once`);
  return script.replace(builtFor, JSON.stringify(appOrigin));
}

// Marks the end of a batch of calls: the page's calls reach the recorder in
// the order they were made, so once this one arrives all earlier ones have.
const settleMark = 'settle:';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir || '.', 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  return '/usr/bin/chromium';
}

// Chromium hands links it does not render itself (mailto:) to xdg-open; a
// do-nothing xdg-open first on its PATH keeps the desktop's mail program shut.
function quietDesktop() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kl-page-'));
  fs.writeFileSync(path.join(dir, 'xdg-open'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  return dir;
}

// The suite's server and browser, started before its first test and closed
// after its last: suite.server, suite.browser.
function serverAndBrowser() {
  const suite = {};
  before(async () => {
    suite.server = await startServer();
    suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
  });
  return suite;
}

async function launchBrowser() {
  const bin = quietDesktop();
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    env: { ...process.env, PATH: `${bin}${path.delimiter}${process.env.PATH || ''}` },
  });
  browser.on('disconnected', () => fs.rmSync(bin, { recursive: true, force: true }));
  return browser;
}

// Stands in for the page's window.open before the routing script saves it, so
// a test sees exactly what reaches the saved function and what it returns.
function openSpy() {
  'use strict'; // so a call without window as receiver shows up as one
  const calls = [];
  window.__open0Calls = calls;
  window.open = function () {
    calls.push({ args: Array.from(arguments), receiverIsWindow: this === window });
    return 'open0-result';
  };
}

// A browser context with the native function's stand-in and, unless
// withScript is false, the routing script for the application at appOrigin
// as every document's first script.
async function openContext(browser, { appOrigin, withScript = true, withSpy = false, reject = false } = {}) {
  const context = await browser.newContext();
  const external = [];
  const errors = [];
  let settled = null;
  await context.exposeFunction('klOpenExternal', (address) => {
    if (typeof address === 'string' && address.startsWith(settleMark)) {
      settled?.();
      return null;
    }
    external.push(address);
    if (reject) throw new Error('refused');
    return null;
  });
  if (withSpy) await context.addInitScript(openSpy);
  if (withScript) await context.addInitScript({ content: routingScript(appOrigin) });
  const page = await context.newPage();
  page.on('pageerror', (error) => errors.push(error.message));
  const settle = async () => {
    const done = new Promise((resolve) => { settled = resolve; });
    await page.evaluate((mark) => klOpenExternal(mark), settleMark);
    await done;
  };
  return { context, page, external, errors, settle };
}

module.exports = { serverAndBrowser, openContext, routingScript, shippedScript };
