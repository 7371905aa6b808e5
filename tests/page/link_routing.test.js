'use strict';
// The link-routing script in a real browser: which clicks and window.open
// calls leave for klOpenExternal, and which the browser keeps to itself.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { serverAndBrowser, openContext, routingScript } = require('./browser.js');

const suite = serverAndBrowser();

// Opens the links fixture in a fresh context; closes it after fn, and fails
// the case on any error the page reported (a throwing listener, an unhandled
// rejection of a klOpenExternal promise).
async function onLinksPage(options, fn, fixture = 'links.html', origin = suite.server.home) {
  const tab = await openContext(suite.browser, { appOrigin: suite.server.home, ...options });
  try {
    await tab.page.goto(`${origin}/${fixture}`);
    await fn(tab);
    await tab.settle();
    assert.deepEqual(tab.errors, []);
  } finally {
    await tab.context.close();
  }
}

// The requests the server saw for address, which must be on one of its origins.
function requestsFor(address) {
  const u = new URL(address);
  return suite.server.requests.filter((r) => r.host === u.host && r.path === u.pathname && r.search === u.search);
}

test('clicks on links to other http(s) origins are diverted', async (t) => {
  const cases = [
    { name: 'http', click: '#cross-http', link: 'cross-http', to: (o) => `${o.other}/landing.html?via=http` },
    { name: 'https (same host, other scheme)', click: '#cross-https', link: 'cross-https',
      to: (o) => `https://127.0.0.1:${o.port}/landing.html?via=https` },
    { name: 'target _blank plays no part', click: '#cross-blank', link: 'cross-blank',
      to: (o) => `${o.other}/landing.html?via=cross-blank` },
    { name: 'upper-case scheme and host in the markup', click: '#cross-upper', link: 'cross-upper',
      to: (o) => `${o.other}/landing.html?via=upper` },
    { name: 'image inside the link', click: '#image', link: 'cross-image',
      to: (o) => `${o.other}/landing.html?via=image` },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({}, async ({ page, context, external, settle }) => {
      await page.click(c.click);
      await settle();
      assert.deepEqual(external, [c.to(suite.server)]);
      // The page's own listener on the link ran first, the click not yet cancelled.
      assert.deepEqual(await page.evaluate(() => window.seen), [{ id: c.link, defaultPrevented: false }]);
      assert.equal(page.url(), `${suite.server.home}/links.html`);
      assert.equal(context.pages().length, 1);
      assert.deepEqual(requestsFor(c.to(suite.server)), []);
    }));
  }
});

// Each kind of link a page can hold, with each gesture that follows a link.
test('every kind of link to another origin is diverted, whatever the gesture', async (t) => {
  const kinds = [
    { id: 'html', click: '#html' },
    { id: 'area', click: '#map-image' },  // the image map's area covers the whole image
    { id: 'svg-href', click: '#svg-href-shape' },
    { id: 'svg-xlink', click: '#svg-xlink-shape' },
    { id: 'shadow', click: '#label' },  // playwright's selectors reach into open shadow roots
  ];
  const gestures = [
    { name: 'click', options: {}, event: 'click' },
    { name: 'ctrl+click', options: { modifiers: ['Control'] }, event: 'click' },
    { name: 'middle click', options: { button: 'middle' }, event: 'auxclick' },
  ];
  for (const kind of kinds) {
    for (const gesture of gestures) {
      await t.test(`${kind.id}, ${gesture.name}`, () => onLinksPage({}, async ({ page, context, external, settle }) => {
        const address = `${suite.server.other}/landing.html?kind=${kind.id}`;
        await page.click(kind.click, gesture.options);
        await settle();
        assert.deepEqual(external, [address]);
        const seen = await page.evaluate(() => window.seen);
        assert.deepEqual(seen.filter((s) => s.type === gesture.event),
          [{ id: kind.id, type: gesture.event, defaultPrevented: false }]);
        assert.equal(page.url(), `${suite.server.home}/kinds.html`);
        assert.equal(context.pages().length, 1);
        assert.deepEqual(requestsFor(address), []);
      }, 'kinds.html'));
    }
  }
});

