// The score board as a visitor sees it: a real zq-scores on 127.0.0.1 with a store of its own,
// runs submitted and verified through its API, then the board page in Debian's Chromium, headless,
// driven through playwright-core (never a browser of its own).
//
//   node board_test.mjs ZQ_SCORES GAME_DIR REPLAYS_DIR [SCREENSHOT_DIR]
//
// SCREENSHOT_DIR, when given, receives board.png. The server and the browser are stopped by their
// process ids whatever happens.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

if (process.argv.length < 5) {
  console.error('usage: board_test.mjs ZQ_SCORES GAME_DIR REPLAYS_DIR [SCREENSHOT_DIR]');
  process.exit(2);
}
const [scoresBinary, gameDir, replaysDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const screenshotDir = process.argv[5];

const ChromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                      '--disable-background-networking', '--disable-component-update',
                      '--disable-sync'];
const PassesPerSecond = 60;
const SecondsToStart = 30;
const SecondsToVerify = 120;

// What the runs go in as. The markup name is 24 characters, the longest a name may be: were it
// written into the page as markup, the frame's handler would open a dialog.
const MarkupName = '<iframe onload=alert(1)>';
const ShortName = 'Ann Ordinary';
const DailyName = 'Bo & the daily';
// The first lines of the whole recorded game: a few stages in, far short of its score.
const ShortRunLines = 400;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zq-board-test-'));

// ---- The server ----

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

let serverProcess;
let serverExited;
let origin;

// Kills what is still running, by its id; safe to call more than once and from the exit handler.
function killByPid(pid) {
  if (!pid) return;
  try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
}

