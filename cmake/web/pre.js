// Runs in the page before the game starts: turns the page's address into
// the game's command line, and keeps the game's data folder in the
// browser's persistent storage (IndexedDB), read back before the first
// frame and copied there soon after every save.
//
//   pawclinic.html                     the game
//   pawclinic.html?script=cat&speed=8  replays assets/scenarios/cat.txt, 8 frames
//                                      per animation frame (testers)
//   &seed=N                            a seeded run
var Module = typeof Module !== "undefined" ? Module : {};
(function () {
  var dataDir = "/pawclinic-data";
  var query = new URLSearchParams(typeof location !== "undefined" ? location.search : "");
  var args = ["--data-dir", dataDir];
  // Only a bare scenario name is taken from the address: never a path.
  var script = query.get("script");
  if (script !== null) {
    if (/^[A-Za-z0-9_-]{1,64}$/.test(script)) {
      args.push("--script", "/share/pawclinic/scenarios/" + script + ".txt");
    } else {
      console.error("pawclinic: script=" + JSON.stringify(script) + " is not a scenario name");
      args.push("--script", "/share/pawclinic/scenarios/-not-a-name-.txt");
    }
  }
  var seed = query.get("seed");
  if (seed !== null && /^[0-9]{1,19}$/.test(seed)) args.push("--seed", seed);
  if (query.get("state") === "1") args.push("--state-out", "/tmp/state.json");
  Module.arguments = args;
  var speed = parseInt(query.get("speed") || "1", 10);
  Module.pawclinicSpeed = speed >= 1 && speed <= 64 ? speed : 1;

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

  // A run that stopped on a fault (a trap, an unsupported call) says so.
  Module.onAbort = function (what) {
    Module.pawclinicAborted = String(what);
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
