// Starts the game in the page: fetches its WebAssembly, its data and the
// spoken lines of the language it will most likely speak with a progress bar (the page's first view, drawn without any font), then runs
// the data's script and the game's. When something cannot load (the page
// opened as a local file, a failed request), it says so instead, with a
// button that tries again. It also registers the service worker (sw.js)
// that keeps the page's files for playing with no network, and asks it to
// keep all of them once the game has what it needs.
(function () {
  "use strict";
  var page = typeof PAWCLINIC_PAGE !== "undefined" ? PAWCLINIC_PAGE : { files: {} };
  var fill = document.getElementById("fill");
  var loading = document.getElementById("loading");
  var stopped = false;

  // For the grown-up beside the child: what went wrong and what to do.
  function problem(text) {
    if (stopped) return;
    stopped = true;
    console.error("pawclinic: " + text);
    Module.pawclinicLoadProblem = text;
    document.getElementById("problem-text").textContent = text;
    loading.style.display = "none";
    document.getElementById("canvas").style.display = "none";
    document.getElementById("problem").style.display = "flex";
  }
  Module.onPageProblem = function (text) {
    problem(text + " Tap the arrow to start again.");
  };

  if (location.protocol === "file:") {
    problem("Paw Clinic cannot start from a file opened on this device: the browser does not let " +
            "such a page read the game's data. Put this folder on a web server (for example, run " +
            "\"python3 -m http.server\" in it) and open the server's address instead.");
    return;
  }
  // A script that fails before the game runs (the data's, the game's).
  window.addEventListener("error", function (e) {
    if (!Module.pawclinicViews) problem("Paw Clinic could not start: " + (e.message || "a script failed") + ".");
  });

  // The bar: bytes received of all the files, against the sizes the build
  // wrote into the page (or the server's Content-Length).
  var expected = {}, received = {};
  function show() {
    var want = 0, got = 0, name;
    for (name in expected) want += expected[name];
    for (name in received) got += received[name];
    var part = want > 0 ? Math.min(1, got / want) : 0;
    fill.style.width = (part * 100).toFixed(1) + "%";
    loading.setAttribute("aria-valuenow", Math.round(part * 100));
  }

  function failed(name, why) {
    return new Error("Paw Clinic could not load its file " + name + " (" + why + "). Check the " +
                     "connection to the network, then tap the arrow to try again.");
  }

  function download(name) {
    expected[name] = page.files[name] || 0;
    received[name] = 0;
    return fetch(name).then(function (response) {
      if (!response.ok) throw failed(name, response.status + " " + response.statusText);
      if (!expected[name]) expected[name] = +response.headers.get("Content-Length") || 0;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (bytes) {
          received[name] = bytes.byteLength;
          show();
          return bytes;
        });
      }
      var reader = response.body.getReader(), chunks = [], length = 0;
      var pump = function () {
        return reader.read().then(function (step) {
          if (step.done) {
            var whole = new Uint8Array(length), at = 0;
            chunks.forEach(function (c) { whole.set(c, at); at += c.length; });
            return whole.buffer;
          }
          chunks.push(step.value);
          length += step.value.length;
          received[name] = length;
          show();
          return pump();
        });
      };
      return pump();
    }, function (error) {
      throw failed(name, String(error && error.message || error));
    });
  }

  function addScript(src) {
    return new Promise(function (resolve, reject) {
      var s = document.createElement("script");
      s.src = src;
      s.onload = resolve;
      s.onerror = function () { reject(failed(src, "the request failed")); };
      document.body.appendChild(s);
    });
  }

  // The offline copy. On the first visit the page waits (two seconds at
  // most: the worker installs with only the page's small files) for the
  // worker to take charge, so the big files it fetches next go into the
  // copy on their way and are downloaded only once.
  function startWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return Promise.resolve(null);
    return navigator.serviceWorker.register("sw.js").then(function (registration) {
      if (navigator.serviceWorker.controller) return registration;
      return new Promise(function (resolve) {
        navigator.serviceWorker.addEventListener("controllerchange", function () { resolve(registration); });
        setTimeout(function () { resolve(registration); }, 2000);
      });
    }, function (error) {
      console.warn("pawclinic: the page will not play offline: " + error);
      return null;
    });
  }

  // Asks the worker to check that every file is kept; Module.pawclinicOffline
  // is then true (the browser test waits for it before going offline).
  function keepAll() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.ready.then(function (registration) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function (e) {
        Module.pawclinicOffline = e.data === "kept";
        if (!Module.pawclinicOffline) console.warn("pawclinic: the offline copy is incomplete: " + e.data);
      };
      registration.active.postMessage("keep-all", [channel.port2]);
    });
  }

  // The language the game will most likely speak: the browser's first with
  // a table, picked as the game picks it when no choice was stored (the
  // whole tag, then its language, then a table of that language: "pt" ->
  // "pt-BR"), else English. Its spoken lines come with the game's files,
  // so that even the first line is heard; the lines of another language
  // come when the game asks for them (pre.js).
  function likelyLanguage(codes) {
    var tags = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language];
    var lower = codes.map(function (c) { return c.toLowerCase(); });
    var part = function (t) { return t.split("-")[0]; };
    for (var i = 0; i < tags.length; ++i) {
      var tag = String(tags[i] || "").toLowerCase().replace(/_/g, "-").replace(/[.@].*$/, "");
      if (!tag) continue;
      var at = lower.indexOf(tag);
      if (at < 0) at = lower.indexOf(part(tag));
      if (at < 0) at = lower.map(part).indexOf(part(tag));
      if (at >= 0) return codes[at];
    }
    return codes.indexOf("en") >= 0 ? "en" : null;
  }
  // A pack that cannot be fetched does not stop the game: its lines are
  // asked for again when the game speaks.
  function earlyVoices() {
    var code = likelyLanguage(page.voices || []);
    if (!code) return Promise.resolve(null);
    var name = "voice/" + code + ".pack";
    return download(name).then(function (bytes) { return { code: code, bytes: bytes }; }, function (error) {
      delete expected[name];
      delete received[name];
      console.warn("pawclinic: " + error.message);
      return null;
    });
  }

  var template = document.getElementById("game-script");
  var gameScript = template.content.querySelector("script");
  var gameSrc = gameScript ? gameScript.getAttribute("src") : "pawclinic.js";

  startWorker()
    .then(function () {
      return Promise.all([download("pawclinic.wasm"), download("pawclinic.data"), earlyVoices()]);
    })
    .then(function (files) {
      Module.wasmBinary = files[0];
      Module.pawclinicEarlyVoices = files[2];  // unpacked before the game starts (pre.js)
      var data = files[1];
      Module.getPreloadedPackage = function (name) {
        if (!/pawclinic\.data$/.test(name) || !data) return null;
        var given = data;
        data = null;  // handed over once: the game's file system keeps it
        return given;
      };
      return addScript("pawclinic.data.js").then(function () { return addScript(gameSrc); });
    })
    .then(keepAll)
    .catch(function (error) { problem(error.message || String(error)); });
})();
