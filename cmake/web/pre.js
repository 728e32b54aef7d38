// Runs in the page before the game starts: turns the page's address into
// the game's command line, and keeps the game's data folder in the
// browser's persistent storage (IndexedDB), read back before the first
// frame and copied there soon after every save.
//
//   index.html                         the game
//   index.html?script=cat&speed=8     replays assets/scenarios/cat.txt, 8 frames
//                                      per animation frame (testers)
//   &seed=N                            a seeded run
// A bad speed or seed is reported (the console; the screen too in a
// testers' build) and the game plays on with the default.
var Module = typeof Module !== "undefined" ? Module : {};
(function () {
  var dataDir = "/pawclinic-data";
  var query = new URLSearchParams(typeof location !== "undefined" ? location.search : "");
  var args = ["--data-dir", dataDir];
  // What was wrong with the address: always in the console; on screen too
  // in a testers' build (scripts/web.sh --testers), never in the one that
  // children play. The game goes on with the defaults.
  Module.pawclinicPageProblems = [];
  var refuse = function (text) {
    Module.pawclinicPageProblems.push(text);
    console.error("pawclinic: " + text);
    var page = typeof PAWCLINIC_PAGE !== "undefined" ? PAWCLINIC_PAGE : null;
    var notice = typeof document !== "undefined" ? document.getElementById("notice") : null;
    if (page && page.testers && notice) {
      notice.textContent = Module.pawclinicPageProblems.join("\n");
      notice.style.display = "block";
    }
  };
  var shown = function (value) { return JSON.stringify(value.length > 40 ? value.slice(0, 40) + "..." : value); };
  // Only a bare scenario name is taken from the address: never a path.
  var script = query.get("script");
  if (script !== null) {
    if (/^[A-Za-z0-9_-]{1,64}$/.test(script)) {
      args.push("--script", "/share/pawclinic/scenarios/" + script + ".txt");
    } else {
      console.error("pawclinic: script=" + shown(script) + " is not a scenario name");
      args.push("--script", "/share/pawclinic/scenarios/-not-a-name-.txt");
    }
  }
  var seed = query.get("seed");
  if (seed !== null) {
    // The desktop's --seed: a whole number from 0 to 2^64 - 1.
    if (/^[0-9]{1,20}$/.test(seed) && BigInt(seed) <= BigInt("18446744073709551615")) args.push("--seed", seed);
    else refuse("seed=" + shown(seed) + " is not a whole number from 0 to 18446744073709551615: playing with a seed of its own");
  }
  if (query.get("state") === "1") args.push("--state-out", "/tmp/state.json");
  Module.arguments = args;
  var speed = query.get("speed");
  Module.pawclinicSpeed = 1;
  if (speed !== null) {
    if (/^[0-9]{1,2}$/.test(speed) && +speed >= 1 && +speed <= 64) Module.pawclinicSpeed = +speed;
    else refuse("speed=" + shown(speed) + " is not a whole number from 1 to 64: playing at speed 1");
  }

  // Copies of the data folder to IndexedDB, one at a time: a copy asked
  // for while one runs is made once that one ends.
  var syncing = false, again = false;
  Module.pawclinicPendingSyncs = 0;
  Module.pawclinicPersist = function () {
    if (syncing) {
      if (!again) Module.pawclinicPendingSyncs++;
      again = true;
      return;
    }
    syncing = true;
    Module.pawclinicPendingSyncs++;
    FS.syncfs(false, function (err) {
      if (err) console.error("pawclinic: cannot keep the save in the browser's storage: " + err);
      syncing = false;
      Module.pawclinicPendingSyncs--;
      if (again) {
        again = false;
        Module.pawclinicPendingSyncs--;
        Module.pawclinicPersist();
      }
    });
  };

  // The spoken lines of each language come in a pack of their own
  // (voice/<code>.pack, made by scripts/web_voices.py), fetched the first
  // time the game speaks that language: the game asks for it
  // (pawclinicWantVoices), its clips are written where the desktop keeps
  // them (/share/pawclinic/sounds/voice/<code>/) and the game is told
  // (pawclinic_voices_arrived), which then takes them up. Until then its
  // lines are silent; a pack that cannot be fetched leaves them so, and is
  // asked for again the next time the language is chosen.
  // Module.pawclinicVoices tells each code's state: "loading", "loaded" or
  // "failed: <why>".
  Module.pawclinicVoices = {};
  var unpackVoices = function (bytes, code) {
    var magic = "pawclinic-voices 1\n", text = new TextDecoder();
    var line = bytes.indexOf(10, magic.length);
    if (text.decode(bytes.subarray(0, magic.length)) !== magic || line < 0) throw new Error("not a voice pack");
    var entries = JSON.parse(text.decode(bytes.subarray(magic.length, line)));
    var folder = "sounds/voice/" + code + "/", at = line + 1;
    FS.mkdirTree("/share/pawclinic/" + folder);
    entries.forEach(function (entry) {
      var path = entry[0], size = entry[1];
      var name = typeof path === "string" ? path.slice(folder.length) : "";
      if (path.indexOf(folder) !== 0 || !/^[A-Za-z0-9_.-]+$/.test(name) || name[0] === "." ||
          !(size >= 0) || at + size > bytes.length) {
        throw new Error("its entry " + JSON.stringify(entry) + " is not a clip of " + code);
      }
      FS.writeFile("/share/pawclinic/" + path, bytes.subarray(at, at + size));
      at += size;
    });
  };
  // The service worker keeps the pack for playing offline, in case it came
  // before the worker took charge.
  var keepVoices = function (name) {
    if (typeof navigator === "undefined" || !("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.ready.then(function (registration) {
      if (registration.active) registration.active.postMessage("keep:" + name);
    });
  };
  Module.pawclinicWantVoices = function (code) {
    var state = Module.pawclinicVoices[code];
    if (!/^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/.test(code) || state === "loading" || state === "loaded") return;
    Module.pawclinicVoices[code] = "loading";
    var name = "voice/" + code + ".pack";
    fetch(name).then(function (response) {
      if (!response.ok) throw new Error(response.status + " " + response.statusText);
      return response.arrayBuffer();
    }).then(function (buffer) {
      unpackVoices(new Uint8Array(buffer), code);
      Module.pawclinicVoices[code] = "loaded";
      keepVoices(name);
      Module.ccall("pawclinic_voices_arrived", null, ["string"], [code]);
    }).catch(function (error) {
      var why = String(error && error.message || error);
      Module.pawclinicVoices[code] = "failed: " + why;
      console.warn("pawclinic: the spoken lines of " + code + " could not be loaded from " + name + " (" + why +
                   "): they stay silent");
    });
  };

  // A run that stopped on a fault (a trap, an unsupported call) says so,
  // and the page offers to start again.
  Module.onAbort = function (what) {
    Module.pawclinicAborted = String(what);
    if (Module.onPageProblem) Module.onPageProblem("The game stopped on an error (" + String(what) + ").");
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // The likely language's lines, fetched beside the game (loader.js).
    var early = Module.pawclinicEarlyVoices;
    Module.pawclinicEarlyVoices = null;
    if (early) {
      try {
        unpackVoices(new Uint8Array(early.bytes), early.code);
        Module.pawclinicVoices[early.code] = "loaded";
        keepVoices("voice/" + early.code + ".pack");
      } catch (error) {
        console.warn("pawclinic: voice/" + early.code + ".pack: " + (error && error.message || error));
      }
    }
    FS.mkdir(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency("pawclinic-data");
    FS.syncfs(true, function (err) {
      if (err) console.error("pawclinic: cannot read the save from the browser's storage: " + err);
      removeRunDependency("pawclinic-data");
    });
  });
})();

// A tab closed or sent to the background may not run again: what the
// game wrote last goes to the storage now.
if (typeof document !== "undefined") {
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden" && Module.pawclinicPersist) Module.pawclinicPersist();
  });
}
