// Racing a run's ghost in the page, in a real browser (Debian's Chromium through playwright-core)
// against a real zq-scores serving the page under /play/: a run verified as the day's daily run
// is offered as "Race today's best" and raced from the board's "race" link; the raced picture is
// the desktop's `--race` picture at the same pass, with the ghost shown, hidden by G or the page's
// button, and at the opacity chosen, and the choice is remembered by the next race; a race whose
// run does not come or is refused says why on one line.
//
//   node race_test.mjs SITE_DIR NATIVE_ZQ NATIVE_GAME_DIR REPLAYS_DIR ZQ_SCORES [SCREENSHOT_DIR]
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test as nodeTest } from 'node:test';

import { chromium } from 'playwright-core';

import { canvasDifference, keepScreenshot } from './page_pictures.mjs';

if (process.argv.length < 7) {
  console.error('usage: race_test.mjs SITE_DIR NATIVE_ZQ NATIVE_GAME_DIR REPLAYS_DIR ZQ_SCORES [SCREENSHOT_DIR]');
  process.exit(2);
}
const [siteDir, nativeZq, nativeGameDir, replaysDir, zqScores] =
    process.argv.slice(2, 7).map((p) => path.resolve(p));
const screenshotDir = process.argv[7];

const ChromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                      '--disable-background-networking', '--disable-component-update',
                      '--disable-sync'];
const test = (name, body) => nodeTest(name, {timeout: 240000}, body);
// The raced run: the first lines of a whole recorded game on the day's seed, under a name that
// holds what an address must encode.
const GhostName = 'Bo & the ghost?';
const GhostLines = 400;
// The player's side of the exact pictures: a whole recorded game, which takes the ghost's route
// through stage 1, held still for a while early in the stage, so that at RacedPasses the ghost is
// on the map and ahead, apart from the player. The hook plays it twice as fast.
const PlayerReplay = 'player.txt';
const PlayerWait = {afterPasses: 260, passes: 90};
const RacedPasses = 480;
const RacedSpeed = 2;
const FainterPercent = 30;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zq-race-test-'));
// The site as built, with the test's own files beside it under test/ (same origin as the API).
const site = path.join(work, 'site');
fs.cpSync(siteDir, site, {recursive: true});
const testFiles = path.join(site, 'test');
fs.mkdirSync(testFiles);
fs.writeFileSync(path.join(testFiles, PlayerReplay), withWait(
    fs.readFileSync(path.join(replaysDir, 'full-1.txt'), 'utf8'), PlayerWait));

// A replay's text with `wait.passes` passes of no input after its step that reaches
// `wait.afterPasses`.
function withWait(text, wait) {
  let passes = 0;
  let waited = false;
  return text.split('\n').flatMap((line) => {
    const step = /^(\d+) (\d+)$/.exec(line);
    if (!step || waited) return [line];
    passes += Number(step[1]);
    if (passes < wait.afterPasses) return [line];
    waited = true;
    return [line, `${wait.passes} 0`];
  }).join('\n');
}

// ---- The desktop program ----

const native = path.join(work, 'native');
fs.mkdirSync(native);
for (const file of fs.readdirSync(nativeGameDir)) {
  if (file.endsWith('.dat') && file !== 'data.dat') {
    fs.copyFileSync(path.join(nativeGameDir, file), path.join(native, file));
  }
}

function nativeRun(args) {
  return execFileSync(nativeZq, args, {cwd: native, stdio: ['ignore', 'pipe', 'pipe']}).toString();
}

// What the desktop says on standard error when it refuses `args`, and its exit code.
function nativeRefusal(args) {
  try {
    nativeRun(args);
  } catch (error) {
    return {status: error.status, line: error.stderr.toString().trim()};
  }
  return {status: 0, line: ''};
}

// The desktop's picture of the raced run at RacedPasses (`extra`: the look asked for), as a URL of
// the test's files; the ghost's run is native/ghost.zqr, the page's own name for it.
function racedPicture(name, extra) {
  nativeRun(['--headless', '--play', path.join(testFiles, PlayerReplay), '--frames',
             String(RacedPasses), '--screenshot', path.join(testFiles, name + '.png'),
             ...extra]);
  return 'test/' + name + '.png';
}

// ---- The score server and the browser ----

async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const {port} = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

let scores;
let origin;
let browserServer;
let browserPid;
let browser;

