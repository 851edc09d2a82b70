// The web page in a real browser: Debian's Chromium, headless, driven through playwright-core
// (never a browser of its own), against the site served from this process on 127.0.0.1.
// Pictures are compared with the desktop program's own screenshots, pixel for pixel.
//
//   node page_test.mjs SITE_DIR NATIVE_ZQ NATIVE_GAME_DIR REPLAYS_DIR [SCREENSHOT_DIR]
//
// SCREENSHOT_DIR, when given, receives pictures of the page (title, play, the ended run, a phone
// held either way, play with the touch controls, the offer of a new version).
// ZQ_SITE_FILES_DIR names the site's files under their own names (the web build's site-files/),
// from which the update case builds a second version of the site with web/stamp-site.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test as nodeTest } from 'node:test';

import { chromium } from 'playwright-core';

if (process.argv.length < 6) {
  console.error('usage: page_test.mjs SITE_DIR NATIVE_ZQ NATIVE_GAME_DIR REPLAYS_DIR [SCREENSHOT_DIR]');
  process.exit(2);
}
const [siteDir, nativeZq, nativeGameDir, replaysDir] = process.argv.slice(2, 6).map((p) => path.resolve(p));
const siteFilesDir = path.resolve(process.env.ZQ_SITE_FILES_DIR || path.join(siteDir, '..', 'site-files'));
const stampSite = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'web', 'stamp-site');
const screenshotDir = process.argv[6];

const ChromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                      '--disable-background-networking', '--disable-component-update',
                      '--disable-sync'];
const TitleFrames = 100;        // the title's fade-in is over by then
const TitleBlinkCycle = 13;     // passes per blink of the title's menu item
const Stage01Passes = 2028;     // replays/stage-01.txt

// A case that hangs fails by name after three minutes instead of holding the whole run.
const test = (name, body) => nodeTest(name, {timeout: 180000}, body);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zq-web-test-'));
const testFiles = path.join(work, 'served');  // served under /test/
fs.mkdirSync(testFiles);

// ---- The desktop program, for reference pictures ----

// A fresh game folder with the archives and, when given, a data.dat.
function nativeFolder(name, saveBytes) {
  const folder = path.join(work, name);
  fs.mkdirSync(folder);
  for (const file of fs.readdirSync(nativeGameDir)) {
    if (file.endsWith('.dat') && file !== 'data.dat') {
      fs.copyFileSync(path.join(nativeGameDir, file), path.join(folder, file));
    }
  }
  if (saveBytes) fs.writeFileSync(path.join(folder, 'data.dat'), saveBytes);
  return folder;
}

function nativeRun(folder, args) {
  execFileSync(path.resolve(nativeZq), ['--headless', ...args], {cwd: folder, stdio: 'pipe'});
}

// The desktop's screenshot after `frames` passes, served as /test/<name>.png.
function reference(folder, name, args) {
  const file = path.join(testFiles, name + '.png');
  nativeRun(folder, [...args, '--screenshot', file]);
  return '/test/' + name + '.png';
}

// ---- The server ----

const Types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm', '.png': 'image/png', '.ogg': 'audio/ogg',
               '.webmanifest': 'application/manifest+json'};
// Site files the server pretends not to have, for the bad-input cases, by their own names (the
// site names them by their contents: name.HASH.ext).
let hidden = new Set();
// Site files served as bytes that are no archive, by their own names.
let damaged = new Set();
const ownName = (pathname) => pathname.replace(/\.[0-9a-f]{12}(\.[^./]+)$/, '$1');
// The site being served: the update case serves a second version.
let siteRoot = siteDir;
// Site files whose request the server holds open, by their own names: 'silent' sends nothing,
// 'half' the headers (with the length) and half the bytes, 'half-unsized' the same without the
// length. The held responses, which releaseHeld() ends.
let stalled = new Map();
const held = new Set();

function hold(response, how, bytes, headers) {
  held.add(response);
  response.on('close', () => held.delete(response));
  if (how === 'silent') return;
  if (how === 'half-unsized') delete headers['Content-Length'];
  response.writeHead(200, headers);
  response.write(bytes.subarray(0, Math.floor(bytes.length / 2)));
}

function releaseHeld() {
  for (const response of held) response.destroy();
  held.clear();
}

function serve(request, response) {
  const url = new URL(request.url, 'http://127.0.0.1');
  let file;
  if (url.pathname.startsWith('/test/')) {
    file = path.join(testFiles, path.basename(url.pathname));
  } else if (url.pathname.startsWith('/replays/')) {
    file = path.join(replaysDir, path.basename(url.pathname));
  } else {
    const relative = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    file = path.join(siteRoot, path.normalize(relative));
    if (!file.startsWith(path.resolve(siteRoot))) file = '';
  }
  fs.readFile(file, (error, bytes) => {
    if (error || hidden.has(ownName(url.pathname))) {
      response.writeHead(404);
      response.end();
      return;
    }
    const headers = {'Content-Type': Types[path.extname(file)] || 'application/octet-stream',
                     'Content-Length': bytes.length, 'Cache-Control': 'no-store'};
    const stall = stalled.get(ownName(url.pathname));
    if (stall) {
      hold(response, stall, bytes, headers);
      return;
    }
    if (damaged.has(ownName(url.pathname))) {
      const noise = Buffer.alloc(4096, 0x5a);
      response.writeHead(200, {...headers, 'Content-Length': noise.length});
      response.end(noise);
      return;
    }
    response.writeHead(200, headers);
    response.end(bytes);
  });
}

