// The web build in a real browser: serves build-web/ on 127.0.0.1 and opens
// the page in headless Chromium (Debian's, found on PATH or in
// $PAWCLINIC_CHROMIUM). Nothing goes beyond the loopback.
//
//   1. Offline: the first visit keeps the page's files (service worker);
//      the server is then stopped, and the page, loaded again with no
//      network, replays the cat's whole scenario; loaded once more, its
//      save is back from the browser's storage. The manifest installs.
//   2. Shapes: phone, tablet and desktop sizes and pixel ratios, sideways
//      and upright: the canvas covers the window at the device's pixels,
//      follows a resize, and an upright window shows the turn-me notice.
//      Screenshots go to build-web/shots/.
//   3. Touch: the rat trap carried onto the cat's rat by touch events.
//   4. Bad page parameters (speed=, seed=): named in the console (and on
//      the page in a testers' build), and the game plays on.
//   5. Loading problems: a missing data file, and the page opened as a file.
//   6. Voices: the browser's list of languages picks the game's (the first
//      with a table), and only that language's spoken lines are fetched;
//      a language chosen mid-run has its lines fetched then.
//
//   node tests/web/browser_test.mjs [BUILD_WEB_DIR]
//
// Exit code 0: passed; 1: failed; 77: no web build to test (skipped).
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { serveFolder, findChromium, chromiumArgs } from "./serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(process.argv[2] || path.join(here, "../../build-web"));
if (!existsSync(path.join(webDir, "index.html"))) {
  console.log(`no web build in ${webDir} (scripts/web.sh makes it); skipped`);
  process.exit(77);
}
const { chromium } = await import("playwright-core");
const shots = path.join(webDir, "shots");
mkdirSync(shots, { recursive: true });

const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
};

const profiles = [];
const contexts = [];
// A browser with a fresh profile of its own.
async function browser(options = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), "pawclinic-chromium-"));
  profiles.push(profile);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: chromiumArgs(),
    viewport: { width: 1280, height: 720 },
    ...options,
  });
  contexts.push(context);
  const page = context.pages()[0] || (await context.newPage());
  page.errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") page.errors.push(m.text());
    if (process.env.PAWCLINIC_WEB_VERBOSE) console.log(`  [page] ${m.text()}`);
  });
  page.on("pageerror", (e) => page.errors.push(String(e)));
  return { context, page };
}

// Runs one scenario in the page; its exit code, once its save is stored.
async function play(page, url, minutes) {
  page.errors.length = 0;
  await page.goto(url);
  await page.waitForFunction(
    () => typeof Module !== "undefined" && (Module.pawclinicAborted !== undefined ||
          Module.pawclinicLoadProblem !== undefined ||
          (Module.pawclinicExitCode !== undefined && Module.pawclinicPendingSyncs === 0)),
    null, { timeout: minutes * 60000, polling: 250 });
  return page.evaluate(() => Module.pawclinicLoadProblem ? `not loaded: ${Module.pawclinicLoadProblem}`
                            : Module.pawclinicAborted ? `aborted: ${Module.pawclinicAborted}`
                            : Module.pawclinicExitCode);
}

const firstView = (page) => page.waitForFunction(
  () => typeof Module !== "undefined" && (Module.pawclinicViews?.length > 0 || Module.pawclinicLoadProblem),
  null, { timeout: 120000, polling: 100 });
const holds = (page, condition) =>
  page.evaluate((c) => Module.ccall("pawclinic_holds", "number", ["string"], [c]), condition);
const where = (page, name) => page.evaluate((n) => {
  const xy = Module.ccall("pawclinic_where", "string", ["string"], [n]);
  return xy ? xy.split(" ").map(Number) : null;
}, name);
const waitFor = async (page, condition, seconds) => {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if ((await holds(page, condition)) === 1) return true;
    await page.waitForTimeout(100);
  }
  return false;
};

