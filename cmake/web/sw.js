// The page's service worker: keeps every file of the page in the browser's
// cache storage, so that after one visit the game starts and plays with no
// network (and installs to a home screen). scripts/web.sh fills in the list
// of files and the build's version; a new build keeps its files under a
// new name and, once it is in charge, removes the old build's.
//
// The small files are kept when the worker installs, so it is ready within
// moments. The game's own (its script, WebAssembly and data) and the
// notices are kept as the page fetches them through the worker, so the
// first visit downloads them only once; the page then asks ("keep-all")
// for anything still missing, and hears "kept".
//
// The spoken lines come in one pack per language (VOICES): only the packs
// of the languages the game has spoken are fetched, and each is kept as it
// passes or when the page asks ("keep:voice/<code>.pack"), so a language
// spoken once is spoken offline too; keep-all never fetches them.
"use strict";
var FILES = /*@FILES@*/ [];
var VOICES = /*@VOICES@*/ [];
var VERSION = "@VERSION@";
var CACHE = "pawclinic-" + VERSION;
var ON_THE_WAY = ["pawclinic.js", "pawclinic.wasm", "pawclinic.data", "pawclinic.data.js", "NOTICES.txt"];
var scope = new URL("./", self.location).pathname;

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.filter(function (f) { return ON_THE_WAY.indexOf(f) < 0; }));
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf("pawclinic-") === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's own name for a request: "index.html" for the folder itself;
// the address's parameters (?script=...) do not matter.
function fileOf(request) {
  var url = new URL(request.url);
  if (url.origin !== self.location.origin || url.pathname.indexOf(scope) !== 0) return null;
  var name = url.pathname.slice(scope.length) || "index.html";
  return FILES.indexOf(name) >= 0 || VOICES.indexOf(name) >= 0 ? name : null;
}

// From the cache; what is not there yet comes from the network and is kept.
function kept(cache, name, request) {
  return cache.match(name).then(function (hit) {
    if (hit) return hit;
    return fetch(request || name).then(function (response) {
      if (response.ok) return cache.put(name, response.clone()).then(function () { return response; });
      return response;
    });
  });
}

self.addEventListener("fetch", function (event) {
  if (event.request.method !== "GET") return;
  var name = fileOf(event.request);
  if (!name) return;  // not the page's: as if there were no worker
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return kept(cache, name, name === "index.html" ? undefined : event.request);
  }));
});

self.addEventListener("message", function (event) {
  var asked = typeof event.data === "string" ? event.data : "";
  if (asked.indexOf("keep:") === 0 && VOICES.indexOf(asked.slice(5)) >= 0) {
    event.waitUntil(caches.open(CACHE).then(function (cache) { return kept(cache, asked.slice(5)); })
                          .catch(function () {}));  // kept at its next fetch, then
    return;
  }
  if (asked !== "keep-all" || !event.ports[0]) return;
  var port = event.ports[0];
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(FILES.map(function (name) {
      return kept(cache, name).then(function (r) { if (!r.ok) throw new Error(name + ": " + r.status); });
    }));
  }).then(function () { port.postMessage("kept"); },
          function (error) { port.postMessage(String(error && error.message || error)); }));
});