let server;
let origin;
let browserServer;
let browserPid;
let browser;

before(async () => {
  server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = 'http://127.0.0.1:' + server.address().port;
  // Playwright gives the browser a new, empty profile folder of its own.
  browserServer = await chromium.launchServer({
    executablePath: '/usr/bin/chromium', headless: true, args: ChromiumArgs});
  browserPid = browserServer.process().pid;
  browser = await chromium.connect(browserServer.wsEndpoint());
});

after(async () => {
  releaseHeld();
  if (browser) await browser.close().catch(() => {});
  if (browserServer) await browserServer.close().catch(() => {});
  if (browserPid) {
    try { process.kill(browserPid, 'SIGKILL'); } catch { /* already gone */ }
  }
  if (server) await new Promise((resolve) => server.close(resolve));
  fs.rmSync(work, {recursive: true, force: true});
});

// ---- The page ----

// A new browser context (so a new, empty storage) with a page that records every console error.
async function openPage(options = {viewport: {width: 1000, height: 760}}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    // This server is a static host: the page's one look for a score server (/healthz) finds none.
    const probe = message.location().url.endsWith('/healthz');
    if (message.type() === 'error' && !probe) errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(PageHelpers);
  return {context, page, errors};
}

async function waitForState(page, state, timeout = 60000) {
  await page.waitForFunction((s) => window.zqPage && window.zqPage.state === s, state, {timeout});
}

// Decodes the pictures at `urls` in the page, without colour conversion (the bytes the program
// wrote), and returns a function of the page that counts the canvas pixels differing from each.
const PageHelpers = `
  window.zqTest = {
    async load(urls) {
      return Promise.all(urls.map(async (url) => {
        const blob = await (await fetch(url)).blob();
        const bitmap = await createImageBitmap(blob, {colorSpaceConversion: 'none',
                                                      premultiplyAlpha: 'none'});
        const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      }));
    },
    // Differing pixels, or -1 when the sizes differ.
    difference(expected) {
      const canvas = document.getElementById('screen');
      if (canvas.width !== expected.width || canvas.height !== expected.height) return -1;
      const a = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const b = expected.data;
      let differing = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++differing;
      }
      return differing;
    },
  };`;

// How many pixels of the canvas differ from the picture at `url` (-1: the sizes differ).
async function canvasDifference(page, url) {
  return page.evaluate(async (url) => {
    const [expected] = await zqTest.load([url]);
    return zqTest.difference(expected);
  }, url);
}

// Waits until a frame the page presents equals one of the pictures (every frame is looked at as
// it is presented); the index of the one it matched and when, in milliseconds since the page
// began loading.
async function waitForPicture(page, urls, timeout = 20000) {
  const result = await page.evaluate(async ({urls, timeout}) => {
    const expected = await zqTest.load(urls);
    return new Promise((resolve) => {
      let best = Infinity;
      const previous = Module.zqFramePresented;
      const finish = (value) => {
        Module.zqFramePresented = previous;
        resolve(value);
      };
      Module.zqFramePresented = function() {
        previous();
        for (let i = 0; i < expected.length; ++i) {
          const differing = zqTest.difference(expected[i]);
          if (differing === 0) return finish({matched: i, at: performance.now()});
          if (differing > 0) best = Math.min(best, differing);
        }
      };
      setTimeout(() => finish({best}), timeout);
    });
  }, {urls, timeout});
  assert.ok(result.matched !== undefined,
            `the canvas never showed the expected picture (closest: ${result.best} pixels differ)`);
  return result;
}

async function shoot(page, name) {
  if (!screenshotDir) return;
  fs.mkdirSync(screenshotDir, {recursive: true});
  await page.screenshot({path: path.join(screenshotDir, name + '.png')});
}

// The title after its fade-in, with the menu item blinking on and off.
function titlePictures(folder, name) {
  const urls = [];
  for (let k = 0; k < TitleBlinkCycle; ++k) {
    urls.push(reference(folder, `${name}-${k}`, ['--seed', '1', '--frames', String(TitleFrames + k)]));
  }
  return urls;
}