async function offline() {
  const server = await serveFolder(webDir);
  const { context, page } = await browser();
  await page.goto(`${server.url}/`);
  await firstView(page);
  await page.waitForFunction(() => Module.pawclinicOffline === true, null, { timeout: 60000, polling: 200 });
  check(true, "the first visit keeps every file of the page for offline play");
  const keptVoices = await page.waitForFunction(async () => {
    const packs = [];
    for (const name of await caches.keys())
      for (const request of await (await caches.open(name)).keys())
        if (request.url.includes("/voice/")) packs.push(new URL(request.url).pathname);
    return packs.includes("/voice/en.pack") && packs;
  }, null, { timeout: 30000, polling: 200 }).then((h) => h.jsonValue(), () => []);
  check(keptVoices.length === 1, `and the spoken lines of its language, English, and of no other ` +
                                 `(${keptVoices.join(", ")})`);
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  check(manifest.name === "Paw Clinic" && manifest.orientation === "landscape" && manifest.theme_color &&
        manifest.icons.some((i) => i.sizes === "512x512") && manifest.icons.some((i) => i.sizes === "192x192"),
        "the manifest names the game, its icons, its theme colour and landscape");
  await server.close();  // no network from here on
  const refused = await page.evaluate(async () => {
    try {
      await fetch(`/no-such-file-${Date.now()}`);
      return false;
    } catch {
      return true;
    }
  });
  check(refused, "the server is gone: the page is offline");

  const url = server.url;
  const first = await play(page, `${url}/?script=cat&speed=8&seed=1`, 8);
  check(first === 0, `offline, the reloaded page plays the cat's whole scenario (exit ${first})`);
  if (first !== 0) console.log(page.errors.join("\n"));
  const voices = await page.evaluate(() => Module.pawclinicVoices);
  check(voices.en === "loaded", `offline, English's spoken lines come from the kept copy (${JSON.stringify(voices)})`);
  const views = await page.evaluate(() => Module.pawclinicViews.map((v) => v.view));
  check(["MainView", "ReceptionView", "CatView", "DogView"].every((v) => views.includes(v)),
        `the page showed the menu, the reception, the cat and then the dog (${views.join(", ")})`);
  const stored = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open("/pawclinic-data");
    open.onsuccess = () => resolve(open.result.objectStoreNames.length > 0);
    open.onerror = () => resolve(false);
  }));
  check(stored, "the data folder is kept in the browser's IndexedDB");

  const second = await play(page, `${url}/?script=web-after-reload&speed=8&seed=1`, 3);
  check(second === 0, `offline again, the save is back: no consent panel, the dog is next (exit ${second})`);
  if (second !== 0) console.log(page.errors.join("\n"));
  await context.close();
}

async function shapes() {
  const server = await serveFolder(webDir);
  const devices = [
    { name: "phone", width: 844, height: 390, ratio: 3 },
    { name: "tablet", width: 1180, height: 820, ratio: 2 },
    { name: "desktop", width: 1280, height: 720, ratio: 1 },
  ];
  for (const d of devices) {
    const { context, page } = await browser({ viewport: { width: d.width, height: d.height },
                                              deviceScaleFactor: d.ratio });
    await page.goto(`${server.url}/`);
    await firstView(page);
    for (const [turn, width, height] of [["sideways", d.width, d.height], ["upright", d.height, d.width]]) {
      await page.setViewportSize({ width, height });
      const want = [Math.round(width * d.ratio), Math.round(height * d.ratio)];
      let got = [];
      for (let i = 0; i < 50; i++) {  // SDL follows on its next frame
        got = await page.evaluate(() => {
          const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
          return [c.width, c.height, r.width, r.height];
        });
        if (Math.abs(got[0] - want[0]) <= 1 && Math.abs(got[1] - want[1]) <= 1) break;
        await page.waitForTimeout(100);
      }
      check(Math.abs(got[0] - want[0]) <= 1 && Math.abs(got[1] - want[1]) <= 1 && got[2] === width &&
            got[3] === height,
            `${d.name} ${turn} ${width}x${height} at ${d.ratio}x: the canvas covers the window at ` +
            `${want.join("x")} pixels (${got[0]}x${got[1]}, shown ${got[2]}x${got[3]})`);
      const notice = await waitFor(page, turn === "upright" ? "turnPanel.visible" : "not turnPanel.visible", 5);
      check(notice, `${d.name} ${turn}: the turn-me notice ${turn === "upright" ? "shows" : "stays away"}`);
      await page.waitForTimeout(1500);  // the view's pictures at the new size
      await page.screenshot({ path: path.join(shots, `${d.name}-${turn}.png`) });
    }
    await context.close();
  }
  await server.close();
}

async function touch() {
  const server = await serveFolder(webDir);
  const { context, page } = await browser({ hasTouch: true, viewport: { width: 1180, height: 820 },
                                            deviceScaleFactor: 2 });
  const cdp = await context.newCDPSession(page);
  const finger = (type, [x, y]) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }],
  });
  await page.goto(`${server.url}/?script=web-touch&speed=4&seed=1`);
  const ready = await page.waitForFunction(
    () => typeof Module !== "undefined" && (Module.pawclinicExitCode !== undefined ||
          (Module.pawclinicViews || []).some((v) => v.view === "CatView")),
    null, { timeout: 120000, polling: 100 }).then(() => true, () => false);
  const armed = ready && (await waitFor(page, "ratTrap.ApplicatorListener.enabled", 30));
  check(armed, "the cat's rat trap waits for a finger");
  if (armed) {
    // The trap slides onto the table first: wait until it stands still.
    let from = await where(page, "ratTrap");
    for (let i = 0; i < 50; i++) {
      await page.waitForTimeout(200);
      const now = await where(page, "ratTrap");
      if (Math.hypot(now[0] - from[0], now[1] - from[1]) < 0.5) break;
      from = now;
    }
    let to = await where(page, "rat");
    await finger("touchStart", from);
    const steps = 24;
    for (let i = 1; i <= steps; i++) {
      to = (await where(page, "rat")) || to;  // the rat may move (or be caught on the way)
      const t = i / steps;
      await finger("touchMove", [from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t]);
      await page.waitForTimeout(30);
      if (i === steps - 6) await page.screenshot({ path: path.join(shots, "touch-trap-dragged.png") });
    }
    await page.waitForTimeout(100);
    await finger("touchEnd", to);
  }
  const code = await page.waitForFunction(() => Module.pawclinicExitCode !== undefined, null,
                                          { timeout: 120000, polling: 200 })
    .then(() => page.evaluate(() => Module.pawclinicExitCode), () => "none");
  check(code === 0, `a touch drag carries the trap onto the rat and catches it (exit ${code})`);
  if (code !== 0) console.log(page.errors.join("\n"));
  await context.close();
  await server.close();
}

