// The page's run panel (web/run-panel.js) meeting each answer a score server can give to a run it
// sends: the panel's own code in node, around it only the few elements it uses and a server
// scripted through fetch (real Response objects, headers included). What the player reads, and
// whether the panel stops asking, are checked; the whole page in Chromium is runs_test.mjs.
//
//   node --test run_panel_test.mjs RUN_PANEL_JS
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const panelFile = process.argv[2];
if (!panelFile) {
  console.error('usage: run_panel_test.mjs RUN_PANEL_JS');
  process.exit(2);
}
const panelCode = fs.readFileSync(panelFile, 'utf8');

// An element as the panel uses it; anything it shows goes in as text, never as markup.
function element() {
  const listeners = {};
  return {
    hidden: true, disabled: false, value: '', textContent: '', href: '', download: '',
    focus() {},
    addEventListener(type, listener) { listeners[type] = listener; },
    fire(type, event = {}) { listeners[type](event); },
    set innerHTML(markup) { throw new Error('markup written into the page: ' + markup); },
  };
}

// A page holding the panel, whose server answers POST /api/runs with `posted` and each GET of the
// run with the next of `polls`. Returns the panel's elements, the waits it asked for and the GETs.
function pageWith(posted, polls) {
  const ids = ['run-panel', 'run-name', 'run-send', 'run-save', 'run-verdict', 'daily',
               'run-dismiss'];
  const elements = Object.fromEntries(ids.map((id) => [id, element()]));
  const seen = {polls: 0, waits: []};
  const answer = ({status, body, retryAfter}) =>
    new Response(body, {status, headers: retryAfter ? {'Retry-After': retryAfter} : {}});
  const fetch = async (url, init = {}) => {
    if (url === '/healthz') return new Response('ok\n');
    if (url.startsWith('/api/runs?') && init.method === 'POST') return answer(posted);
    if (url.startsWith('/api/runs/')) {
      const next = polls[Math.min(seen.polls, polls.length - 1)];
      seen.polls += 1;
      return answer(next);
    }
    return new Response('{"error":"no such page"}', {status: 404});
  };
  const stored = new Map();
  const context = vm.createContext({
    document: {getElementById: (id) => elements[id]},
    window: {zqPage: {}},
    location: {search: '', pathname: '/play/'},
    localStorage: {getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => stored.set(k, v),
                   removeItem: (k) => stored.delete(k)},
    URL: {createObjectURL: () => 'blob:run', revokeObjectURL() {}},
    // The panel's waits are noted and cut short, so a test takes no time of its own.
    setTimeout: (f, ms) => { seen.waits.push(ms); return setTimeout(f, 0); },
    fetch, Blob, URLSearchParams, JSON, Promise, Array, Number, Math, Error, String,
  });
  vm.runInContext(panelCode, context, {filename: panelFile});
  return {panel: context.ZqRunPanel, elements, seen, state: () => context.window.zqPage.runs};
}

async function settled(condition) {
  for (let i = 0; i < 200 && !condition(); ++i) await new Promise((r) => setTimeout(r, 5));
}

// The player sends the run that has just ended, and the panel says what came of it.
async function sendAndRead(posted, polls, done) {
  const page = pageWith(posted, polls);
  await page.panel.attach();
  page.panel.runKept('zq-replay 1\nseed 1\n10 0\n');
  page.elements['run-name'].value = 'tester';
  page.elements['run-send'].fire('click');
  await settled(() => done(page.elements['run-verdict'].textContent));
  await new Promise((r) => setTimeout(r, 30));  // nothing more is asked after the answer
  return {text: page.elements['run-verdict'].textContent, page};
}

const Queued = {status: 202, body: '{"id":7,"status":"queued"}'};
const Verified = {status: 200, body: '{"id":7,"status":"verified","score":57400,"stage":15,"rank":3}'};
const notSending = (text) => text !== '' && !text.startsWith('Sending') && !text.startsWith('Sent;');

test('each answer of the server is told in the player\'s words', async () => {
  const cases = [
    {what: 'verified', posted: Queued, polls: [Verified],
     text: 'Verified: score 57400, stage 15, rank 3.', sendable: false, polls_: 1},
    {what: 'not judged yet: no rejection, and the panel stops asking',
     posted: Queued, polls: [{status: 200, body: '{"id":7,"status":"unjudged","reason":""}'}],
     text: 'Not judged yet: the server could not judge the run; it will be tried again. This is ' +
           'not a rejection: the board will show it once it is judged.',
     sendable: false, polls_: 1},
    {what: 'sent first by another player: the server\'s own reason, and no sending again',
     posted: {status: 409, body: '{"error":"this run was sent before, under another name, as ' +
                                 'run 12","id":12}'}, polls: [],
     text: 'Sent by another player first: this run was sent before, under another name, as run 12.',
     sendable: false, polls_: 0},
    {what: 'this address\'s queue is full',
     posted: {status: 429, retryAfter: '60', body: '{"error":"this address has 4 runs waiting ' +
                                                   'to be played; send more once they are"}'},
     polls: [],
     text: 'The server is busy; try again in 60 s (this address has 4 runs waiting to be ' +
           'played; send more once they are).', sendable: true, polls_: 0},
    {what: 'the whole queue is full, with no wait in seconds',
     posted: {status: 503, retryAfter: 'Wed, 21 Oct 2026 07:28:00 GMT',
              body: '{"error":"the queue of runs to play is full; try again later"}'}, polls: [],
     text: 'The server is busy; try again later (the queue of runs to play is full; try again ' +
           'later).', sendable: true, polls_: 0},
    {what: 'a refusal stays "not sent", and its words stay text',
     posted: {status: 400, body: '{"error":"<img src=x onerror=alert(1)>"}'}, polls: [],
     text: 'The run was not sent: <img src=x onerror=alert(1)>', sendable: true, polls_: 0},
  ];
  for (const c of cases) {
    const {text, page} = await sendAndRead(c.posted, c.polls, notSending);
    assert.equal(text, c.text, c.what);
    assert.equal(!page.elements['run-send'].disabled, c.sendable, c.what + ': send');
    assert.equal(page.seen.polls, c.polls_, c.what + ': polls');
  }
});

test('a store busy while the verdict is awaited is asked again when it says', async () => {
  const busy = {status: 503, retryAfter: '3', body: '{"error":"the store is not answering"}'};
  const {text, page} = await sendAndRead(Queued, [busy, Verified],
                                         (t) => t.startsWith('Verified'));
  assert.equal(text, 'Verified: score 57400, stage 15, rank 3.');
  assert.deepEqual(page.seen.waits, [3000]);
  assert.equal(page.state().verdict.status, 'verified');
});