test('the page loads without a console error, shows the title and sizes the picture by whole numbers', async () => {
  const titles = titlePictures(nativeFolder('title'), 'title');
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/');
  const shown = await waitForPicture(page, titles);
  console.log(`# from page load to the title: ${Math.round(shown.at)} ms`);
  const layout = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    return {width: box.width, height: box.height, left: box.left, right: innerWidth - box.right,
            rendering: getComputedStyle(canvas).imageRendering,
            audio: Module.audioState(), state: zqPage.state};
  });
  // 1000 x 760 less the bar below: three times 320 x 240, centred, not smoothed.
  assert.equal(layout.width, 960);
  assert.equal(layout.height, 720);
  assert.equal(layout.left, layout.right);
  assert.equal(layout.rendering, 'pixelated');
  // A computer without touch: no touch controls, and the hint names the keys.
  assert.equal(await page.isVisible('#touch'), false);
  assert.match(await page.textContent('#status'), /Arrows move, Z acts/);
  // No sound before the player's first gesture, and nothing complained about it.
  assert.equal(layout.audio, 'none');
  assert.equal(layout.state, 'running');
  await shoot(page, 'title');
  // The button and F11 go full screen through the browser's own API, and back.
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  await page.keyboard.press('F11');
  await page.waitForFunction(() => document.fullscreenElement === null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('with the test hook the canvas equals the desktop screenshot of the same pass', async () => {
  const folder = nativeFolder('hook');
  const {context, page, errors} = await openPage();
  for (const [seed, frames] of [[3, 40], [11, 113]]) {
    const url = reference(folder, `hook-${seed}-${frames}`, ['--seed', String(seed), '--frames', String(frames)]);
    await page.goto(`${origin}/?test-seed=${seed}&frames=${frames}`);
    await waitForState(page, 'ended');
    assert.equal(await canvasDifference(page, url), 0, `seed ${seed}, pass ${frames}`);
  }
  // The ended run says so and offers another.
  assert.match(await page.textContent('#status'), /game has ended/);
  assert.equal(await page.isVisible('#again'), true);
  await shoot(page, 'ended');
  assert.deepEqual(errors, []);
  await context.close();
});

test('watching: seeks from the snapshots show the desktop\'s picture at each pass, in any order, also after the end', async () => {
  const replay = path.join(testFiles, 'full-1.txt');
  fs.copyFileSync(path.join(replaysDir, 'full-1.txt'), replay);
  const folder = nativeFolder('seeks');
  const {context, page, errors} = await openPage();
  await page.goto(`${origin}/?watch=/test/full-1.txt&test-seed=1&stop-at=1`);
  await page.waitForFunction(() => window.zqPage && zqPage.watch && zqPage.watch.pass === 1);
  await page.evaluate(() => zqPage.watch.pause());
  const total = await page.evaluate(() => zqPage.watch.total);
  // Paused, the page plays ahead of the viewer between display frames until the whole run has
  // its snapshots (one after the first pass, then one every 1000), and the viewer stays put.
  const every = Math.floor(total / 1000) + 1;
  await page.waitForFunction((n) => zqPage.watch.snapshots().count === n, every,
                             {timeout: 120000});
  assert.equal(await page.evaluate(() => zqPage.watch.pass), 1);
  const seekTo = async (n) => {
    await page.evaluate((n) => { zqPage.watch.seekMs = null; zqPage.watch.seek(n); }, n);
    await page.waitForFunction(() => zqPage.watch.seekMs !== null);
    assert.equal(await page.evaluate(() => zqPage.watch.pass), n);
    const url = reference(folder, `seek-${n}`, ['--play', replay, '--frames', String(n)]);
    assert.equal(await canvasDifference(page, url), 0, `pass ${n}, by a seek`);
    // A seek back or ahead puts back a snapshot: the run was not started again, which would
    // have dropped them.
    assert.equal(await page.evaluate(() => zqPage.watch.snapshots().count), every, `pass ${n}`);
  };
  // Shuffled: back and ahead, on a snapshot's pass and just after one, the second pass (from the
  // first snapshot), the last pass.
  for (const n of [52345, 1001, total, 2, 31000, 12377, 70000, total - 1]) await seekTo(n);
  await shoot(page, 'watch-seek-full');
  // Played to its last pass the run is shown as ended; it is held there, and a seek back still
  // comes from the snapshots.
  await page.evaluate((n) => { zqPage.watch.seek(n); zqPage.watch.setSpeed(8); }, total - 40);
  await waitForState(page, 'ended');
  assert.equal(await page.evaluate(() => zqPage.watch.pass), total);
  assert.match(await page.textContent('#status'), /played to its end/);
  await seekTo(40000);
  assert.equal(await page.evaluate(() => zqPage.state), 'running');
  // Taken back from its end, the run no longer says it was played to its end.
  assert.match(await page.textContent('#status'), /^Watching a recorded run/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('Z starts a game: the stage intro shows and the audio context is running', async () => {
  // The desktop's intro picture: the title idles, Z is pressed once, the intro holds "stage 1".
  const folder = nativeFolder('intro');
  fs.writeFileSync(path.join(folder, 'intro.txt'), 'zq-replay 1\nseed 1\n100 0\n1 10\n60 0\n');
  const intro = reference(folder, 'intro', ['--play', 'intro.txt', '--frames', '150']);
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/');
  await waitForPicture(page, titlePictures(nativeFolder('title-z'), 'title-z'));
  // The menu takes Z once the fade-in has been cleared away, a few passes after it looks done.
  assert.equal(await page.evaluate(() => Module.audioState()), 'none');
  await page.waitForTimeout(500);
  await page.keyboard.press('z');
  await waitForPicture(page, [intro]);
  assert.equal(await page.evaluate(() => Module.audioState()), 'running');
  // Into play; the sounds have arrived and decoded by now.
  await page.waitForTimeout(2500);
  await shoot(page, 'play');
  // The game's keys never scroll the page.
  // The listener is in place before the key is sent: on a loaded machine an evaluation still on
  // its way could miss the key and wait for ever.
  await page.evaluate(() => {
    window.zqKeyScrolls = new Promise((resolve) => {
      window.addEventListener('keydown', (event) => resolve(!event.defaultPrevented), {once: true});
    });
  });
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => window.zqKeyScrolls), false);
  // Escape ends the run as on the desktop; the page says so and offers another.
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended', 10000);
  assert.match(await page.textContent('#status'), /game has ended/);
  await shoot(page, 'ended-by-escape');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a key that goes down and up between two frames still counts, once', async () => {
  const folder = nativeFolder('tap');
  fs.writeFileSync(path.join(folder, 'intro.txt'), 'zq-replay 1\nseed 1\n100 0\n1 10\n60 0\n');
  const intro = reference(folder, 'tap-intro', ['--play', 'intro.txt', '--frames', '150']);
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/');
  await waitForPicture(page, titlePictures(nativeFolder('title-tap'), 'title-tap'));
  await page.waitForTimeout(500);
  // Both events in one task: no display frame can come between them.
  await page.evaluate(() => {
    for (const type of ['keydown', 'keyup']) {
      window.dispatchEvent(new KeyboardEvent(type, {code: 'KeyZ', key: 'z'}));
    }
  });
  await waitForPicture(page, [intro]);
  // A script's events are no gesture: still no sound.
  assert.equal(await page.evaluate(() => Module.audioState()), 'none');
  assert.deepEqual(errors, []);
  await context.close();
});

// A standard-mapping controller the page's script sets: window.fakePad = {axes, pressed}.
const FakeGamepad = `
  window.fakePad = null;
  navigator.getGamepads = () => {
    const pad = window.fakePad;
    if (!pad) return [null];
    const buttons = [];
    for (let i = 0; i < 17; ++i) buttons.push({pressed: pad.pressed.includes(i), value: 0});
    return [{connected: true, mapping: 'standard', axes: pad.axes, buttons}];
  };`;

test('a game controller: the stick inside the dead zone leaves the menu, past it moves it; the south button chooses', async () => {
  const folder = nativeFolder('pad');
  fs.writeFileSync(path.join(folder, 'intro.txt'), 'zq-replay 1\nseed 1\n100 0\n1 10\n60 0\n');
  const intro = reference(folder, 'pad-intro', ['--play', 'intro.txt', '--frames', '150']);
  const titles = titlePictures(nativeFolder('title-pad'), 'title-pad');
  // Left stick down at 0.3 (inside the dead zone of 12000 / 32767) and at 0.5 (past it).
  for (const [stickY, outcome] of [[0.3, 'game'], [0.5, 'end']]) {
    const {context, page, errors} = await openPage();
    await page.addInitScript(FakeGamepad);
    await page.goto(origin + '/');
    await waitForPicture(page, titles);
    await page.waitForTimeout(500);
    // Each state of the controller is held for a few passes, however slowly the machine runs.
    for (const pad of [{axes: [0, stickY, 0, 0], pressed: []}, {axes: [0, 0, 0, 0], pressed: []},
                       {axes: [0, 0, 0, 0], pressed: [0]}, null]) {
      const seen = await page.evaluate((pad) => {
        window.fakePad = pad;
        return zqPage.framesPresented;
      }, pad);
      await page.waitForFunction((seen) => zqPage.framesPresented >= seen + 4 || zqPage.state === 'ended', seen);
    }
    if (outcome === 'game') {
      await waitForPicture(page, [intro]);
    } else {
      // "game end" chosen: the run ends.
      await waitForState(page, 'ended', 10000);
    }
    assert.deepEqual(errors, [], `stick ${stickY}`);
    await context.close();
  }
});

// The samples of a WAV file's data chunk (16-bit stereo), as the desktop plays them.
function wavFrames(file) {
  const bytes = fs.readFileSync(file);
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString('ascii', at, at + 4) === 'data') return size / 4;
    at += 8 + size + (size & 1);
  }
  throw new Error(file + ' has no data chunk');
}

