#!/usr/bin/python3
"""Real pointer and key input on an X display through the XTEST extension
(libX11 and libXtst through ctypes, nothing to install), for driving the
program's window by hand under Xvfb.

usage: DISPLAY=:N xinput.py STEP...
  click X Y        move the pointer to X,Y and press the left button
  rclick X Y       the same with the right button
  move X Y         move the pointer only
  key NAME         press and release a key (X keysym name: Return, space,
                   Escape, Tab, Down, F12, a, ...); "ctrl+a" holds Control
  type TEXT        types TEXT letter by letter (ASCII)
  sleep S          waits S seconds (fractions allowed)
  shot FILE        grabs the whole screen into FILE (ImageMagick import)
"""
import ctypes
import subprocess
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")

SHIFTED = '~!@#$%^&*()_+{}|:"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ'
NAMES = {" ": "space", ".": "period", ",": "comma", "-": "minus", "/": "slash", "_": "underscore",
         ":": "colon", "@": "at", "'": "apostrophe", "=": "equal"}


def keycode(name):
    sym = x11.XStringToKeysym(name.encode())
    if not sym:
        sys.exit("unknown key " + name)
    return x11.XKeysymToKeycode(display, sym)


def press(names):
    codes = [keycode(n) for n in names]
    for c in codes:
        xtst.XTestFakeKeyEvent(display, c, 1, 0)
        x11.XFlush(display)
        time.sleep(0.02)
    for c in reversed(codes):
        xtst.XTestFakeKeyEvent(display, c, 0, 0)
        x11.XFlush(display)
        time.sleep(0.02)
    time.sleep(0.08)


def click(x, y, button=1):
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XFlush(display)
    time.sleep(0.15)
    xtst.XTestFakeButtonEvent(display, button, 1, 0)
    x11.XFlush(display)
    time.sleep(0.06)
    xtst.XTestFakeButtonEvent(display, button, 0, 0)
    x11.XFlush(display)
    time.sleep(0.25)


def main(args):
    i = 0
    while i < len(args):
        verb = args[i]
        if verb in ("click", "rclick", "move"):
            x, y = int(args[i + 1]), int(args[i + 2])
            if verb == "move":
                xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
                x11.XFlush(display)
            else:
                click(x, y, 1 if verb == "click" else 3)
            i += 3
        elif verb == "key":
            press([{"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}.get(p, p)
                   for p in args[i + 1].split("+")])
            i += 2
        elif verb == "type":
            for ch in args[i + 1]:
                name = NAMES.get(ch, ch)
                press(["Shift_L", name] if ch in SHIFTED else [name])
            i += 2
        elif verb == "sleep":
            time.sleep(float(args[i + 1]))
            i += 2
        elif verb == "shot":
            subprocess.run(["import", "-window", "root", args[i + 1]], check=True)
            i += 2
        else:
            sys.exit("unknown step " + verb)


main(sys.argv[1:])
