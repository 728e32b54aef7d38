#!/usr/bin/env python3
"""The game's analytics client against a collector of our own on 127.0.0.1.

The collector checks every request's signature (base64 HMAC-SHA256 of the
exact body under the secret key), unpacks gzip bodies and checks the fields
of every event. The runs check: nothing is sent without keys or without
consent; a game killed while a batch is on its way loses no event (the next
run sends it); batches arrive complete; the keys never reach the log or the
state dump.

Usage: analytics_collector.py PAWCLINIC WORK_FOLDER
"""
import base64
import collections
import gzip
import hashlib
import hmac
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

GAME_KEY = "0123456789abcdef0123456789abcdef"
SECRET_KEY = "fedcba9876543210fedcba9876543210fedcba98"
REQUIRED = ["v", "user_id", "session_id", "session_num", "client_ts", "sdk_version", "os_version",
            "manufacturer", "device", "platform", "category"]

SCRIPT = """set-pref PolicyLink 1
{consent}
until view == MainView within 20
until playButton.on == true within 10
wait 1
tap playButton
until view == ReceptionView within 10
wait 2
"""


class Collector(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.lock = threading.Lock()
        self.hang = threading.Event()      # set: event posts wait until released
        self.release = threading.Event()
        self.posting = threading.Event()   # an event post has arrived
        self.requests = []                 # (path, ok signature)
        self.events = []                   # accepted events
        self.problems = []

    def problem(self, text):
        with self.lock:
            self.problems.append(text)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, code, body=b"{}"):
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        c = self.server
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        expected = base64.b64encode(hmac.new(SECRET_KEY.encode(), body, hashlib.sha256).digest()).decode()
        signed = hmac.compare_digest(self.headers.get("Authorization", ""), expected)
        with c.lock:
            c.requests.append((self.path, signed))
        if not signed:
            c.problem("bad signature on " + self.path)
            return self.reply(401)
        if self.path == "/v2/%s/init" % GAME_KEY:
            return self.reply(200, json.dumps({"enabled": True, "server_ts": int(time.time())}).encode())
        if self.path != "/v2/%s/events" % GAME_KEY:
            c.problem("unexpected path " + self.path)
            return self.reply(404)
        if self.headers.get("Content-Encoding") == "gzip":
            body = gzip.decompress(body)
        try:
            events = json.loads(body)
        except ValueError:
            c.problem("a batch that is not JSON")
            return self.reply(400)
        if not isinstance(events, list) or not events:
            c.problem("a batch that is not a non-empty array")
            return self.reply(400)
        for e in events:
            missing = [k for k in REQUIRED if k not in e]
            if missing or e["v"] != 2:
                c.problem("event without %s: %r" % (missing, e))
            if e.get("category") == "design" and ("event_id" not in e or e.get("value", 0) != 0):
                c.problem("design event without its id or with a value: %r" % e)
        if c.hang.is_set():
            c.posting.set()
            c.release.wait(60)
            return  # the game is gone; the batch was never acknowledged
        with c.lock:
            c.events.extend(events)
        self.reply(200)


def write_settings(data, port, keys=True, flush=20):
    os.makedirs(data, exist_ok=True)
    settings = {"collector": "http://127.0.0.1:%d" % port, "sendInterval": 0.05, "retryFirst": 0.1,
                "retryMax": 0.5, "flushOnQuit": flush, "batchSize": 3, "gzip": True}
    if keys:
        settings.update(gameKey=GAME_KEY, secretKey=SECRET_KEY)
    with open(os.path.join(data, "analytics.json"), "w") as f:
        json.dump(settings, f)


def run_game(game, data, consent=True, wait=True):
    script = os.path.join(data, "run.txt")
    with open(script, "w") as f:
        f.write(SCRIPT.format(consent="set-pref GDPR_Consent 1" if consent else ""))
    args = [game, "--headless", "--data-dir", data, "--script", script,
            "--state-out", os.path.join(data, "state.json")]
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if wait:
        _, err = p.communicate(timeout=120)
        if p.returncode != 0:
            fail("the game ended with %d: %s" % (p.returncode, err.decode(errors="replace")))
    return p


def queued_names(data):
    """(session, name) of every event still in the queue file."""
    folder = os.path.join(data, "analytics")
    first = 1
    if os.path.exists(os.path.join(folder, "queue.sent")):
        first = int(open(os.path.join(folder, "queue.sent")).read())
    out = []
    for line in open(os.path.join(folder, "queue.jsonl")):
        e = json.loads(line)
        if e["seq"] >= first:
            out.append(key_of(e["event"]))
    return out


def key_of(e):
    return (e["session_id"], e.get("event_id", e["category"]), e["client_ts"])


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def main():
    game, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    c = Collector()
    threading.Thread(target=c.serve_forever, daemon=True).start()
    port = c.server_address[1]

    # Without keys nothing goes out, yet the events are queued and logged.
    d = os.path.join(work, "no-keys")
    write_settings(d, port, keys=False, flush=0.2)
    run_game(game, d)
    if c.requests:
        fail("requests without keys: %r" % c.requests)
    if not any("MainView: Opens" in k[1] for k in queued_names(d)):
        fail("nothing queued without keys")

    # Without consent nothing goes out either.
    d = os.path.join(work, "no-consent")
    write_settings(d, port, flush=0.2)
    run_game(game, d, consent=False)
    if c.requests:
        fail("requests without consent: %r" % c.requests)

    # Killed while a batch is on its way: nothing is lost.
    d = os.path.join(work, "killed")
    write_settings(d, port)
    c.hang.set()
    p = run_game(game, d, wait=False)
    if not c.posting.wait(60):
        p.kill()
        fail("the game posted no batch")
    time.sleep(0.2)
    p.send_signal(signal.SIGKILL)
    p.wait()
    first_run = queued_names(d)
    c.hang.clear()
    c.release.set()
    if not first_run:
        fail("the killed run left no queued events")

    # The next run sends what the killed one left, and its own.
    run_game(game, d)
    got = collections.Counter(key_of(e) for e in c.events)
    lost = collections.Counter(first_run) - got
    if lost:
        fail("events of the killed run were lost: %r" % sorted(lost))
    state = json.load(open(os.path.join(d, "state.json")))
    second_session = {e["session_id"] for e in c.events} - {k[0] for k in first_run}
    queued_second = [l["text"] for l in state["log"] if l["text"].startswith("analytics: queued")]
    sent_second = sum(1 for e in c.events if e["session_id"] in second_session)
    if sent_second != len(queued_second):
        fail("the second run queued %d events but %d arrived" % (len(queued_second), sent_second))
    # Panels closed while the game shuts down stay queued for the next run.
    left = [k for k in queued_names(d) if not k[1].endswith(": close")]
    if left:
        fail("events left in the queue after a clean quit: %r" % left)

    if c.problems:
        fail("; ".join(c.problems))
    if not all(signed for _, signed in c.requests):
        fail("unsigned requests")

    # The keys appear in no log and no state dump.
    for folder in ("killed", "no-keys", "no-consent"):
        for name in ("pawclinic.log", "pawclinic.log.1", "state.json"):
            path = os.path.join(work, folder, name)
            if os.path.exists(path):
                text = open(path, errors="replace").read()
                if SECRET_KEY in text or GAME_KEY in text:
                    fail("a key in " + path)
    print("ok: %d requests, %d events accepted, %d from the killed run" %
          (len(c.requests), len(c.events), len(first_run)))


if __name__ == "__main__":
    main()