process.on('exit', () => {
  for (const pid of [browserPid, scores && scores.exitCode === null ? scores.pid : undefined]) {
    if (pid) try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
});

before(async () => {
  const port = await freePort();
  origin = `http://127.0.0.1:${port}`;
  scores = spawn(zqScores, ['serve', '--listen', `127.0.0.1:${port}`, '--store',
                            'sqlite:' + path.join(work, 'scores.db'), '--workers', '1', '--data',
                            native, '--site', site],
                 {stdio: ['ignore', 'inherit', 'inherit']});
  const deadline = Date.now() + 30000;
  for (;;) {
    const answer = await fetch(origin + '/healthz').catch(() => null);
    if (answer && answer.ok) break;
    assert.ok(Date.now() < deadline && scores.exitCode === null, 'zq-scores serve did not answer');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  browserServer = await chromium.launchServer({
    executablePath: '/usr/bin/chromium', headless: true, args: ChromiumArgs});
  browserPid = browserServer.process().pid;
  browser = await chromium.connect(browserServer.wsEndpoint());
});

after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (browserServer) await browserServer.close().catch(() => {});
  if (browserPid) {
    try { process.kill(browserPid, 'SIGKILL'); } catch { /* already gone */ }
  }
  if (scores && scores.exitCode === null) {
    scores.kill('SIGTERM');
    await new Promise((resolve) => scores.once('exit', resolve));
  }
  fs.rmSync(work, {recursive: true, force: true});
});

async function api(pathname, options) {
  const answer = await fetch(origin + pathname, options);
  const body = await answer.json();
  assert.ok(answer.ok, `${pathname} answered ${answer.status}: ${JSON.stringify(body)}`);
  return body;
}

// The ghost's run, verified on the day's board: {id, daily, text}; and the opacity a race starts
// with when the player has chosen none. Both set by the first case.
let ghost = null;
let defaultOpacity = null;