test('the browser decodes the music to its full length and its loop seam is no step', async () => {
  const {context, page} = await openPage();
  await page.goto(origin + '/');
  const decoded = await page.evaluate(async () => {
    const bytes = await (await fetch(Module.zqLocate('se_t/main.ogg'))).arrayBuffer();
    const buffer = await new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes);
    const channels = [];
    for (let c = 0; c < buffer.numberOfChannels; ++c) {
      const s = buffer.getChannelData(c);
      // Typical steps: the 99th percentile of neighbour differences across the tune.
      const steps = new Float32Array(s.length - 1);
      for (let i = 1; i < s.length; ++i) steps[i - 1] = Math.abs(s[i] - s[i - 1]);
      steps.sort();
      channels.push({typical: steps[Math.floor(steps.length * 0.99)],
                     seam: Math.abs(s[0] - s[s.length - 1])});
    }
    return {rate: buffer.sampleRate, length: buffer.length, channels};
  });
  assert.equal(decoded.rate, 44100);
  // Not a sample more or less, or the loop's period would drift from the tune's.
  assert.equal(decoded.length, wavFrames(path.join(nativeGameDir, 'se_t', 'main.wav')));
  assert.equal(decoded.channels.length, 2);
  for (const channel of decoded.channels) assert.ok(channel.seam <= channel.typical, JSON.stringify(channel));
  await context.close();
});

