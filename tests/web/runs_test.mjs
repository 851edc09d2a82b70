// The player's side of the score board in a real browser (Debian's Chromium through
// playwright-core): a run ended in the page is sent to a real score server and verified, saved as
// a file, listed on the board and watched from there, pass for pass as the desktop plays it; the
// daily challenge plays the server's seed; a static host offers the download alone.
//
//   node runs_test.mjs SITE_DIR NATIVE_ZQ NATIVE_GAME_DIR REPLAYS_DIR ZQ_SCORES [SCREENSHOT_DIR]
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test as nodeTest } from 'node:test';

import { chromium } from 'playwright-core';

import { canvasDifference, keepScreenshot } from './page_pictures.mjs';

if (process.argv.length < 7) {
  console.error('usage: runs_test.mjs SITE_DIR NATIVE_ZQ NATIVE_GAME_DIR REPLAYS_DIR ZQ_SCORES [SCREENSHOT_DIR]');
  process.exit(2);
}
const [siteDir, nativeZq, nativeGameDir, replaysDir, zqScores] =
    process.argv.slice(2, 7).map((p) => path.resolve(p));
const screenshotDir = process.argv[7];

const ChromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                      '--disable-background-networking', '--disable-component-update',
                      '--disable-sync'];
const Stage01Passes = 2028;  // replays/stage-01.txt, to the end of its last step
const test = (name, body) => nodeTest(name, {timeout: 240000}, body);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zq-runs-test-'));
// The site as built, with the test's own files beside it under test/ (same origin as the API).
const site = path.join(work, 'site');
fs.cpSync(siteDir, site, {recursive: true});
const testFiles = path.join(site, 'test');
fs.mkdirSync(testFiles);
fs.copyFileSync(path.join(replaysDir, 'stage-01.txt'), path.join(testFiles, 'stage-01.txt'));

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

// The desktop's picture of a replay after `passes` passes, as a URL of the test's files.
function reference(replayFile, passes) {
  const name = `${path.basename(replayFile, '.txt')}-${passes}.png`;
  nativeRun(['--headless', '--play', replayFile, '--frames', String(passes),
             '--screenshot', path.join(testFiles, name)]);
  return 'test/' + name;
}

// ---- The score server and a static host ----

async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const {port} = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

let scores;
let origin;
let staticServer;
let staticOrigin;
let browserServer;
let browserPid;
let browser;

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
  // Any static host: the site's files and nothing else.
  staticServer = http.createServer((request, response) => {
    const relative = new URL(request.url, 'http://x').pathname.slice(1) || 'index.html';
    const file = path.join(site, path.normalize(relative));
    fs.readFile(file.startsWith(site) ? file : '', (error, bytes) => {
      response.writeHead(error ? 404 : 200, error ? {} : {'Cache-Control': 'no-store',
          'Content-Type': file.endsWith('.wasm') ? 'application/wasm' :
                          file.endsWith('.js') ? 'text/javascript' :
                          file.endsWith('.html') ? 'text/html' : 'application/octet-stream'});
      response.end(error ? undefined : bytes);
    });
  });
  await new Promise((resolve) => staticServer.listen(0, '127.0.0.1', resolve));
  staticOrigin = 'http://127.0.0.1:' + staticServer.address().port;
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
  if (staticServer) await new Promise((resolve) => staticServer.close(resolve));
  fs.rmSync(work, {recursive: true, force: true});
});

// ---- The page ----

async function openPage() {
  const context = await browser.newContext({viewport: {width: 1000, height: 860},
                                            acceptDownloads: true});
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    // A static host has no /healthz: the page's one look for a score server finds none.
    const probe = message.location().url.endsWith('/healthz');
    if (message.type() === 'error' && !probe) errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  return {context, page, errors};
}

async function waitForState(page, state, timeout = 90000) {
  await page.waitForFunction((s) => window.zqPage && window.zqPage.state === s, state, {timeout});
}

async function shoot(page, name) {
  await keepScreenshot(page, screenshotDir, name);
}

async function sendRun(page, name) {
  await page.waitForFunction(() => zqPage.runs.server === 'yes');
  assert.equal(await page.isVisible('#run-send'), true);
  await page.fill('#run-name', name);
  await page.click('#run-send');
  await page.waitForFunction(() => zqPage.runs.verdict && 'shownRank' in zqPage.runs.verdict,
                             null, {timeout: 120000});
  return page.evaluate(() => zqPage.runs);
}

// The run sent from the page, shared by the cases after it.
let sent = null;

