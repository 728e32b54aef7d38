// The web page's start-up in headless Chromium and the size of what a
// browser downloads. Needs a web build (scripts/web.sh).
//
//   node bench/web/load_bench.mjs [BUILD_WEB_DIR] [RUNS]
//
// Prints, for a player who accepted the consent before (the usual start):
// the time from the start of navigation to the first frame the game drew
// (the splash) and to the first frame of the main menu (after the splash's
// loading bar), the median of RUNS page loads; and the bytes downloaded,
// as served and gzip-compressed.
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { chromiumArgs, findChromium, serveFolder } from "../../tests/web/serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(process.argv[2] || path.join(here, "../../build-web"));
const runs = Number(process.argv[3] || 5);
if (!existsSync(path.join(webDir, "index.html"))) {
  console.error(`no web build in ${webDir}: run scripts/web.sh first`);
  process.exit(2);
}
const { chromium } = await import("playwright-core");

// With the spoken lines of the one language the page fetches with the game:
// English, the headless browser's (bench/sizes.sh lists every file and pack).
const files = ["index.html", "loader.js", "pawclinic.js", "pawclinic.wasm", "pawclinic.data.js", "pawclinic.data",
               "voice/en.pack"];
let raw = 0, gz = 0;
console.log("download (bytes)        served    gzip -9");
for (const f of files) {
  const bytes = readFileSync(path.join(webDir, f));
  const packed = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += packed;
  console.log(`  ${f.padEnd(20)} ${String(bytes.length).padStart(9)} ${String(packed).padStart(10)}`);
}
console.log(`  ${"total".padEnd(20)} ${String(raw).padStart(9)} ${String(gz).padStart(10)}`);

const server = await serveFolder(webDir);
const profile = mkdtempSync(path.join(tmpdir(), "pawclinic-bench-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(), headless: true, args: chromiumArgs(),
  viewport: { width: 1280, height: 720 },
});
try {
  const page = context.pages()[0] || (await context.newPage());
  // Once: the consent is accepted and saved, as after a player's first start.
  await page.goto(`${server.url}/?script=launch-first-run&speed=8`);
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.pawclinicExitCode !== undefined &&
                                   Module.pawclinicPendingSyncs === 0, null, { timeout: 120000 });
  const first = [], menu = [];
  for (let i = 0; i < runs; ++i) {
    await page.goto(`${server.url}/`);
    await page.waitForFunction(() => (window.Module?.pawclinicViews || []).some((v) => v.view === "MainView"),
                               null, { timeout: 60000, polling: 16 });
    const views = await page.evaluate(() => Module.pawclinicViews);
    first.push(views[0].time);
    menu.push(views.find((v) => v.view === "MainView").time);
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`load to first frame (splash), median of ${runs}: ${median(first).toFixed(0)} ms` +
              ` (all: ${first.map((t) => t.toFixed(0)).join(", ")})`);
  console.log(`load to first frame of the main menu, median of ${runs}: ${median(menu).toFixed(0)} ms` +
              ` (all: ${menu.map((t) => t.toFixed(0)).join(", ")}; the splash shows its bar for 4 s by design)`);
} finally {
  await context.close();
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}
