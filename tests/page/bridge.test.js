'use strict';
// The page half of the bridge (src/core/bridge.js, as the build ships it) in a real browser: what
// each document tells the native side about a call (frame or not, the user's
// activation), frames' calls relayed through the top-level document and
// answered there, and a page that replaces every function it can reach never
// sees the token.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { serverAndBrowser, shippedScript } = require('./browser.js');

const TOKEN = 'token-0123456789abcdef';
const RELAY = 'relay-0123456789abcdef';
// The script as the program embeds it, with what the native side fills in
// when it binds a function. The channel is WebKitGTK's kind: the promise
// that sending a message returns resolves with its answers' text.
const bindScript = shippedScript('kBridgeScriptTemplate')
  .replaceAll('@NAME@', '"klOpenExternal"')
  .replaceAll('@TOKEN@', JSON.stringify(TOKEN))
  .replaceAll('@RELAY@', JSON.stringify(RELAY))
  .replaceAll('@CHANNEL@', 'function (receive) { var send = window.__nativeSend,' +
    ' then = Function.prototype.call.bind(Promise.prototype.then);' +
    ' return function (m) { then(send(m), receive); }; }');

const suite = serverAndBrowser();

// A page with the bind script in every document; each message the native
// side gets is answered as the native side would, refused when `refuse` says so.
// `messages` holds each call with its message's token; `sent` each message's text.
// `first` is a script that runs in each document before the bind script.
async function onPage(fixture, fn, {
  refuse = () => null,
  answer = (calls) => JSON.stringify(calls.map((call) => [call.id, refuse(call)])),
  first = '',
} = {}) {
  const context = await suite.browser.newContext();
  const messages = [];
  const sent = [];
  let page;
  await context.exposeFunction('__nativeSend', async (text) => {
    const message = JSON.parse(text);
    sent.push(text);
    const calls = message.calls.map((call) => ({ ...call, token: message.token }));
    messages.push(...calls);
    return answer(calls, sent.length - 1);
  });
  await context.addInitScript({ content: first + bindScript });
  page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  try {
    await page.goto(`${suite.server.home}/${fixture}`);
    await fn({ page, messages, sent });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
}

const frame = (page, id) => page.frame({ url: id === 'cross' ? /localhost.*bridge_frame/ : /127\.0\.0\.1.*bridge_frame/ });
const outcome = (where) => where.evaluate(() => window.outcome);
// Polls for up to 10 s: a loaded machine may take its time, a quiet one returns at once.
const until = async (condition) => {
  for (let i = 0; i < 500 && !condition(); i++) await new Promise((r) => setTimeout(r, 20));
};

test('each call says whether it comes from a frame and the activation it was made in', async (t) => {
  const cases = [
    { name: 'the top-level document, no user', frame: false, clicked: false, where: (p) => p },
    { name: 'the top-level document, a click', frame: false, clicked: true, where: (p) => p },
    { name: 'a frame of another origin, no user', frame: true, clicked: false, where: (p) => frame(p, 'cross') },
    { name: 'a frame of another origin, a click', frame: true, clicked: true, where: (p) => frame(p, 'cross') },
    { name: 'a frame of the same origin, a click', frame: true, clicked: true, where: (p) => frame(p, 'same') },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onPage('bridge.html', async ({ page, messages }) => {
      const where = c.where(page);
      if (c.clicked) {
        await where.click('#call');
      } else {
        await where.evaluate(() => {
          window.outcome = klOpenExternal('https://example.org/no-user').then((v) => ({ resolved: v }));
        });
      }
      await until(() => messages.length > 0);
      assert.equal(messages.length, 1);
      const [m] = messages;
      assert.equal(m.token, TOKEN);
      assert.equal(m.name, 'klOpenExternal');
      assert.equal(m.frame, c.frame);
      assert.match(m.document, /^[0-9a-f]{32}$/);
      assert.equal(m.origin, await where.evaluate(() => location.origin));
      if (c.clicked) assert.ok(Number.isInteger(m.activation) && m.activation > 0, `activation ${m.activation}`);
      else assert.equal(m.activation, null);
      // The answer reaches the calling document, relayed back to a frame.
      assert.deepEqual(await outcome(where), { resolved: null });
    }));
  }
});