async function submitDailyRun() {
  const daily = await api('/api/daily');
  const full = fs.readFileSync(path.join(replaysDir, 'full-2.txt'), 'utf8');
  const text = full.split('\n').slice(0, GhostLines).join('\n').replace(/^seed \d+$/m,
                                                                        'seed ' + daily.seed) + '\n';
  const {id} = await api('/api/runs?name=' + encodeURIComponent(GhostName),
                         {method: 'POST', body: text});
  const deadline = Date.now() + 120000;
  for (;;) {
    const run = await api('/api/runs/' + id);
    if (run.status !== 'queued') {
      assert.equal(run.status, 'verified', JSON.stringify(run));
      assert.equal(run.daily, daily.date);
      break;
    }
    assert.ok(Date.now() < deadline, 'the run was not judged in time');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  // The desktop races the very text the page fetches.
  const served = await (await fetch(`${origin}/runs/${id}.zqr`)).text();
  fs.writeFileSync(path.join(native, 'ghost.zqr'), served);
  return {id, daily, text: served};
}

// ---- The page ----

async function openPage() {
  const context = await browser.newContext({viewport: {width: 1000, height: 860}});
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  return {context, page, errors};
}

async function waitForState(page, state, timeout = 90000) {
  await page.waitForFunction((s) => window.zqPage && window.zqPage.state === s, state, {timeout});
}

// Once the program plays and has said it races: the ghost's look as the program has it.
async function waitForRace(page) {
  await page.waitForFunction(() => zqPage.race && zqPage.race.shown !== null, null,
                             {timeout: 90000});
  return page.evaluate(() => ({name: zqPage.race.name, shown: zqPage.race.shown,
                               opacity: zqPage.race.opacity}));
}

// The opacity control moved to `percent`, as a pointer dragging it does (the arrow keys are the
// game's).
async function setOpacity(page, percent) {
  await page.evaluate((n) => {
    const control = document.getElementById('race-opacity');
    control.value = String(n);
    control.dispatchEvent(new Event('input', {bubbles: true}));
  }, percent);
}

function storedLook(page) {
  return page.evaluate(() => [localStorage.getItem('zq-ghost-shown'),
                              localStorage.getItem('zq-ghost-opacity')]);
}

async function shoot(page, name) {
  await keepScreenshot(page, screenshotDir, name);
}

// A game begun from the title (its fade-in, then Z) and played a few seconds, the player still.
async function beginGame(page) {
  await page.waitForTimeout(2500);
  await page.keyboard.press('z');
  await page.waitForTimeout(6000);
}

test('"Race today\'s best" waits for a verified run of the day, then races it in the daily challenge', async () => {
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/play/');
  await page.waitForFunction(() => zqPage.runs.server === 'yes');
  await page.waitForFunction(() => zqPage.race.bestLooked);
  assert.equal(await page.isVisible('#daily'), true);
  assert.equal(await page.isVisible('#race-best'), false, 'no run of the day yet');
  assert.equal(await page.isVisible('#race'), false, 'no race, no ghost controls');

  ghost = await submitDailyRun();
  await page.reload();
  await page.waitForFunction(() => zqPage.race.bestLooked);
  assert.equal(await page.isVisible('#race-best'), true);
  await shoot(page, 'race-best-offered');
  await Promise.all([page.waitForURL(/\?daily&race=/), page.click('#race-best')]);
  const query = new URL(page.url()).searchParams;
  assert.deepEqual([query.get('race'), query.get('name')], [`/runs/${ghost.id}.zqr`, GhostName]);
  // The day's seed for the player, the day's best beside it, as the program says it races.
  const race = await waitForRace(page);
  assert.equal(await page.evaluate(() => zqPage.runs.daily.seed), ghost.daily.seed);
  assert.deepEqual([race.name, race.shown], [GhostName, true]);
  defaultOpacity = race.opacity;
  assert.match(await page.textContent('#status'), /^Racing Bo & the ghost\?; G shows or hides/);
  assert.equal(await page.isVisible('#race'), true);
  assert.equal(await page.isVisible('#race-best'), false, 'already racing it');
  await beginGame(page);
  await shoot(page, 'race-daily-best');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the board\'s race link races the run; G and the button hide and show the ghost, remembered', async () => {
  assert.ok(ghost, 'the run of the day was verified');
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/');
  await page.waitForSelector('body[data-loaded="yes"]');
  const row = page.locator('#alltime tbody tr', {hasText: GhostName});
  assert.equal(await row.count(), 1);
  await Promise.all([page.waitForURL(/\/play\/\?race=/),
                     row.locator('a', {hasText: 'race'}).click()]);
  assert.deepEqual(await waitForRace(page),
                   {name: GhostName, shown: true, opacity: defaultOpacity});
  await beginGame(page);
  await shoot(page, 'race-board-shown');

  await page.keyboard.press('g');
  assert.equal(await page.evaluate(() => zqPage.race.shown), false, 'G hides it');
  assert.equal(await page.textContent('#race-toggle'), 'Show the ghost');
  assert.deepEqual(await storedLook(page), ['0', String(defaultOpacity)]);
  await page.waitForTimeout(500);
  await shoot(page, 'race-board-hidden');
  await page.click('#race-toggle');
  assert.equal(await page.evaluate(() => zqPage.race.shown), true, 'the button shows it');
  assert.deepEqual(await storedLook(page), ['1', String(defaultOpacity)]);
  // The program holds an opacity to the range --ghost-opacity takes, which the control offers.
  const range = await page.evaluate(() => [Module._zq_race_set_ghost_opacity(-5),
                                           Module._zq_race_set_ghost_opacity(500)]);
  assert.deepEqual(range, await page.evaluate(() => {
    const control = document.getElementById('race-opacity');
    return [Number(control.min), Number(control.max)];
  }));
  await setOpacity(page, FainterPercent);
  assert.equal(await page.evaluate(() => zqPage.race.opacity), FainterPercent);
  assert.deepEqual(await storedLook(page), ['1', String(FainterPercent)]);
  await page.keyboard.press('g');
  assert.equal(await page.evaluate(() => zqPage.race.shown), false);

  // The next race starts as this one was left: the program says so before any key.
  await page.reload();
  assert.deepEqual(await waitForRace(page),
                   {name: GhostName, shown: false, opacity: FainterPercent});
  assert.equal(await page.textContent('#race-toggle'), 'Show the ghost');
  assert.equal(await page.inputValue('#race-opacity'), String(FainterPercent));
  assert.deepEqual(errors, []);
  await context.close();
});

test('the raced picture is the desktop\'s race at the same pass: shown, hidden by G or the button, fainter, each remembered', async () => {
  assert.ok(ghost, 'the run of the day was verified');
  const name = ['--race', 'ghost.zqr', '--ghost-name', GhostName];
  const pictures = {
    alone: racedPicture('alone', []),
    shown: racedPicture('shown', name),
    hidden: racedPicture('hidden', [...name, '--hide-ghost']),
    fainter: racedPicture('fainter', [...name, '--ghost-opacity', String(FainterPercent)]),
  };
  // The fixture shows what it must: the ghost on the map, and the corner without it.
  const bytes = Object.fromEntries(Object.entries(pictures).map(
    ([look, url]) => [look, fs.readFileSync(path.join(site, url))]));
  for (const [a, b] of [['shown', 'hidden'], ['hidden', 'alone'], ['shown', 'fainter']]) {
    assert.ok(!bytes[a].equals(bytes[b]), `the desktop's ${a} and ${b} pictures differ`);
  }

  const {context, page, errors} = await openPage();
  const raced = `${origin}/play/?race=${encodeURIComponent(`/runs/${ghost.id}.zqr`)}` +
                `&name=${encodeURIComponent(GhostName)}&test-seed=1&replay=test/${PlayerReplay}` +
                `&frames=${RacedPasses}&speed=${RacedSpeed}`;
  // Each start: what is done as soon as the program races, then the picture at its last pass and
  // the look the browser keeps.
  const toggleButton = (p) => p.click('#race-toggle');
  const fainter = (p) => setOpacity(p, FainterPercent);
  const usual = String(defaultOpacity);
  const faint = String(FainterPercent);
  for (const [what, act, startsShown, picture, kept] of [
    ['a first race', null, true, 'shown', ['1', usual]],
    ['G pressed while racing', (p) => p.keyboard.press('g'), true, 'hidden', ['0', usual]],
    ['the next race, remembered', null, false, 'hidden', ['0', usual]],
    ['the button pressed while racing', toggleButton, false, 'shown', ['1', usual]],
    ['the opacity set while racing', fainter, true, 'fainter', ['1', faint]],
    ['the next race, remembered', null, true, 'fainter', ['1', faint]],
  ]) {
    await page.goto(raced);
    assert.equal((await waitForRace(page)).shown, startsShown, what);
    if (act) {
      await act(page);
      // Done before the last pass: the run still plays.
      assert.equal(await page.evaluate(() => zqPage.state), 'running', what);
    }
    await waitForState(page, 'ended');
    assert.equal(await canvasDifference(page, pictures[picture]), 0, `${what}: the ${picture} picture`);
    assert.deepEqual(await storedLook(page), kept, what);
    await shoot(page, 'race-picture-' + what.replace(/[^a-z]+/g, '-'));
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a race whose run does not come, or that the program refuses, says why on one line', async () => {
  assert.ok(ghost, 'the run of the day was verified');
  const notARun = 'nothing to race\n';
  const otherRules = /^rules \d+$/m.test(ghost.text)
                         ? ghost.text.replace(/^rules \d+$/m, 'rules 9999')
                         : ghost.text.replace(/^seed (\d+)$/m, 'seed $1\nrules 9999');
  fs.writeFileSync(path.join(testFiles, 'not-a-run.zqr'), notARun);
  fs.writeFileSync(path.join(testFiles, 'other-rules.zqr'), otherRules);
  const longName = 'n'.repeat(25);
  // The program's own refusal is the desktop's, of the same text under the same file name.
  const refusal = (text, extra = []) => {
    fs.writeFileSync(path.join(native, 'ghost.zqr'), text);
    const said = nativeRefusal(['--headless', '--race', 'ghost.zqr', '--frames', '1', ...extra]);
    assert.equal(said.status, 2, `the desktop refuses the race: ${said.line}`);
    assert.equal(said.line.split('\n').length, 1);
    return 'The race could not start: ' + said.line;
  };
  const cases = [
    ['/runs/999999.zqr', '',
     'The race could not start: the run at /runs/999999.zqr did not come (404 Not Found).'],
    ['test/not-a-run.zqr', '', refusal(notARun)],
    ['test/other-rules.zqr', '', refusal(otherRules)],
    [`/runs/${ghost.id}.zqr`, longName, refusal(ghost.text, ['--ghost-name', longName])],
  ];
  fs.writeFileSync(path.join(native, 'ghost.zqr'), ghost.text);
  const {context, page, errors} = await openPage();
  for (const [run, name, said] of cases) {
    await page.goto(`${origin}/play/?race=${encodeURIComponent(run)}` +
                    (name ? `&name=${encodeURIComponent(name)}` : ''));
    await waitForState(page, 'ended');
    assert.equal(await page.textContent('#status'), said, run);
    assert.equal(await page.isVisible('#again'), true);
    assert.equal(await page.isVisible('#race'), false);
  }
  await shoot(page, 'race-refused');
  // The page's own requests that failed (the missing run) are the browser's to report.
  assert.deepEqual(errors.filter((e) => !/404/.test(e)), []);
  await context.close();
});
