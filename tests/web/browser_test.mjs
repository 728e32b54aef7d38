// The web build in a real browser: serves build-web/ on 127.0.0.1, opens
// the page in headless Chromium (Debian's, found on PATH or in
// $PAWCLINIC_CHROMIUM), replays the cat's scenario (the launch, the main
// menu and the whole cat) through the page's address, then loads the page
// again and checks with a second scenario that the save came back from the
// browser's storage.
//
//   node tests/web/browser_test.mjs [BUILD_WEB_DIR]
//
// Exit code 0: passed; 1: failed; 77: no web build to test (skipped).
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { serveFolder, findChromium, chromiumArgs } from "./serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(process.argv[2] || path.join(here, "../../build-web"));
if (!existsSync(path.join(webDir, "pawclinic.html"))) {
  console.log(`no web build in ${webDir} (scripts/web.sh makes it); skipped`);
  process.exit(77);
}
const { chromium } = await import("playwright-core");

const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
};

const server = await serveFolder(webDir);
const profile = mkdtempSync(path.join(tmpdir(), "pawclinic-chromium-"));
let context;
try {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: chromiumArgs(),
    viewport: { width: 1280, height: 720 },
  });
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
    if (process.env.PAWCLINIC_WEB_VERBOSE) console.log(`  [page] ${m.text()}`);
  });
  page.on("pageerror", (e) => errors.push(String(e)));

  // Runs one scenario in the page; its exit code, once its save is stored.
  const play = async (script, minutes) => {
    errors.length = 0;
    await page.goto(`${server.url}/pawclinic.html?script=${script}&speed=8&seed=1`);
    await page.waitForFunction(
      () => typeof Module !== "undefined" && (Module.pawclinicAborted !== undefined ||
            (Module.pawclinicExitCode !== undefined && Module.pawclinicPendingSyncs === 0)),
      null, { timeout: minutes * 60000, polling: 250 });
    return page.evaluate(() => Module.pawclinicAborted ? `aborted: ${Module.pawclinicAborted}`
                                                       : Module.pawclinicExitCode);
  };

  const first = await play("cat", 8);
  check(first === 0, `the cat's scenario passes in the page (exit ${first})`);
  if (first !== 0) console.log(errors.join("\n"));
  const views = await page.evaluate(() => Module.pawclinicViews.map((v) => v.view));
  check(["MainView", "ReceptionView", "CatView", "DogView"].every((v) => views.includes(v)),
        `the page showed the menu, the reception, the cat and then the dog (${views.join(", ")})`);
  const stored = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open("/pawclinic-data");
    open.onsuccess = () => resolve(open.result.objectStoreNames.length > 0);
    open.onerror = () => resolve(false);
  }));
  check(stored, "the data folder is kept in the browser's IndexedDB");

  await page.reload();  // a fresh page in the same browser profile
  const second = await play("web-after-reload", 3);
  check(second === 0, `after a reload the save is back: no consent panel, the dog is next (exit ${second})`);
  if (second !== 0) console.log(errors.join("\n"));
} finally {
  if (context) await context.close();
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log("all checks passed");