test('a second call in the same click has the same activation; the next click a new one', () =>
  onPage('bridge.html', async ({ page, messages }) => {
    const where = frame(page, 'cross');
    await where.click('#call');
    await where.evaluate(() => window.unasked());
    await where.click('#call');
    await until(() => messages.length === 3);
    // Which call each message is, first: a click that never reached the
    // frame, or calls out of order, fail here and say so, not as an activation.
    const clicked = `${suite.server.other}/from-frame`;
    assert.deepEqual(messages.map((m) => JSON.parse(m.args)[0]), [clicked, 'https://example.org/unasked', clicked]);
    const [first, second, third] = messages.map((m) => m.activation);
    assert.equal(first, second);
    assert.ok(third > first);
    assert.equal(new Set(messages.map((m) => m.document)).size, 1);
  }));

// The page's clock, performance.now, turned by hand; the bridge takes it
// before any script of the page's could replace it, and so takes this one.
const handTurnedClock = 'window.__nowMs = 1000; performance.now = function () { return window.__nowMs; };';

// The native side's rule too: an activation counts for less than 5 s
// (kUserActivationMilliseconds) after the user's click.
test('a click is the calls\' activation until 5 s have passed', async (t) => {
  for (const [after, counts] of [[4999, true], [5000, false], [5001, false]]) {
    await t.test(`${after} ms after`, () => onPage('bridge.html', async ({ page, messages }) => {
      await page.mouse.click(700, 10);  // nothing there calls
      await page.evaluate((after) => {
        window.__nowMs += after;
        klOpenExternal('https://example.org/later');
      }, after);
      await until(() => messages.length > 0);
      if (counts) assert.ok(Number.isInteger(messages[0].activation) && messages[0].activation > 0);
      else assert.equal(messages[0].activation, null);
    }, { first: handTurnedClock }));
  }
});

test('a refusal reaches the frame as a rejection, and a forged relay is ignored', () =>
  onPage('bridge.html', async ({ page, messages }) => {
    const where = frame(page, 'cross');
    await where.evaluate(() => window.forge());
    await where.click('#call');
    await until(() => messages.length > 0);
    assert.deepEqual(await outcome(where), { rejected: 'refused' });
    assert.equal(messages.length, 1);
    assert.equal(JSON.parse(messages[0].args)[0], `${suite.server.other}/from-frame`);
  }, { refuse: () => 'refused' }));

test('only an answer for the call settles it; anything else in an answer is ignored', () =>
  onPage('bridge.html', async ({ page, messages }) => {
    // A call still pending 100 ms after its answers came is taken as unsettled;
    // the one that should settle is waited for.
    const call = (settles) => page.evaluate((settles) => {
      window.outcome = klOpenExternal('https://example.org/x').then((v) => ({ resolved: v }), (e) => ({ rejected: e.message }));
      if (settles) return window.outcome;
      return new Promise((r) => setTimeout(r, 100)).then(() => Promise.race([window.outcome, 'pending']));
    }, settles);
    assert.equal(await call(false), 'pending', 'text that is no answer settled a call');
    assert.equal(await call(false), 'pending', 'an answer for another call settled this one');
    assert.deepEqual(await call(true), { rejected: 'the right one' });
    assert.equal(messages.length, 3);
  }, {
    answer: ([{ id }], n) => [
      'not JSON',
      JSON.stringify([[id + 1, null], [id, 7], [id, { error: 'x' }], 'junk', null]),
      JSON.stringify([[id + 1, 'another call'], 'junk', [id, 'the right one']]),
    ][n],
  }));