async function badParameters() {
  const server = await serveFolder(webDir);
  const { context, page } = await browser();
  await page.goto(`${server.url}/?speed=fast&seed=-3`);
  await firstView(page);
  const said = await page.evaluate(() => ({
    problems: Module.pawclinicPageProblems, speed: Module.pawclinicSpeed, testers: PAWCLINIC_PAGE.testers,
    notice: getComputedStyle(document.getElementById("notice")).display !== "none" ?
            document.getElementById("notice").textContent : "",
    views: Module.pawclinicViews.length,
  }));
  const named = (p) => page.errors.some((e) => e.includes(p)) && said.problems.some((t) => t.includes(p));
  check(named('speed="fast"') && named('seed="-3"'),
        `bad speed= and seed= are named in the console (${said.problems.join(" / ")})`);
  check(said.testers ? said.notice.includes('speed="fast"') && said.notice.includes('seed="-3"') : said.notice === "",
        said.testers ? "a testers' build shows them on the page too" : "a children's build shows nothing of it");
  await page.waitForTimeout(1500);
  await page.screenshot({ path: path.join(shots, "bad-parameters.png") });
  check(said.speed === 1 && said.views > 0 && (await holds(page, "time > 0.5")) === 1,
        "the game plays on at speed 1");
  await context.close();
  await server.close();
}

async function loadProblems() {
  const server = await serveFolder(webDir, { missing: ["/pawclinic.data"] });
  const { context, page } = await browser();
  await page.goto(`${server.url}/`);
  await firstView(page);
  const text = await page.evaluate(() => Module.pawclinicLoadProblem || "");
  const seen = await page.locator("#problem").isVisible();
  check(seen && text.includes("pawclinic.data") && text.includes("404"),
        `a data file that cannot be fetched is named on the page (${text})`);
  await page.screenshot({ path: path.join(shots, "cannot-load.png") });
  await page.goto(pathToFileURL(path.join(webDir, "index.html")).href);
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.pawclinicLoadProblem, null,
                             { timeout: 20000 }).catch(() => {});
  const local = await page.evaluate(() => Module.pawclinicLoadProblem || "");
  check(local.includes("web server"), `opened as a local file, the page says it needs a web server (${local})`);
  await context.close();
  await server.close();
}

async function voices() {
  const server = await serveFolder(webDir);
  const { context, page } = await browser();
  await page.addInitScript(() => {
    Object.defineProperty(navigator, "languages", { get: () => ["sv-SE", "de-DE", "fr"] });
    Object.defineProperty(navigator, "language", { get: () => "sv-SE" });
  });
  const asked = [];
  page.on("request", (r) => { if (r.url().includes("/voice/")) asked.push(new URL(r.url()).pathname); });
  const said = [];
  page.on("console", (m) => said.push(m.text()));
  const code = await play(page, `${server.url}/?script=web-voices&seed=1`, 2);
  check(code === 0, `with the browser's languages sv-SE, de-DE, fr the game speaks German, then French ` +
                    `when switched (exit ${code})`);
  if (code !== 0) console.log(page.errors.join("\n"));
  const state = await page.evaluate(() => ({
    voices: Module.pawclinicVoices,
    de: FS.analyzePath("/share/pawclinic/sounds/voice/de/card-cat.ogg").exists,
    fr: FS.analyzePath("/share/pawclinic/sounds/voice/fr/card-cat.ogg").exists,
    en: FS.analyzePath("/share/pawclinic/sounds/voice/en").exists,
  }));
  check(asked.join(" ") === "/voice/de.pack /voice/fr.pack" && state.voices.de === "loaded" &&
        state.voices.fr === "loaded" && state.de && state.fr && !state.en,
        `only German's lines, then French's, are fetched and unpacked (fetched: ${asked.join(", ")}; ` +
        `${JSON.stringify(state.voices)})`);
  const silent = said.filter((t) => t.includes("stays silent"));
  check(silent.length === 0, `no spoken line stays silent once its pack is there (${silent.join(" / ")})`);
  await context.close();
  await server.close();
}

try {
  const only = process.env.PAWCLINIC_WEB_ONLY;
  for (const part of [offline, touch, badParameters, loadProblems, voices, shapes]) {
    if (only && part.name !== only) continue;
    try {
      await part();
    } catch (error) {
      check(false, `${part.name}: ${error.stack || error}`);
    }
  }
} finally {
  for (const c of contexts) await c.close().catch(() => {});
  for (const p of profiles) rmSync(p, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log(`all checks passed; screenshots in ${shots}`);