// The page's handlers run before the script decides, as in a browser: a
// click the page cancelled is the page's, however it cancelled it. One it
// stopped on its way up, without cancelling it, is still kept from taking
// the window away.
test('a page that handles its own link is obeyed', async (t) => {
  const cases = [
    { id: 'prevented' },
    { id: 'returned-false' },
    { id: 'return-value' },
    { id: 'on-document' },
    { id: 'on-window' },
    { id: 'announced', opens: true },  // the page opens it itself, a moment later
    { id: 'stopped', opens: true },
    { id: 'stopped-at-once', opens: true },
    { id: 'stopped-cancelled' },
    { id: 'stopped-first', opens: true },
  ];
  for (const c of cases) {
    await t.test(c.id, () => onLinksPage({}, async ({ page, context, external, settle }) => {
      const address = `${suite.server.other}/landing.html?via=${c.id}`;
      await page.click(`#${c.id}`);
      await page.waitForTimeout(50);
      await settle();
      assert.deepEqual(external, c.opens ? [address] : []);
      assert.equal(page.url(), `${suite.server.home}/own.html`);
      assert.equal(context.pages().length, 1);
      assert.deepEqual(requestsFor(address), []);
      if (c.id === 'prevented') {
        assert.deepEqual(await page.evaluate(() => window.seen), [{ defaultPrevented: false, active: true }]);
      }
    }, 'own.html'));
  }
});

// Links no listener sees, where the browser tells the page of the
// navigation a click starts before it starts (chromium, as WebView2).
test('a link inside a closed shadow root is judged by the navigation it starts', async (t) => {
  const cases = [
    { name: 'to another origin', click: '#leaves', external: (o) => [`${o.other}/landing.html?via=unseen`] },
    { name: 'to the same origin', click: '#stays', lands: (o) => `${o.home}/landing.html?via=unseen-stays` },
    { name: 'cancelled by the component', click: '#cancelled', external: () => [] },
    { name: 'not a link: a form the user submits to another site', click: '#submit',
      lands: (o) => `${o.other}/landing.html?via=form` },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({}, async ({ page, context, external, settle }) => {
      if (c.lands) {
        await Promise.all([page.waitForURL(c.lands(suite.server)), page.click(c.click)]);
        await settle();
        assert.deepEqual(external, []);
        return;
      }
      await page.click(c.click);
      await page.waitForTimeout(50);
      await settle();
      assert.deepEqual(external, c.external(suite.server));
      assert.equal(page.url(), `${suite.server.home}/unseen.html`);
      assert.equal(context.pages().length, 1);
      assert.deepEqual(requestsFor(`${suite.server.other}/landing.html?via=unseen`), []);
    }, 'unseen.html'));
  }
});

test('a page that cancels the click and opens the same address itself opens it once', () =>
  onLinksPage({}, async ({ page, context, external, settle }) => {
    await page.click('#share');
    await settle();
    assert.deepEqual(external, [`${suite.server.other}/landing.html?kind=share`]);
    const seen = await page.evaluate(() => ({ seen: window.seen, shared: window.__shared }));
    assert.deepEqual(seen, { seen: [{ id: 'share', type: 'click', defaultPrevented: true }], shared: null });
    // Later calls of window.open with that address are the page's own again,
    // once the click's dispatch is over (its timers have run).
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await page.evaluate((a) => window.open(a), `${suite.server.other}/landing.html?kind=share`);
    await settle();
    assert.equal(external.length, 2);
    assert.equal(context.pages().length, 1);
  }, 'kinds.html'));

test('clicks the script leaves alone keep their default', async (t) => {
  const cases = [
    { name: 'mailto link', click: (p) => p.click('#mailto'), seen: [{ id: 'mailto', defaultPrevented: false }] },
    { name: 'anchor without href', click: (p) => p.click('#no-href'), seen: [{ id: 'no-href', defaultPrevented: false }] },
    { name: 'element outside any link', click: (p) => p.click('#button'), seen: [{ id: 'button', defaultPrevented: false }] },
    { name: 'scripted click on a target without closest',
      click: (p) => p.evaluate(() => document.dispatchEvent(new MouseEvent('click', { bubbles: true }))), seen: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({}, async ({ page, external, settle }) => {
      await c.click(page);
      await settle();
      assert.deepEqual(external, []);
      assert.deepEqual(await page.evaluate(() => window.seen), c.seen);
      assert.equal(page.url(), `${suite.server.home}/links.html`);
    }));
  }
});

test('same-origin links navigate inside the window', async (t) => {
  const cases = [
    { name: 'no target', click: '#same', search: '?via=plain' },
    { name: 'relative href, target _self', click: '#same-self', search: '?via=self' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({}, async ({ page, external, settle }) => {
      const landing = `${suite.server.home}/landing.html${c.search}`;
      await Promise.all([page.waitForURL(landing), page.click(c.click)]);
      assert.equal(requestsFor(landing).length, 1);
      await settle();
      assert.deepEqual(external, []);
    }));
  }
});

