// Plays the browser build in headless Chromium, as a player on a phone would: the page loads to the home
// screen, taps go through the stage list into stage 1 (the autoplay pilot flies it, through touches), its
// result is saved and reaches the score server, and after a reload the saved result opens stage 2.
// The page is given a fixed frame time (?dt=) and Chromium draws as fast as it can, so the game runs
// several times faster than real time, stepping as it would at a steady 60 frames a second.
//   node run.js --page URL --server-log FILE --out DIR [--chromium PATH]
// Prints one "web test: NAME: ok|FAIL ..." line a check, figures as "web figure: ...", exits 1 on a failure.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const arg = (name, def) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : def;
};
const pageUrl = arg('page');
const serverLog = arg('server-log');
const outDir = arg('out', '.');
const chromium = arg('chromium', process.env.BRONTEL_CHROMIUM || 'chromium');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The game's portrait design size: taps are given in its points and placed in the picture the page shows
// (centred between bars when the window has another shape).
const W = 540, H = 960;
let view = { width: W, height: H };
function toPage([x, y]) {
  const k = Math.min(view.width / W, view.height / H);
  return { x: (view.width - W * k) / 2 + x * k, y: (view.height - H * k) / 2 + y * k };
}
const SPOT = {
  easy: [270, 573],        // home: EASY
  nameField: [270, 465],   // stage list, first visit: the pilot name popup
  nameOk: [180, 569],
  stage1Play: [430, 814],
  stage2Play: [430, 700],
  popupOk: [270, 570],     // "complete stage 1 first"
};

let failures = 0;
function check(name, ok, detail) {
  console.log(`web test: ${name}: ${ok ? 'ok' : 'FAIL'}${detail ? ' (' + detail + ')' : ''}`);
  if (!ok) failures++;
  return ok;
}

class Console {
  constructor(page) {
    this.lines = [];
    page.on('console', (m) => {
      this.lines.push(m.text());
      if (process.env.BRONTEL_WEB_VERBOSE) console.log('page: ' + m.text());
    });
    page.on('pageerror', (e) => this.lines.push('pageerror: ' + (e && e.message)));
  }
  scenes() { return this.lines.filter((l) => l.startsWith('brontel: scene ')).map((l) => l.slice(15)); }
  async waitFor(test, ms) {
    const end = Date.now() + ms;
    for (;;) {
      const hit = this.lines.find(test);
      if (hit !== undefined) return hit;
      if (this.lines.some((l) => l.startsWith('pageerror'))) return undefined;
      if (Date.now() > end) return undefined;
      await sleep(50);
    }
  }
  waitForScene(name, ms, after = 0) {
    return this.waitFor((l, i) => i >= after && l === 'brontel: scene ' + name, ms);
  }
}

// The game's own time per frame (not the wait for the next one), from emscripten's main-loop hooks.
function timeFrames() {
  window.__frameMs = [];
  let t0 = 0;
  Module.preMainLoop = () => { t0 = performance.now(); };
  Module.postMainLoop = () => {
    window.__frameMs.push(performance.now() - t0);
    if (window.__frameMs.length > 4000) window.__frameMs.splice(0, 2000);
  };
}