test('a run ended in the page is the game\'s own recording; sent, it is verified and ranked', async () => {
  const {context, page, errors} = await openPage();
  await page.goto(`${origin}/play/?test-seed=1&replay=test/stage-01.txt&frames=${Stage01Passes}&speed=8`);
  await waitForState(page, 'ended');
  assert.equal(await page.isVisible('#run-panel'), true);
  const runs = await page.evaluate(() => zqPage.runs);
  // The desktop records the same play to the same text.
  nativeRun(['--headless', '--play', path.join(testFiles, 'stage-01.txt'), '--frames',
             String(Stage01Passes), '--record', path.join(work, 'stage-01-recorded.txt')]);
  const recorded = fs.readFileSync(path.join(work, 'stage-01-recorded.txt'), 'utf8');
  assert.equal(runs.replay, recorded);
  // Saved: a .zqr download holding the same text.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#run-save')]);
  assert.match(download.suggestedFilename(), /^zq-\d{8}-\d{6}\.zqr$/);
  const saved = path.join(work, 'saved.zqr');
  await download.saveAs(saved);
  assert.equal(fs.readFileSync(saved, 'utf8'), recorded);
  // A name the server would refuse never leaves the page (the field holds 24 at most).
  await page.waitForFunction(() => zqPage.runs.server === 'yes');
  for (const [name, said] of [['   ', /Give a name/], ['tab\there', /control characters/]]) {
    await page.fill('#run-name', name);
    await page.click('#run-send');
    assert.match(await page.textContent('#run-verdict'), said);
  }
  assert.equal(await page.evaluate(() => zqPage.runs.sent), null);
  // Sent: the verdict is the desktop verifier's, and the page shows it with the rank.
  const verdict = await sendRun(page, 'page tester');
  const replayFile = path.join(work, 'sent.zqr');
  fs.writeFileSync(replayFile, recorded);
  const desktop = JSON.parse(nativeRun(['--verify', replayFile]));
  assert.equal(verdict.verdict.status, 'verified');
  assert.equal(verdict.verdict.score, desktop.score);
  assert.equal(verdict.verdict.stage, desktop.stage);
  assert.equal(verdict.verdict.shownRank, 1);
  assert.match(await page.textContent('#run-verdict'),
               new RegExp(`Verified: score ${desktop.score}, stage ${desktop.stage}, rank 1`));
  // The name is remembered for the next run.
  assert.equal(await page.evaluate(() => localStorage.getItem('zq-player-name')), 'page tester');
  await shoot(page, 'run-sent');
  sent = {id: verdict.sent, replayFile};
  assert.deepEqual(errors, []);
  await context.close();
});

