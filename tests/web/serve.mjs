// Shared by the browser test and the web benchmark: a static file server on
// 127.0.0.1 (a free port), and how Chromium is found and started.
import { execFileSync } from "node:child_process";
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".txt": "text/plain; charset=utf-8",
};

// Serves `folder` read-only; `bytesSent` counts what went out. Paths in
// `missing` answer 404 (a file a host failed to publish). close() also
// ends the browser's open connections: the server is then truly gone.
export function serveFolder(folder, { missing = [] } = {}) {
  const root = path.resolve(folder);
  const stats = { bytesSent: 0 };
  const server = createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    if (name.endsWith("/")) name += "index.html";  // a folder's page, as static hosts serve it
    const file = path.resolve(root, "." + name);
    let st;
    try {
      st = statSync(file);
    } catch {
      st = null;
    }
    if (!file.startsWith(root + path.sep) || !st || !st.isFile() || missing.includes(name)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                         "Content-Length": st.size, "Cache-Control": "no-store" });
    stats.bytesSent += st.size;
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        stats,
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}

// Chromium from $PAWCLINIC_CHROMIUM or the PATH (Debian's package chromium).
export function findChromium() {
  if (process.env.PAWCLINIC_CHROMIUM) return process.env.PAWCLINIC_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("no chromium on the PATH (apt-get install chromium) and PAWCLINIC_CHROMIUM not set");
}

// Headless, and nothing the browser would send on its own beyond the page.
export function chromiumArgs() {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-quic",
                "--autoplay-policy=no-user-gesture-required"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}
