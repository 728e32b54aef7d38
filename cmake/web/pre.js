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

  // A run that stopped on a fault (a trap, an unsupported call) says so,
  // and the page offers to start again.
  Module.onAbort = function (what) {
    Module.pawclinicAborted = String(what);
    if (Module.onPageProblem) Module.onPageProblem("The game stopped on an error (" + String(what) + ").");
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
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