test('a missing or damaged archive on the server: no game, and the page shows the program\'s line', async () => {
  const cases = [
    {name: 'grp_t', missing: true, says: /game has ended\. zq: cannot find the game's data \(looked in \S+ \(no grp_t\)\)/},
    {name: 'map_t', missing: true, says: /game has ended\. zq: cannot find the game's data \(looked in \S+ \(no map_t\)\)/},
    {name: 'adt_t', missing: false, says: /game has ended\. zq: cannot find the game's data \(looked in \S+ \(adt_t\.dat: not an archive/},
  ];
  for (const c of cases) {
    if (c.missing) hidden = new Set([`/${c.name}.dat`]);
    else damaged = new Set([`/${c.name}.dat`]);
    const {context, page} = await openPage();
    await page.goto(`${origin}/?test-seed=1&frames=60`);
    await waitForState(page, 'ended');
    assert.deepEqual(await page.evaluate(() => zqPage.missing), c.missing ? [`${c.name}.dat`] : []);
    assert.match(await page.textContent('#status'), c.says);
    // Nothing was played: not a frame presented.
    assert.equal(await page.evaluate(() => zqPage.framesPresented), 0);
    await shoot(page, `no-data-${c.name}`);
    await context.close();
    hidden = new Set();
    damaged = new Set();
  }
});

test('a stalled archive: the page names it within its time-out, shows what has come, and "Try again" asks afresh', async () => {
  // The test hook shortens the 30 s wait to 2 s: the same path through the page, and the three
  // cases do not add a minute and a half to every run of the suite.
  const WaitMs = 2000;
  const title = reference(nativeFolder('stall'), 'stall', ['--seed', '1', '--frames', '60']);
  const size = (name) => fs.statSync(path.join(nativeGameDir, name)).size;
  const kilobytes = (bytes) => Math.round(bytes / 1024) + ' KB';
  const received = size('adt_t.dat') + size('map_t.dat') + Math.floor(size('grp_t.dat') / 2);
  const total = size('adt_t.dat') + size('map_t.dat') + size('grp_t.dat');
  for (const [how, progress] of [
    ['silent', null],
    ['half', `Loading\u2026 ${kilobytes(received)} of ${kilobytes(total)}`],
    ['half-unsized', `Loading\u2026 ${kilobytes(received)}`],
  ]) {
    stalled = new Map([['/grp_t.dat', how]]);
    const {context, page, errors} = await openPage();
    await page.goto(`${origin}/?test-seed=1&frames=60&archive-timeout=${WaitMs}`);
    const started = await page.evaluate(() => performance.now());
    if (progress) {
      await page.waitForFunction((line) => document.getElementById('status').textContent === line,
                                 progress, {timeout: WaitMs});
      await shoot(page, 'loading-' + how);
    }
    await page.waitForSelector('#retry', {state: 'visible', timeout: WaitMs * 5});
    const waited = (await page.evaluate(() => performance.now())) - started;
    // Measured from the page's load, a little after the request began: not given up at once.
    assert.ok(waited >= WaitMs / 2, `${how}: gave up after ${Math.round(waited)} ms`);
    assert.equal(await page.textContent('#status'),
                 'Did not arrive: grp_t.dat (no answer from the server for 2 s)', how);
    assert.equal(await page.evaluate(() => zqPage.state), 'loading', how);
    await shoot(page, 'stalled-' + how);
    // The server answers again: the retry fetches the archive and the run is the usual one.
    stalled = new Map();
    releaseHeld();
    await page.click('#retry');
    await waitForState(page, 'ended');
    assert.equal(await canvasDifference(page, title), 0, how);
    assert.deepEqual(await page.evaluate(() => zqPage.stalled), ['grp_t.dat'], how);
    assert.deepEqual(errors, [], how);
    await context.close();
  }
});

test('the test hook caps its speed, refuses a bad one, and shows the program refusing a bad option as the run\'s end', async () => {
  // speed=10^8 is taken as the cap: frames keep coming and the page keeps answering.
  const {context, page, errors} = await openPage();
  await page.goto(`${origin}/?test-seed=1&speed=100000000`);
  await waitForState(page, 'running');
  const first = await page.evaluate(() => zqPage.framesPresented);
  await page.waitForFunction((first) => zqPage.framesPresented >= first + 30, first,
                             {timeout: 10000});
  const answer = await Promise.race([
    page.evaluate(() => zqPage.passesPerFrame),
    new Promise((resolve) => setTimeout(() => resolve('no answer in 2 s'), 2000)),
  ]);
  assert.equal(answer, 64);
  assert.deepEqual(errors, []);
  // The page's own values: refused with a message, the program never started.
  for (const [query, message] of [
    ['speed=fast', /test hook\u2019s speed=fast is not a whole number/],
    ['speed=-3', /test hook\u2019s speed=-3 is not a whole number/],
    ['speed=0', /test hook\u2019s speed=0 is not a whole number/],
    ['speed=2.5', /test hook\u2019s speed=2\.5 is not a whole number/],
    ['archive-timeout=soon',
     /test hook\u2019s archive-timeout=soon is not a number of milliseconds/],
  ]) {
    await page.goto(`${origin}/?test-seed=1&${query}`);
    await waitForState(page, 'failed', 10000);
    assert.match(await page.textContent('#status'), message, query);
    assert.equal(await page.evaluate(() => window.Module), undefined, query);
  }
  // The program's options: its one-line refusal ends the run.
  for (const [query, message] of [
    ['frames=ten', /^The game has ended\. zq: .*--frames/],
    ['frames=-5', /^The game has ended\. zq: .*--frames/],
    ['stage=100', /^The game has ended\. zq: .*--stage/],
    ['stage=x', /^The game has ended\. zq: .*--stage/],
  ]) {
    await page.goto(`${origin}/?test-seed=1&${query}`);
    await waitForState(page, 'ended', 20000);
    assert.match(await page.textContent('#status'), message, query);
  }
  await context.close();
});

test('a stage clear through the hook stores data.dat, and after a reload the title shows the new high score', async () => {
  // The desktop's own result: its data.dat after the same run, and its title with that file.
  const folder = nativeFolder('clear');
  nativeRun(folder, ['--play', path.join(path.resolve(replaysDir), 'stage-01.txt'), '--stage', '1',
                     '--frames', String(Stage01Passes)]);
  const saved = fs.readFileSync(path.join(folder, 'data.dat'));
  assert.equal(saved.length, 20);
  const title = reference(nativeFolder('clear-title', saved), 'clear-title',
                          ['--seed', '5', '--frames', String(TitleFrames)]);

  const {context, page, errors} = await openPage();
  await page.goto(`${origin}/?test-seed=1&stage=1&frames=${Stage01Passes}&speed=16` +
                  '&replay=replays/stage-01.txt');
  await waitForState(page, 'ended', 120000);
  await page.waitForFunction(() => zqPage.savesStored >= 1);
  const stored = await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('zq', 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction('files').objectStore('files').get('data.dat');
      get.onsuccess = () => resolve(Array.from(get.result));
      get.onerror = () => reject(get.error);
    };
  }));
  assert.deepEqual(stored, Array.from(saved));

  await page.goto(`${origin}/?test-seed=5&frames=${TitleFrames}`);
  await waitForState(page, 'ended');
  assert.equal(await canvasDifference(page, title), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

// ---- Every display's refresh rate ----

// The display's frames, driven by the test: the page's requestAnimationFrame callbacks wait until
// zqFrames.run(hertz, seconds) calls them, stamped with a virtual clock.
const VirtualDisplay = `
  window.zqFrames = {
    callbacks: [],
    now: 1000,
    run(hertz, seconds) {
      const before = zqPage.framesPresented;
      for (let i = 0; i < Math.round(hertz * seconds); ++i) {
        this.now += 1000 / hertz;
        const due = this.callbacks;
        this.callbacks = [];
        for (const callback of due) callback(this.now);
      }
      return zqPage.framesPresented - before;
    },
  };
  window.requestAnimationFrame = (callback) => zqFrames.callbacks.push(callback);`;

test('the game keeps one pass per 16 ms at 60, 75, 90, 120 and 144 Hz, one pass per frame at 60 Hz', async () => {
  const {context, page, errors} = await openPage();
  await page.addInitScript(VirtualDisplay);
  await page.goto(origin + '/');
  // Polled by a timer: the display's frames (which Playwright polls by otherwise) are the test's.
  await page.waitForFunction(() => window.Module && Module.zqLoopStarted && zqFrames.callbacks.length > 0,
                             null, {polling: 50});
  const passes = {};
  for (const hertz of [60, 75, 90, 120, 144]) {
    passes[hertz] = await page.evaluate((hertz) => zqFrames.run(hertz, 10), hertz);
  }
  console.log('# passes in 10 virtual seconds: ' + JSON.stringify(passes));
  assert.equal(passes[60], 600);
  for (const hertz of [75, 90, 120, 144]) {
    assert.ok(passes[hertz] >= 620 && passes[hertz] <= 630, `${hertz} Hz: ${passes[hertz]} passes`);
  }
  assert.equal(await page.evaluate(() => zqPage.state), 'running');
  assert.deepEqual(errors, []);
  await context.close();
});

// ---- A phone ----

const Phone = {hasTouch: true, isMobile: true, deviceScaleFactor: 2};

// The page's boxes of the picture and the touch controls.
async function boxes(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
              height: r.height, x: r.left + r.width / 2, y: r.top + r.height / 2};
    };
    return {screen: box('screen'), pad: box('dpad'), button: box('act'), keys: box('small-keys'),
            stage: box('stage'), width: innerWidth, height: innerHeight, layout: zqPage.layout};
  });
}

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Touch points through the DevTools protocol, as a phone's screen sends them.
async function touch(session, type, points) {
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({x, y, id, radiusX: 4, radiusY: 4, force: 1}))});
}

