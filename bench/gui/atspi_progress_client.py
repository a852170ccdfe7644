#!/usr/bin/python3
"""An accessibility client during a long import: finds the editor's progress window over the
AT-SPI bus, reads its texts again and again, and reports the round trip of each call (median,
99th percentile, worst). With --cancel N it presses the window's Cancel after N readings and
reports how long the window took to go.

Every call is a real bus round trip: the client's cache is switched off for the program.
Run by run-atspi-bench.sh, which starts the bus, the window system and the program."""
import argparse
import statistics
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_program(name, timeout):
    desktop = Atspi.get_desktop(0)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
                return app
        time.sleep(0.1)
    sys.exit(f"no program named {name} on the accessibility bus")


def descendants(node, depth=0):
    if node is None or depth > 8:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from descendants(node.get_child_at_index(i), depth + 1)


def progress_parts(window):
    """([labels], cancel button) of a window holding a progress bar, or None."""
    if window is None or window.get_role() != Atspi.Role.DIALOG:
        return None
    nodes = list(descendants(window))
    roles = [n.get_role() for n in nodes]
    if Atspi.Role.PROGRESS_BAR not in roles:
        return None
    labels = [n for n, r in zip(nodes, roles) if r == Atspi.Role.LABEL]
    buttons = [n for n, r in zip(nodes, roles) if r == Atspi.Role.PUSH_BUTTON]
    return labels, next((b for b in buttons if b.get_name() == "Cancel"), None)


def find_progress_window(app, timeout):
    """The progress window: (window, [labels], cancel button)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for i in range(app.get_child_count()):
            try:
                window = app.get_child_at_index(i)
                parts = progress_parts(window)
            except gi.repository.GLib.Error:
                continue  # a window that went while it was looked at
            if parts is not None:
                return (window, *parts)
        time.sleep(0.01)
    sys.exit("the progress window did not appear on the accessibility bus")


def timed(call):
    start = time.perf_counter()
    value = call()
    return value, (time.perf_counter() - start) * 1000.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="import_under_atspi")
    parser.add_argument("--cancel", type=int, default=0, help="press Cancel after N readings")
    parser.add_argument("--max-seconds", type=float, default=120.0)
    args = parser.parse_args()

    app = find_program(args.program, 30)
    window, labels, cancel = find_progress_window(app, 60)
    samples = []
    texts = set()
    readings = 0
    end = time.monotonic() + args.max_seconds
    pressed_at = None
    try:
        while time.monotonic() < end:
            for label in labels:
                name, ms = timed(label.get_name)
                samples.append(ms)
                texts.add(name)
            _, ms = timed(lambda: window.get_extents(Atspi.CoordType.SCREEN))
            samples.append(ms)
            readings += 1
            if args.cancel and readings == args.cancel and cancel is not None:
                _, ms = timed(lambda: Atspi.Action.do_action(cancel, 0))
                samples.append(ms)
                pressed_at = time.monotonic()
            showing = window.get_state_set().contains(Atspi.StateType.SHOWING)
            if not showing:
                break
    except gi.repository.GLib.Error:
        pass  # the window went away between two calls: the import is over
    gone_after = (time.monotonic() - pressed_at) * 1000.0 if pressed_at else None

    if not samples:
        sys.exit("no call was answered")
    samples.sort()
    p99 = samples[min(len(samples) - 1, int(len(samples) * 0.99))]
    print(f"calls: {len(samples)} in {readings} readings")
    print(f"round trip ms: median {statistics.median(samples):.2f}  "
          f"p99 {p99:.2f}  worst {samples[-1]:.2f}")
    print("texts seen: " + "; ".join(sorted(t for t in texts if t)[:6]))
    if args.cancel:
        if gone_after is None:
            print("Cancel was not pressed (the import ended first)")
        else:
            print(f"Cancel pressed; the progress window went {gone_after:.0f} ms later")


if __name__ == "__main__":
    main()