test('same-origin new windows are left to the browser', async (t) => {
  const cases = [
    { name: 'link with target _blank', open: (p) => p.click('#same-blank'), search: '?via=blank' },
    { name: 'window.open with a relative address',
      open: (p) => p.evaluate(() => { window.open('landing.html?via=open'); }), search: '?via=open' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({}, async ({ page, external, settle }) => {
      const [popup] = await Promise.all([page.waitForEvent('popup'), c.open(page)]);
      await popup.waitForURL(`${suite.server.home}/landing.html${c.search}`);
      assert.equal(page.url(), `${suite.server.home}/links.html`);
      await settle();
      assert.deepEqual(external, []);
    }));
  }
});

test('window.open: other origins go to klOpenExternal, the rest to the saved window.open', async (t) => {
  const other = suite.server.other;
  const port = suite.server.port;
  // external: the absolute address klOpenExternal must receive (and null
  // returned); without it the call must reach the saved window.open as is.
  const cases = [
    { name: 'no address', args: [] },
    { name: 'empty address', args: [''] },
    { name: 'same origin, absolute, with target and features', args: [`${suite.server.home}/landing.html`, 'w', 'popup'] },
    { name: 'same origin, relative', args: ['landing.html?x=1'] },
    { name: 'same origin, target _self', args: ['/landing.html', '_self'] },
    { name: 'malformed host', args: ['http://[bad/'] },
    { name: 'port out of range', args: ['https://example.org:99999/', '_blank'] },
    { name: 'other origin, http', args: [`${other}/landing.html?q=1#part`], external: `${other}/landing.html?q=1#part` },
    { name: 'other origin, https', args: [`https://127.0.0.1:${port}/x`], external: `https://127.0.0.1:${port}/x` },
    { name: 'other origin, target _self', args: [`${other}/landing.html`, '_self'], external: `${other}/landing.html` },
    { name: 'other origin, upper-case scheme', args: [`HTTPS://LOCALHOST:${port}`], external: `https://localhost:${port}/` },
    { name: 'scheme-relative address is made absolute', args: [`//localhost:${port}/a b`], external: `${other}/a%20b` },
    { name: 'mailto', args: ['mailto:someone@example.org?subject=Hi'], external: 'mailto:someone@example.org?subject=Hi' },
    { name: 'about:blank', args: ['about:blank'], external: 'about:blank' },
    { name: 'data address', args: ['data:text/html,<p>hi</p>'], external: 'data:text/html,<p>hi</p>' },
    { name: 'javascript address', args: ['javascript:alert(1)'], external: 'javascript:alert(1)' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({ withSpy: true }, async ({ page, external, settle }) => {
      const result = await page.evaluate((args) => {
        const returned = window.open(...args);
        return { returned, open0: window.__open0Calls };
      }, c.args);
      await settle();
      if (c.external) {
        assert.deepEqual(external, [c.external]);
        assert.equal(result.returned, null);
        assert.deepEqual(result.open0, []);
        assert.equal(page.url(), `${suite.server.home}/links.html`);
      } else {
        assert.deepEqual(external, []);
        assert.equal(result.returned, 'open0-result');
        const passed = [0, 1, 2].map((i) => c.args[i]);
        assert.deepEqual(result.open0, [{ args: passed, receiverIsWindow: true }]);
      }
    }));
  }
});

test('a refused klOpenExternal call leaves no error in the page', () =>
  onLinksPage({ reject: true }, async ({ page, external, settle }) => {
    await page.click('#cross-http');
    assert.equal(await page.evaluate((o) => window.open(`${o}/x`), suite.server.other), null);
    await settle();
    assert.deepEqual(external, [`${suite.server.other}/landing.html?via=http`, `${suite.server.other}/x`]);
  }));

test('every new document gets the script again', () =>
  onLinksPage({}, async ({ page, external, settle }) => {
    await Promise.all([page.waitForURL(/landing\.html/), page.click('#same')]);
    await page.click('#cross-http');
    await settle();
    assert.deepEqual(external, [`${suite.server.other}/elsewhere.html`]);
    assert.equal(page.url(), `${suite.server.home}/landing.html?via=plain`);
  }));

// Init scripts arrive wrapped in a function, which would hide a top-level
// declaration; the program adds the text at global scope, so this test does too.
test('the script adds no globals besides replacing window.open', async () => {
  const tab = await openContext(suite.browser, { withScript: false });
  try {
    const { page } = tab;
    await page.goto(`${suite.server.home}/landing.html`);
    const globals = () => page.evaluate(() => ({
      names: Object.getOwnPropertyNames(window).sort(),
      nativeOpen: Function.prototype.toString.call(window.open).includes('[native code]'),
    }));
    const before = await globals();
    await page.addScriptTag({ content: routingScript(suite.server.home) });
    const after = await globals();
    assert.deepEqual(after.names, before.names);
    assert.equal(before.nativeOpen, true);
    assert.equal(after.nativeOpen, false);
    assert.deepEqual(tab.errors, []);
  } finally {
    await tab.context.close();
  }
});