// Waits until the game has sampled the pad bits `bits`.
async function waitForPad(page, bits) {
  await page.waitForFunction((bits) => zqPage.pad === bits, bits, {timeout: 10000})
      .catch(async () => assert.fail(`pad ${await page.evaluate(() => zqPage.pad)}, expected ${bits}`));
}

// The pad bits: 1 down, 2 left, 4 right, 8 up, 0x10 button 1.
const Pad = {down: 1, left: 2, right: 4, up: 8, button: 0x10};

test('a phone held upright: the picture fills the width above the controls; a tap starts a game; two fingers move and act at once, as the keys would', async () => {
  const folder = nativeFolder('phone');
  fs.writeFileSync(path.join(folder, 'intro.txt'), 'zq-replay 1\nseed 1\n100 0\n1 10\n60 0\n');
  const intro = reference(folder, 'phone-intro', ['--play', 'intro.txt', '--frames', '150']);
  const {context, page, errors} = await openPage({...Phone, viewport: {width: 390, height: 844}});
  await page.goto(origin + '/');
  await waitForPicture(page, titlePictures(nativeFolder('title-phone'), 'title-phone'));
  const upright = await boxes(page);
  assert.equal(upright.layout, 'portrait');
  assert.ok(upright.screen.width >= 360, `the picture is ${upright.screen.width} pixels wide`);
  assert.ok(upright.screen.top < upright.pad.top, 'the picture is above the controls');
  for (const control of [upright.pad, upright.button, upright.keys]) {
    assert.ok(!overlaps(upright.screen, control), JSON.stringify({screen: upright.screen, control}));
    assert.ok(control.bottom <= upright.height && control.left >= 0 && control.right <= upright.width);
  }
  assert.match(await page.textContent('#status'), /pad moves/);
  await shoot(page, 'phone-portrait');

  // A tap on the button chooses "game start"; the tap also starts the sound.
  await page.waitForTimeout(500);
  await page.tap('#act');
  await waitForPicture(page, [intro]);
  assert.equal(await page.evaluate(() => Module.audioState()), 'running');
  await page.waitForTimeout(2500);

  // Two fingers: one on the pad to the right, one on the button, at once.
  const session = await context.newCDPSession(page);
  const {pad, button} = upright;
  const right = [pad.x + pad.width * 0.4, pad.y];
  const down = [pad.x, pad.y + pad.height * 0.4];
  const downRight = [pad.x + pad.width * 0.3, pad.y + pad.height * 0.3];
  await touch(session, 'touchStart', [right, [button.x, button.y]]);
  await waitForPad(page, Pad.right | Pad.button);
  await page.waitForTimeout(300);
  await shoot(page, 'phone-play');
  // The finger on the pad slides down without lifting; the other still holds the button.
  await touch(session, 'touchMove', [downRight, [button.x, button.y]]);
  await waitForPad(page, Pad.right | Pad.down | Pad.button);
  await touch(session, 'touchMove', [down, [button.x, button.y]]);
  await waitForPad(page, Pad.down | Pad.button);
  await page.waitForTimeout(300);
  await touch(session, 'touchEnd', []);
  await waitForPad(page, 0);

  // The keyboard gives the same bits, and a key hides the touch controls.
  await page.keyboard.down('ArrowRight');
  await page.keyboard.down('ArrowDown');
  await page.keyboard.down('z');
  await waitForPad(page, Pad.right | Pad.down | Pad.button);
  for (const key of ['ArrowRight', 'ArrowDown', 'z']) await page.keyboard.up(key);
  assert.equal(await page.isVisible('#touch'), false);
  assert.match(await page.textContent('#status'), /Arrows move/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a phone on its side: the picture centred at its largest, the controls at its sides; Escape asks first', async () => {
  const {context, page, errors} = await openPage({...Phone, viewport: {width: 844, height: 390}});
  await page.goto(origin + '/');
  await waitForPicture(page, titlePictures(nativeFolder('title-side'), 'title-side'));
  const side = await boxes(page);
  assert.equal(side.layout, 'landscape');
  // Centred, and as tall as the picture's box allows (no whole scale fits: a fractional one).
  assert.ok(Math.abs(side.screen.left - (side.width - side.screen.right)) <= 1, JSON.stringify(side.screen));
  assert.ok(side.stage.height - side.screen.height < 2, JSON.stringify({stage: side.stage, screen: side.screen}));
  assert.ok(side.screen.width > 320 * 1.4);
  assert.ok(side.pad.right <= side.screen.left && side.button.left >= side.screen.right,
            JSON.stringify(side));
  assert.ok(!overlaps(side.screen, side.keys));
  await shoot(page, 'phone-landscape');
  // Escape asks before it ends the run; "go on" leaves it running.
  await page.tap('#touch-escape');
  assert.equal(await page.isVisible('#confirm'), true);
  await page.tap('#confirm-no');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => zqPage.state), 'running');
  await page.tap('#touch-escape');
  await page.tap('#confirm-yes');
  await waitForState(page, 'ended', 10000);
  // Left-handed: the pad goes to the right.
  await page.tap('#settings');
  await page.tap('#left-handed');
  const swapped = await boxes(page);
  assert.ok(swapped.pad.left >= swapped.screen.right && swapped.button.right <= swapped.screen.left);
  assert.deepEqual(errors, []);
  await context.close();
});