async function startServer() {
  const port = await freePort();
  origin = 'http://127.0.0.1:' + port;
  const log = fs.openSync(path.join(work, 'serve.log'), 'a');
  serverProcess = spawn(scoresBinary, [
    'serve', '--listen', '127.0.0.1:' + port, '--store', 'sqlite:' + path.join(work, 'runs.db'),
    '--workers', '2', '--data', gameDir], {stdio: ['ignore', log, log]});
  serverExited = new Promise((resolve) => serverProcess.on('exit', resolve));
  const deadline = Date.now() + SecondsToStart * 1000;
  while (Date.now() < deadline) {
    if (serverProcess.exitCode !== null) break;
    try {
      if ((await fetch(origin + '/healthz')).ok) return;
    } catch { /* not listening yet */ }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const said = fs.readFileSync(path.join(work, 'serve.log'), 'utf8');
  const how = serverProcess.exitCode !== null ? 'ended at start' : 'did not answer';
  throw new Error(`zq-scores serve ${how}: ${said}`);
}

// Asks the server to end (it finishes the verification in hand), and kills it after 20 s.
async function stopServer() {
  if (!serverProcess || serverProcess.exitCode !== null || serverProcess.signalCode) return;
  serverProcess.kill('SIGTERM');
  const timer = setTimeout(() => killByPid(serverProcess.pid), 20000);
  await serverExited;
  clearTimeout(timer);
}

async function api(pathname, options) {
  const answer = await fetch(origin + pathname, options);
  const body = await answer.json();
  assert.ok(answer.ok, `${pathname} answered ${answer.status}: ${JSON.stringify(body)}`);
  return body;
}

async function submit(replay, name) {
  const answer = await api('/api/runs?name=' + encodeURIComponent(name),
                           {method: 'POST', body: replay});
  return answer.id;
}

async function waitVerified(id) {
  const deadline = Date.now() + SecondsToVerify * 1000;
  for (;;) {
    const run = await api('/api/runs/' + id);
    if (run.status !== 'queued') {
      assert.equal(run.status, 'verified', `run ${id}: ${JSON.stringify(run)}`);
      return run;
    }
    assert.ok(Date.now() < deadline, `run ${id} still queued after ${SecondsToVerify} s`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// ---- The browser ----

let browserServer;
let browserPid;
let browser;

process.on('exit', () => {
  killByPid(browserPid);
  if (serverProcess && serverProcess.exitCode === null) killByPid(serverProcess.pid);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));

let runs;    // the three runs as the API gives them once verified
let daily;   // /api/daily

before(async () => {
  await startServer();
  const full = fs.readFileSync(path.join(replaysDir, 'full-2.txt'), 'utf8');
  const short = full.split('\n').slice(0, ShortRunLines).join('\n') + '\n';
  // The daily run: the same inputs on today's seed. It arrives long before its passes could have
  // been played, so the board marks it.
  daily = await api('/api/daily');
  const dailyRun = short.replace(/^seed \d+$/m, 'seed ' + daily.seed);
  assert.notEqual(dailyRun, short);
  const ids = [await submit(full, MarkupName), await submit(short, ShortName),
               await submit(dailyRun, DailyName)];
  runs = [];
  for (const id of ids) runs.push(await waitVerified(id));

  browserServer = await chromium.launchServer({
    executablePath: '/usr/bin/chromium', headless: true, args: ChromiumArgs});
  browserPid = browserServer.process().pid;
  browser = await chromium.connect(browserServer.wsEndpoint());
});

after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (browserServer) await browserServer.close().catch(() => {});
  killByPid(browserPid);
  browserPid = undefined;
  await stopServer();
  fs.rmSync(work, {recursive: true, force: true});
});

// Each table's rows as a visitor reads them, and what the page holds besides.
async function readBoard(page) {
  return page.evaluate(() => {
    const table = (id) => [...document.querySelectorAll(`#${id} tbody tr`)].map((tr) => {
      const cells = [...tr.cells];
      const links = [...tr.querySelectorAll('a')];
      const href = (text) => {
        const link = links.find((a) => a.textContent === text);
        return link ? link.getAttribute('href') : null;
      };
      return {
        cells: cells.map((td) => td.textContent),
        nameText: cells[1].firstChild ? cells[1].firstChild.nodeValue : '',
        nameElements: [...cells[1].children].map(
          (e) => e.tagName.toLowerCase() + '.' + e.className),
        href: href('watch'),
        raceHref: href('race'),
      };
    });
    return {
      alltime: table('alltime'),
      daily: table('daily'),
      dailyDate: document.getElementById('daily-date').textContent,
      dailySeed: document.getElementById('daily-seed').textContent,
      headings: [...document.querySelectorAll('h2')].map((h) => h.textContent),
      caveat: document.getElementById('caveat').textContent.replace(/\s+/g, ' '),
      status: document.getElementById('status').textContent,
      // The rows are built of these alone; anything else came from a name.
      injected: [...document.querySelectorAll(
        'tbody *:not(tr):not(td):not(a):not(span.fast)')].map((e) => e.tagName.toLowerCase()),
    };
  });
}

function playTime(passes) {
  const seconds = Math.floor(passes / PassesPerSecond);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// The row a run should have: place, name, score, stage, play time, date, watch and race.
function expectedCells(run, place, mark = '') {
  return [String(place), run.name + mark, String(run.score), String(run.stage),
          playTime(run.passes), run.submitted.slice(0, 10), 'watch race'];
}

// Where a row's watch link leads, as the game's page will read it.
function watchTarget(href) {
  const url = new URL(href, 'http://board.invalid/');
  return url.pathname + '?watch=' + url.searchParams.get('watch');
}

// What a row's race link asks of the game's page: every parameter as the page reads it, so a name
// holding & or markup must arrive whole and alone.
function raceTarget(href) {
  const url = new URL(href, 'http://board.invalid/');
  return [url.pathname, [...url.searchParams]];
}

test('the board shows the verified runs best first, every name as text', async () => {
  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  const page = await context.newPage();
  const dialogs = [];
  const errors = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(origin + '/');
  await page.waitForSelector('body[data-loaded="yes"]', {timeout: 30000});
  // Any handler a name could have slipped in has had its chance to run.
  await page.waitForTimeout(300);
  const board = await readBoard(page);
  if (screenshotDir) {
    fs.mkdirSync(screenshotDir, {recursive: true});
    await page.screenshot({path: path.join(screenshotDir, 'board.png'), fullPage: true});
  }
  await context.close();

  const [full, short, dailyRun] = runs;
  const fast = ' \u26a1';
  // The daily run's score depends on the day's seed; ties go to the one submitted first.
  const best = [...runs].sort((a, b) => b.score - a.score || a.id - b.id);
  const checks = [
    ['full-2 verified as the whole game', [full.score, full.stage], [57400, 15]],
    ['all-time rows, best first', board.alltime.map((r) => r.cells),
     best.map((run, i) => expectedCells(run, i + 1, run === dailyRun ? fast : ''))],
    ['the markup name is its own text', board.alltime[0].nameText, MarkupName],
    ['nothing inside a name cell but the daily mark', board.alltime.map((r) => r.nameElements),
     best.map((run) => (run === dailyRun ? ['span.fast'] : []))],
    ['no element from a name anywhere in the tables', board.injected, []],
    ['no dialog opened', dialogs, []],
    ['no script error', errors, []],
    ['each watch link plays its run', board.alltime.map((r) => watchTarget(r.href)),
     best.map((r) => `/play/?watch=/runs/${r.id}.zqr`)],
    ['each race link races its run under its name', board.alltime.map((r) => raceTarget(r.raceHref)),
     best.map((r) => ['/play/', [['race', `/runs/${r.id}.zqr`], ['name', r.name]]])],
    ['the daily section names today and its seed', [board.dailyDate, board.dailySeed],
     [daily.date, "Today's seed: " + daily.seed]],
    ['the daily board holds only the daily run, marked', board.daily.map((r) => r.cells),
     [expectedCells(dailyRun, 1, fast)]],
    ['the sections', board.headings, [`Today's daily ${daily.date}`, 'All-time top 100']],
    ['what a replay cannot prove', board.caveat.includes(
      'A replay proves a run is possible under the rules, not that a person played it by hand'),
     true],
    ['the status line is cleared once loaded', board.status, ''],
  ];
  // Every check is reported, not only the first that fails.
  const failures = [];
  for (const [what, got, want] of checks) {
    try {
      assert.deepEqual(got, want);
    } catch (error) {
      failures.push(what + ': ' + error.message);
    }
  }
  assert.ok(failures.length === 0, failures.join('\n\n'));
});