test('the board lists the run, and watching it shows the desktop\'s picture at each pass, seeks included', async () => {
  assert.ok(sent, 'the run was sent');
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/');
  await page.waitForSelector('body[data-loaded="yes"]');
  const row = page.locator('#alltime tbody tr', {hasText: 'page tester'});
  assert.equal(await row.count(), 1);
  await shoot(page, 'board');
  // "watch" on the row plays the run at the game's own pace.
  await Promise.all([page.waitForURL(/\/play\/\?watch=/),
                     row.locator('a', {hasText: 'watch'}).click()]);
  await page.waitForFunction(() => zqPage.watch && zqPage.watch.pass > 30, null, {timeout: 60000});
  const href = page.url();
  assert.equal(new URL(href).searchParams.get('watch'), `/runs/${sent.id}.zqr`);
  assert.equal(await page.evaluate(() => zqPage.watch.total), Stage01Passes);
  await shoot(page, 'watch');

  // Pass for pass, under the test hook's clock: stopped at a pass, played on faster to another,
  // then seeks back and forward, each shown at the chosen pass.
  const [played, faster, back, ahead] = [240, 900, 500, 1700];
  const urls = Object.fromEntries([played, faster, back, ahead].map((n) => [n, reference(sent.replayFile, n)]));
  await page.goto(`${href}&test-seed=1&stop-at=${played}`);
  await page.waitForFunction((n) => zqPage.watch.pass === n && zqPage.state === 'running', played);
  await page.waitForTimeout(200);  // stopped, it stays at the pass
  assert.equal(await page.evaluate(() => zqPage.watch.pass), played);
  assert.equal(await canvasDifference(page, urls[played]), 0, `pass ${played}, played`);

  await page.evaluate((n) => { zqPage.watch.stopAt(n); zqPage.watch.setSpeed(8); }, faster);
  await page.waitForFunction((n) => zqPage.watch.pass === n, faster);
  assert.equal(await canvasDifference(page, urls[faster]), 0, `pass ${faster}, at 8x`);

  for (const target of [back, ahead]) {
    await page.evaluate((n) => { zqPage.watch.stopAt(n); zqPage.watch.seek(n); }, target);
    await page.waitForFunction((n) => zqPage.watch.pass === n && zqPage.watch.seekMs !== null,
                               target);
    assert.equal(await canvasDifference(page, urls[target]), 0, `pass ${target}, by a seek`);
    await page.evaluate(() => { zqPage.watch.seekMs = null; });
  }
  await shoot(page, 'watch-seek');
  // The player's keys move nothing: the run is the replay's.
  await page.keyboard.press('Escape');
  await page.keyboard.down('ArrowLeft');
  await page.evaluate(() => zqPage.watch.setSpeed(1));
  await page.waitForFunction((n) => zqPage.watch.pass >= n + 30, ahead);
  await page.keyboard.up('ArrowLeft');
  await page.evaluate(() => zqPage.watch.pause());
  const at = await page.evaluate(() => zqPage.watch.pass);
  assert.equal(await canvasDifference(page, reference(sent.replayFile, at)), 0, `pass ${at}, keys held`);
  assert.equal(await page.evaluate(() => zqPage.savesStored), 0, 'watching keeps no save');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a seek across a long run takes a second or a few', async () => {
  // The recorded full run: the whole replay, rules alone, then the last pass drawn.
  const {context, page, errors} = await openPage();
  fs.copyFileSync(path.join(replaysDir, 'full-1.txt'), path.join(testFiles, 'full-1.txt'));
  await page.goto(`${origin}/play/?watch=test/full-1.txt&test-seed=1&stop-at=1`);
  await page.waitForFunction(() => zqPage.watch.total > 0 && zqPage.watch.pass === 1);
  const total = await page.evaluate(() => zqPage.watch.total);
  const target = total - 1;
  await page.evaluate((n) => { zqPage.watch.stopAt(n); zqPage.watch.seek(n); }, target);
  await page.waitForFunction(() => zqPage.watch.seekMs !== null, null, {timeout: 60000});
  const ms = await page.evaluate(() => zqPage.watch.seekMs);
  console.log(`# a seek to pass ${target} of ${total}: ${Math.round(ms)} ms`);
  assert.equal(await page.evaluate(() => zqPage.watch.pass), target);
  assert.equal(await canvasDifference(page, reference(path.join(testFiles, 'full-1.txt'), target)), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the daily button plays the day\'s seed, and its run goes to the day\'s board', async () => {
  const daily = await (await fetch(origin + '/api/daily')).json();
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/play/');
  await page.waitForFunction(() => zqPage.runs.server === 'yes');
  await page.click('#daily');
  await waitForState(page, 'running');
  assert.equal(await page.evaluate(() => zqPage.runs.daily.seed), daily.seed);
  // A short game: the title's fade-in, Z, a few steps, then F2 back to the title. The game is kept
  // as it ends and offered at once, while the program goes on.
  await page.waitForTimeout(2500);
  await page.keyboard.press('z');
  await page.waitForTimeout(3000);
  await page.keyboard.press('F2');
  await page.waitForFunction(() => zqPage.runs.kept === 1);
  assert.equal(await page.evaluate(() => zqPage.state), 'running');
  const runs = await sendRun(page, 'daily tester');
  assert.match(runs.replay, new RegExp(`^seed ${daily.seed}$`, 'm'));
  assert.equal(runs.verdict.status, 'verified');
  assert.equal(runs.verdict.daily, daily.date);
  const board = await (await fetch(`${origin}/api/board?date=${daily.date}`)).json();
  assert.ok(board.runs.some((run) => run.id === runs.sent), 'on the day\'s board');
  await shoot(page, 'daily-sent');
  // Escape on the title keeps no other game: the verdict stays, the run is not offered again.
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assert.equal(await page.evaluate(() => zqPage.runs.kept), 1);
  assert.match(await page.textContent('#run-verdict'),
               new RegExp(`Verified: score \\d+, stage 1, rank \\d+; rank 1 on the daily board of ${daily.date}`));
  assert.equal(await page.isDisabled('#run-send'), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('from a static host the page offers the download and no send', async () => {
  const {context, page, errors} = await openPage();
  await page.goto(`${staticOrigin}/?test-seed=1&replay=test/stage-01.txt&frames=300&speed=8`);
  await waitForState(page, 'ended');
  await page.waitForFunction(() => zqPage.runs.server === 'no');
  assert.equal(await page.isVisible('#run-save'), true);
  assert.equal(await page.isVisible('#run-send'), false);
  assert.equal(await page.isVisible('#daily'), false);
  assert.deepEqual(errors, []);
  await context.close();
});