// Colours and contrast of the columns [x0, x1) of a PNG (all of it by default).
async function imageStats(browser, file, x0 = 0, x1 = 1e9) {
  const p = await browser.newPage();
  const src = 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
  const stats = await p.evaluate(async (s, cols) => {
    const img = new Image();
    img.src = s;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const from = Math.max(0, Math.min(c.width - 1, Math.floor(cols[0])));
    const to = Math.max(from + 1, Math.min(c.width, Math.floor(cols[1])));
    const d = g.getImageData(from, 0, to - from, c.height).data;
    const colours = new Set();
    let sum = 0, sum2 = 0, n = 0;
    for (let i = 0; i < d.length; i += 4 * 5) {
      const v = (d[i] * 299 + d[i + 1] * 587 + d[i + 2] * 114) / 1000;
      sum += v; sum2 += v * v; n++;
      colours.add(((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3));
    }
    const mean = sum / n;
    return { colours: colours.size, mean, sd: Math.sqrt(Math.max(0, sum2 / n - mean * mean)) };
  }, src, [x0, x1]);
  await p.close();
  return stats;
}

async function shot(browser, page, name) {
  const file = path.join(outDir, name + '.png');
  await page.screenshot({ path: file });
  const s = await imageStats(browser, file);
  // A blank or one-colour canvas (no GL output) has a handful of colours and no contrast.
  check(`screenshot ${name} has content`, s.colours > 40 && s.sd > 12,
        `${s.colours} colours, contrast ${s.sd.toFixed(1)}, ${file}`);
  return file;
}

function percentile(sorted, p) { return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]; }

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brontel-web-profile-'));
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic', '--disable-frame-rate-limit', '--disable-gpu-vsync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ ...view, hasTouch: true, isMobile: true });
    let con = new Console(page);
    const cdp = await page.createCDPSession();
    const tap = async (spot) => {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [toPage(spot)] });
      await sleep(60);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await sleep(200);
    };
    const audioState = () => page.evaluate(() => {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      return ctx ? ctx.state : 'none';
    });

    // 1. The loading screen gives way to the home screen.
    let t0 = Date.now();
    await page.goto(pageUrl, { waitUntil: 'load' });
    const loading = await con.waitForScene('kavro::LoadingScene', 60000);
    const home = loading && await con.waitForScene('kavro::HomeScene', 120000);
    check('the loading screen reaches the home screen', !!home, `${Date.now() - t0} ms; scenes ${con.scenes()}`);
    if (!home) throw new Error('no home screen: ' + con.lines.slice(-8).join(' | '));
    console.log(`web figure: page load to home screen ${Date.now() - t0} ms`);
    await sleep(2500);  // the home screen fades in
    await shot(browser, page, 'web-home');
    const before = await audioState();

    // 2. Taps into the stage list; the first visit asks for a pilot name (typed on the page's keyboard).
    await tap(SPOT.easy);
    check('sound starts on the first touch', before !== 'running' && (await audioState()) === 'running',
          `audio ${before} before, ${await audioState()} after`);
    check('a tap on EASY opens the stage list', !!(await con.waitForScene('kavro::StageScene', 10000)));
    await sleep(1200);
    await tap(SPOT.nameField);
    await page.keyboard.type('webpilot');
    await tap(SPOT.nameOk);
    await sleep(800);

    // 3. Stage 2 is closed until stage 1 has a result; stage 1 opens.
    let n = con.lines.length;
    await tap(SPOT.stage2Play);
    await sleep(1500);
    check('stage 2 stays closed on a fresh profile', !con.lines.slice(n).some((l) => l.startsWith('brontel: scene ')));
    await tap(SPOT.popupOk);
    await sleep(600);
    n = con.lines.length;
    await tap(SPOT.stage1Play);
    const entered = await con.waitFor((l, i) => i >= n && l.startsWith('brontel: scene ') &&
                                          !/StageScene|Transition|LoadingScene/.test(l), 60000);
    const stageScene = entered ? entered.slice(15) : '';
    check('a tap on PLAY starts stage 1', !!entered, stageScene);
    if (!entered) throw new Error('no stage');

    // 4. The stage plays (the pilot's touches); its frames are timed. It plays in a window of half the size,
    // a quarter of the pixels for the software GPU to fill (the game follows the resize as a phone turning
    // would), and the result is shown at full size again.
    view = { width: W / 2, height: H / 2 };
    await page.setViewport({ ...view, hasTouch: true, isMobile: true });
    await sleep(3000);
    await page.evaluate(timeFrames);
    const gaps = await page.evaluate(() => new Promise((resolve) => {
      const out = [];
      let last = 0;
      const step = (t) => {
        if (last) out.push(t - last);
        last = t;
        if (out.length < 300) requestAnimationFrame(step); else resolve(out);
      };
      requestAnimationFrame(step);
    }));
    const own = (await page.evaluate(() => window.__frameMs.slice())).sort((a, b) => a - b);
    gaps.sort((a, b) => a - b);
    console.log(`web figure: stage frame (callback) median ${percentile(own, 0.5).toFixed(2)} ms, ` +
                `p95 ${percentile(own, 0.95).toFixed(2)} ms over ${own.length} frames; frame interval median ` +
                `${percentile(gaps, 0.5).toFixed(2)} ms, p95 ${percentile(gaps, 0.95).toFixed(2)} ms`);
    await shot(browser, page, 'web-stage');

    // The page hidden (another tab, a locked phone): the game holds still and its saves are written out; shown
    // again, it goes on.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const flushesBefore = await page.evaluate(() => Module.brontelSaves.flushed);
    await setHidden(true);
    await sleep(300);
    const still = [await page.screenshot({ encoding: 'base64' })];
    await sleep(1000);
    still.push(await page.screenshot({ encoding: 'base64' }));
    const flushedOnHide = await page.evaluate((n) => Module.brontelSaves.flushed > n, flushesBefore);
    await setHidden(false);
    await sleep(1000);
    const moving = await page.screenshot({ encoding: 'base64' });
    check('the game holds still while the page is hidden, and goes on when it shows',
          still[0] === still[1] && still[1] !== moving);
    check('the saves are written out when the page hides', flushedOnHide);

    // 5. The stage's result: saved, written out to IndexedDB, and reported to the score server.
    t0 = Date.now();
    const flushedBefore = await page.evaluate(() => Module.brontelSaves.flushed);
    const result = await con.waitFor((l) => l.startsWith('result: '), 400000);
    view = { width: W, height: H };
    await page.setViewport({ ...view, hasTouch: true, isMobile: true });
    check('stage 1 ends with a result', !!result, `${result || con.lines.slice(-4).join(' | ')}; ` +
          `${((Date.now() - t0) / 1000).toFixed(0)} s more`);
    if (!result) throw new Error('no result');
    check('stage 1 is won (so that it opens stage 2)', / won /.test(result), result);
    await sleep(2500);
    await shot(browser, page, 'web-result');
    let flushed = false;
    for (let i = 0; i < 100 && !flushed; ++i, await sleep(100))
      flushed = await page.evaluate((b) => Module.brontelSaves.flushed > b && !Module.brontelSaves.busy,
                                    flushedBefore);
    check('the saved data is written to IndexedDB after the result', flushed);
    let reported = false;
    for (let i = 0; i < 200 && !reported; ++i, await sleep(100))
      reported = fs.existsSync(serverLog) && /200 \/score\.php/.test(fs.readFileSync(serverLog, 'utf8'));
    check('the score report reaches the score server (across origins)', reported,
          reported ? '' : 'server log: ' + (fs.existsSync(serverLog) ? fs.readFileSync(serverLog, 'utf8') : 'none'));

    // 6. After a reload the page reads the saves back: no name is asked for, and stage 2 opens. The window is
    // landscape now: the canvas fills it, the picture keeps its shape between bars and taps land in it.
    con.lines.length = 0;
    view = { width: 1280, height: 720 };
    await page.setViewport({ ...view, hasTouch: true, isMobile: true });
    await page.reload({ waitUntil: 'load' });
    check('after a reload the home screen shows again', !!(await con.waitForScene('kavro::HomeScene', 120000)));
    await sleep(1500);
    await tap(SPOT.easy);
    await con.waitForScene('kavro::StageScene', 10000);
    await sleep(1200);
    n = con.lines.length;
    await tap(SPOT.stage2Play);
    const again = await con.waitFor((l, i) => i >= n && l === 'brontel: scene ' + stageScene, 30000);
    check('the saved result survives the reload: stage 2 opens', !!again);
    if (again) {
      await sleep(5000);
      const file = await shot(browser, page, 'web-stage2-landscape');
      const left = toPage([0, 0]).x, right = toPage([W, 0]).x;
      const bars = [await imageStats(browser, file, 0, left - 2), await imageStats(browser, file, right + 2)];
      const picture = await imageStats(browser, file, left + 2, right - 2);
      check('a landscape window shows the portrait picture between black bars',
            bars.every((b) => b.mean < 4 && b.sd < 3) && picture.sd > 12,
            `bars ${bars.map((b) => b.mean.toFixed(1)).join('/')}, picture contrast ${picture.sd.toFixed(1)}`);
    }
    const errors = con.lines.filter((l) => l.startsWith('pageerror'));
    check('no page errors', errors.length === 0, errors.join(' | '));
  } catch (e) {
    check('the run', false, e.message);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(failures ? 1 : 0);
})();
