#!/usr/bin/env python3
"""quillet in a shop folder filled with the shipped set, on a server instance of the
demo's own. Run 1 registers the shipped database through the connection dialog (Enter
typed by xdotool) and opens the pass window; run 2 closes run 1, connects without a
dialog, and is ended by message 16. Prints the paths of the pictures."""

import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "peers", "host"))
import host_peer as hp  # noqa: E402

WM_CLOSE = 0x10


def wait_for(what, predicate, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    sys.exit("demo: %s did not happen" % what)


def visible_windows(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return found.stdout.split()


def pass_window(folder, pid):
    for handle, _cls, title, owner in hp.list_windows(folder):
        if title == "Quillet" and owner == pid:
            return handle
    return 0


def picture(name):
    path = os.path.join(BUILD, "demo", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    time.sleep(1.0)  # let the window paint
    subprocess.run([os.path.join(BUILD, "tests", "peers", "demo", "screen_grab"), path], check=True)
    return path


def main():
    root = tempfile.mkdtemp(prefix="quillet-demo-")
    env = dict(os.environ)
    # The demo's own server, registry and window messages: the user's stay untouched.
    env["DBSERVER_ROOT"] = os.path.join(root, "dbserver")
    env["REGISTRY_FILE"] = os.path.join(root, "winreg.ini")
    env["WINMSG_DIR"] = os.path.join(root, "winmsg")
    os.mkdir(env["WINMSG_DIR"], 0o700)
    password = secrets.token_urlsafe(18)
    subprocess.run([os.path.join(BUILD, "platform", "dbserver", "tools", "dbserver-init"), "KORVENT"],
                   input=password + "\n", text=True, env=env, check=True, stdout=subprocess.DEVNULL)
    env["QUILLET_DEFAULT_DB_PASS"] = password
    shop = os.path.join(root, "Store1")
    shutil.copytree(os.path.join(BUILD, "dat"), os.path.join(shop, "dat"))
    shutil.copy2(os.path.join(BUILD, "SETUP.CFG"), os.path.join(shop, "SETUP.CFG"))
    program = os.path.join(BUILD, "dish-serving", "quillet")
    runs = []
    try:
        print("== quillet run 1: first start in %s registers the shipped database ==" % shop)
        first = subprocess.Popen([program], cwd=shop, env=env)
        runs.append(first)
        dialog = wait_for("the connection dialog", lambda: visible_windows(first.pid))[0]
        print("connection dialog picture: %s" % picture("quillet-w_database.png"))
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait_for("the pass window of run 1", lambda: pass_window(env["WINMSG_DIR"], first.pid))
        print("run 1: \"Quillet\" is open")

        print("== quillet run 2: closes run 1 and connects at once ==")
        second = subprocess.Popen([program], cwd=shop, env=env)
        runs.append(second)
        print("run 1 ended with %d" % first.wait(30))
        handle = wait_for("the pass window of run 2", lambda: pass_window(env["WINMSG_DIR"], second.pid))
        print("run 2 pass window picture: %s" % picture("quillet-run2.png"))
        hp.post(env["WINMSG_DIR"], handle, WM_CLOSE, 0, 1)
        print("run 2 ended with %d after message 16" % second.wait(30))

        print("== quillet's pass window over the cashier's sample day ==")
        cashier = os.path.join(SOURCE, "tests", "peers", "cashier")
        subprocess.run([os.path.join(BUILD, "tests", "peers", "demo", "pass_demo"),
                        os.path.join(BUILD, "tests", "peers", "cashier", "cashier_peer"),
                        os.path.join(cashier, "sample.sql"), os.path.join(cashier, "add_order.sql"),
                        os.path.join(BUILD, "demo")], cwd=shop, env=env, check=True)
        if first.returncode != 0 or second.returncode != 0:
            sys.exit("demo: quillet did not end cleanly")
    finally:
        for run in runs:
            if run.poll() is None:
                run.kill()
                run.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