// The page's own origin and the application's stay; only a third leaves.
test('on a page of another origin, links to the application and to its own origin stay', async (t) => {
  const cases = [
    { name: 'back to the application', link: '#to-app', to: () => `${suite.server.home}/landing.html?via=back-to-app` },
    { name: 'its own origin', link: '#to-own', to: () => `${suite.server.other}/landing.html?via=own` },
    { name: 'a third origin', link: '#to-third', to: () => `http://127.0.0.2:${suite.server.port}/landing.html?via=third`,
      leaves: true },
    { name: 'window.open of the application', open: () => `${suite.server.home}/landing.html?via=open-app` },
    { name: 'window.open of a third origin', open: () => `http://127.0.0.2:${suite.server.port}/x`, leaves: true },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({ withSpy: true }, async ({ page, external, settle }) => {
      const address = (c.to || c.open)();
      if (c.open) {
        await page.evaluate((a) => { window.open(a); }, address);
      } else if (c.leaves) {
        await page.click(c.link);
      } else {
        await Promise.all([page.waitForURL(address), page.click(c.link)]);
      }
      await settle();
      assert.deepEqual(external, c.leaves ? [address] : []);
      if (c.open) {
        const open0 = await page.evaluate(() => window.__open0Calls.map((call) => call.args[0]));
        assert.deepEqual(open0, c.leaves ? [] : [address]);
      } else if (c.leaves) {
        assert.equal(page.url(), `${suite.server.other}/foreign.html`);
      }
    }, 'foreign.html', suite.server.other));
  }
});

// The page's own click handlers have the last word on where a link goes;
// the script judges the address they leave, unless they cancel the click.
test("a link is judged again once the page's own click handlers have run", async (t) => {
  const cases = [
    { name: 'a handler swaps in another site', link: '#rewritten',
      external: [`${suite.server.other}/landing.html?via=rewritten`] },
    { name: 'a handler swaps and cancels', link: '#rewritten-cancelled', external: [] },
    { name: 'a handler sends the window itself', link: '#scripted', external: [],
      lands: `${suite.server.other}/landing.html?via=scripted` },
  ];
  for (const c of cases) {
    await t.test(c.name, () => onLinksPage({}, async ({ page, context, external, settle }) => {
      if (c.lands) {
        await Promise.all([page.waitForURL(c.lands), page.click(c.link)]);
      } else {
        await page.click(c.link);
        await settle();
        assert.equal(page.url(), `${suite.server.home}/late.html`);
      }
      await settle();
      assert.deepEqual(external, c.external);
      assert.equal(context.pages().length, 1);
      assert.deepEqual(requestsFor(`${suite.server.home}/landing.html?via=first`), []);
    }, 'late.html'));
  }
});

// A frame's link that takes the whole window elsewhere leaves like any other,
// even to the frame's own site; to the application, or in the frame, it stays.
test('in a frame of another origin, a link aimed at the whole window leaves unless it goes to the application',
  async (t) => {
    const cases = [
      { name: "target _top, the frame's own site", link: '#top', external: (o) => [`${o.other}/landing.html?via=top`] },
      { name: 'target _parent', link: '#parent', external: (o) => [`${o.other}/landing.html?via=parent`] },
      { name: 'target _top, the application', link: '#app-top', top: (o) => `${o.home}/landing.html?via=app-top` },
      { name: 'in the frame itself', link: '#self', frame: (o) => `${o.other}/landing.html?via=self` },
      { name: 'target _top by the document\'s <base target>', link: '#base-top', in: /base_frame/,
        external: (o) => [`${o.other}/landing.html?via=base-top`] },
      { name: 'its own target over <base target>', link: '#base-self', in: /base_frame/,
        frame: (o) => `${o.other}/landing.html?via=base-self` },
    ];
    for (const c of cases) {
      await t.test(c.name, () => onLinksPage({}, async ({ page, external, settle }) => {
        const frame = page.frame({ url: c.in || /top_frame/ });
        if (c.top) {
          await Promise.all([page.waitForURL(c.top(suite.server)), frame.click(c.link)]);
        } else if (c.frame) {
          await Promise.all([frame.waitForURL(c.frame(suite.server)), frame.click(c.link)]);
        } else {
          await frame.click(c.link);
        }
        await settle();
        assert.deepEqual(external, c.external ? c.external(suite.server) : []);
        if (!c.top) assert.equal(page.url(), `${suite.server.home}/top.html`);
      }, 'top.html'));
    }
  });