// One message on its way at a time: what a page calls meanwhile goes together
// in the next message, never more than a message may hold.
test('calls made while a message is on its way go together, each answered in its own promise', () =>
  onPage('bridge.html', async ({ page, messages, sent }) => {
    const outcomes = await page.evaluate(() => {
      const big = 'https://example.org/' + 'x'.repeat(300 * 1024);
      const calls = [];
      for (let i = 0; i < 500; i++) calls.push(klOpenExternal(`https://example.org/${i}`));
      for (let i = 0; i < 8; i++) calls.push(klOpenExternal(big));
      calls.push(klOpenExternal('https://example.org/last'));
      const tooLarge = klOpenExternal('x'.repeat(1 << 20)).catch((e) => e.message);
      return Promise.all([Promise.allSettled(calls), tooLarge]).then(([all, tooLarge]) => ({
        statuses: all.map((o) => (o.status === 'fulfilled' ? o.value : o.reason.message)),
        tooLarge,
      }));
    });
    assert.equal(outcomes.tooLarge, 'function arguments too large');
    const expected = [...Array(500).keys()].map((i) => (i % 7 === 3 ? `refused ${i}` : null));
    assert.deepEqual(outcomes.statuses, [...expected, ...Array(8).fill(null), null]);
    assert.equal(messages.length, 509, 'a call was lost or sent twice');
    assert.equal(new Set(messages.map((m) => m.id)).size, 509);
    assert.deepEqual(JSON.parse(sent[0]).calls.length, 1, 'the first call waited for others');
    assert.ok(sent.length >= 4 && sent.length <= 8, `${sent.length} messages for 509 calls`);
    for (const text of sent) assert.ok(Buffer.byteLength(text) <= 1 << 20, `a message of ${Buffer.byteLength(text)} bytes`);
  }, {
    refuse: (call) => {
      const address = JSON.parse(call.args)[0];
      const n = Number(address.slice('https://example.org/'.length));
      return Number.isInteger(n) && n % 7 === 3 ? `refused ${n}` : null;
    },
  }));

test('a page that replaces what it can reach never sees the token or the relay secret', () =>
  onPage('hostile.html', async ({ page, messages }) => {
    await page.click('#call');
    await page.frames()[1].click('#call');
    await until(() => messages.length === 2);
    assert.deepEqual(messages.map((m) => [m.frame, JSON.parse(m.args)[0]]),
      [[false, 'https://example.org/hostile'], [true, `${suite.server.home}/from-frame`]]);
    assert.deepEqual(await outcome(page), { resolved: null });
    const seen = await page.evaluate(() => window.seen.join('\n'));
    assert.ok(seen.length > 0, 'the replacements saw nothing at all');
    assert.ok(!seen.includes(TOKEN), 'the token passed through the page');
    assert.ok(!seen.includes(RELAY), 'the relay secret passed through the page');
  }));

// The top-level page's counterpart: one that puts setters for array indexes
// on Array.prototype and replaces String sends its calls as it made them.
test('a top-level page that rewrites what the bridge stores cannot change its calls', () =>
  onPage('forging_top.html', async ({ messages }) => {
    await until(() => messages.length === 3);
    assert.deepEqual(messages.map((m) => [m.frame, m.activation, m.origin]), Array(3).fill([false, null, suite.server.home]));
    const [document, ...others] = new Set(messages.map((m) => m.document));
    assert.deepEqual(others, []);
    assert.match(document, /^[0-9a-f]{32}$/);
  }));

// A frame that rewrites serialisation (toJSON on objects and arrays, a getter
// for "activation") cannot claim an activation the user never gave: without a
// click none of its calls carries one, and a click gives one, for its own document.
test('a frame that forges what the bridge serialises gets no activation without a click', () =>
  onPage('forging.html', async ({ page, messages }) => {
    const where = page.frame({ url: /forging_frame/ });
    await until(() => messages.length === 3);
    assert.deepEqual(messages.map((m) => [m.frame, m.activation]), [[true, null], [true, null], [true, null]]);
    const [document, ...others] = new Set(messages.map((m) => m.document));
    assert.deepEqual(others, []);
    assert.match(document, /^[0-9a-f]{32}$/);
    await where.click('#call');
    await until(() => messages.length === 4);
    assert.ok(Number.isInteger(messages[3].activation) && messages[3].activation < 424242, `${messages[3].activation}`);
    assert.equal(messages[3].document, document);
  }));