// ---- Offline, installable, and a new version ----

async function savedFile(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('zq', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('files');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction('files').objectStore('files').get('data.dat');
      get.onsuccess = () => resolve(get.result ? Array.from(get.result) : null);
      get.onerror = () => reject(get.error);
    };
  }));
}

test('installable and offline: the manifest and its icons, the worker in control, a game with no network, and "Update" to a new version that keeps the save', async () => {
  // A save from earlier play (furthest stage 1, high score 12345), which the page's next start
  // reads as the desktop's does.
  const saved = [1, 0, 0, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0];
  const folder = nativeFolder('offline', Buffer.from(saved));
  fs.writeFileSync(path.join(folder, 'intro.txt'), 'zq-replay 1\nseed 1\n100 0\n1 10\n60 0\n');
  const intro = reference(folder, 'offline-intro', ['--play', 'intro.txt', '--frames', '150']);
  const titles = titlePictures(nativeFolder('title-offline', Buffer.from(saved)), 'title-offline');
  const {context, page, errors} = await openPage();
  await page.goto(origin + '/');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 60000});
  await page.evaluate(() => navigator.serviceWorker.ready);

  // The manifest parses and every icon it names exists at its stated size.
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const text = await (await fetch(link.href)).text();
    const parsed = JSON.parse(text);
    const base = new URL(link.href);
    for (const icon of parsed.icons) {
      const image = new Image();
      image.src = new URL(icon.src, base).href;
      await image.decode();
      icon.actual = image.naturalWidth + 'x' + image.naturalHeight;
    }
    return parsed;
  });
  assert.ok(manifest.name && manifest.short_name && manifest.theme_color);
  assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
  for (const icon of manifest.icons) assert.equal(icon.actual, icon.sizes, icon.src);
  const sizes = manifest.icons.map((icon) => icon.sizes);
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'));
  assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'));
  // The browser's own check of an installable page finds nothing missing but a profile of its own:
  // a test's browser context is a private one, from which Chromium never installs.
  const session = await context.newCDPSession(page);
  const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
  const head = await page.evaluate(() => ({
    description: document.querySelector('meta[name=description]')?.content,
    image: document.querySelector('meta[property="og:image"]')?.content,
    icon: document.querySelector('link[rel=icon]')?.href,
  }));
  assert.ok(head.description && head.image && head.icon.includes('icons/icon-32.'));
  const preview = await page.evaluate(async (src) => {
    const image = new Image();
    image.src = src;
    await image.decode();
    return [image.naturalWidth, image.naturalHeight];
  }, head.image);
  assert.deepEqual(preview, [320, 240]);

  await page.evaluate((bytes) => new Promise((resolve, reject) => {
    const open = indexedDB.open('zq', 1);
    open.onsuccess = () => {
      const transaction = open.result.transaction('files', 'readwrite');
      transaction.objectStore('files').put(new Uint8Array(bytes), 'data.dat');
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
    };
  }), saved);

  // No network: the page, the program, its archives come from the worker, and a game starts. The
  // test's own reference pictures wait in a cache of their own, which the worker also looks in.
  await page.evaluate(async (urls) => (await caches.open('test-pictures')).addAll(urls),
                      [...titles, intro]);
  await context.setOffline(true);
  await page.reload();
  await waitForPicture(page, titles);
  await page.waitForTimeout(500);
  await page.keyboard.press('z');
  await waitForPicture(page, [intro]);
  await context.setOffline(false);

  // A second version of the site, with a changed page script.
  const second = path.join(work, 'second');
  fs.cpSync(siteFilesDir, path.join(work, 'second-files'), {recursive: true});
  fs.appendFileSync(path.join(work, 'second-files', 'page.js'), "\nwindow.zqSiteMark = 'second';\n");
  execFileSync(stampSite, [path.join(work, 'second-files'), second], {stdio: 'pipe'});
  siteRoot = second;
  try {
    await page.evaluate(() => zqPage.checkForUpdate());
    await page.waitForFunction(() => zqPage.update === 'ready', null, {timeout: 60000});
    assert.equal(await page.isVisible('#update'), true);
    assert.match(await page.textContent('#status'), /new version/);
    await shoot(page, 'update-offer');
    // In the middle of a run the update waits for the run's end.
    await page.click('#update');
    assert.equal(await page.evaluate(() => zqPage.update), 'pending');
    assert.equal(await page.evaluate(() => window.zqSiteMark), undefined);
    await Promise.all([page.waitForNavigation({timeout: 60000}), page.keyboard.press('Escape')]);
    await waitForState(page, 'running');
    assert.equal(await page.evaluate(() => window.zqSiteMark), 'second');
    // The save the old version ended with is the one the new version has: stage and score.
    assert.deepEqual((await savedFile(page)).slice(0, 8), saved.slice(0, 8));
    // The game Escape ended was kept, and the update did not drop it: the panel offers it again,
    // after the update and after a plain reload, until it is saved.
    for (let reloads = 0; reloads < 2; ++reloads) {
      assert.equal(await page.isVisible('#run-panel'), true);
      assert.match(await page.evaluate(() => zqPage.runs.replay), /^save 1 12345$/m);
      assert.match(await page.textContent('#run-verdict'), /from before the page was reloaded/);
      if (reloads === 0) await shoot(page, 'update-kept-run');
      if (reloads === 0) await page.reload();
      await waitForState(page, 'running');
    }
    await Promise.all([page.waitForEvent('download'), page.click('#run-save')]);
    await page.reload();
    await waitForState(page, 'running');
    assert.equal(await page.isVisible('#run-panel'), false);
  } finally {
    siteRoot = siteDir;
  }
  assert.deepEqual(errors, []);
  await context.close();
});
