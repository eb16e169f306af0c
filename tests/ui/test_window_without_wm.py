"""The main window's size on an X server without a window manager.

Nobody maximises a window there and no frame is ever reported; the main window must still
fill the work area (the whole screen here), whether the settings say maximised or normal.
Usage: test_window_without_wm.py <kelvaro program>
"""

import os
import re
import subprocess
import sys
import tempfile
import time

SCREEN = (1280, 1024)
TITLE = 'Kelvaro V1.0'


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    return None


def free_display():
    for number in range(400, 700):
        if not os.path.exists('/tmp/.X%d-lock' % number) and \
           not os.path.exists('/tmp/.X11-unix/X%d' % number):
            return number
    raise RuntimeError('no free X display number')


def window_geometry(env):
    """(width, height, x, y) of the main window once it is mapped, else None."""
    tree = subprocess.run(['xwininfo', '-root', '-tree'], env=env, capture_output=True,
                          text=True).stdout
    for line in tree.splitlines():
        # The caption is the data file's name, then the program's.
        if '%s"' % TITLE in line:
            match = re.search(r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if match:
                return tuple(int(v) for v in match.groups())
    return None


def run_case(program, window_state):
    with tempfile.TemporaryDirectory() as work:
        display = free_display()
        env = {
            'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
            'HOME': work,
            'DISPLAY': ':%d' % display,
            'QT_QPA_PLATFORM': 'xcb',
            'XDG_CONFIG_HOME': os.path.join(work, 'config'),
            'XDG_RUNTIME_DIR': os.path.join(work, 'run'),
        }
        os.makedirs(os.path.join(work, 'config', 'Kelvaro'))
        os.makedirs(os.path.join(work, 'run'), mode=0o700)
        os.makedirs(os.path.join(work, 'daten'))
        with open(os.path.join(work, 'daten', 'Telefon.txt'), 'wb') as f:
            f.write(b'Telefon\r\nAnna Berlin 030 123\r\n')
        ini = '[Settings]\r\nDatenPath=%s/daten/\r\nDatendateiName=Telefon.txt\r\n' % work
        if window_state is not None:
            ini += '[MainForm]\r\nWindowState=%d\r\n' % window_state
        with open(os.path.join(work, 'config', 'Kelvaro', 'Kelvaro.ini'), 'w') as f:
            f.write(ini)

        xvfb = subprocess.Popen(['Xvfb', env['DISPLAY'], '-screen', '0',
                                 '%dx%dx24' % SCREEN, '-nolisten', 'tcp'],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        app = None
        try:
            if not wait_until(lambda: os.path.exists('/tmp/.X11-unix/X%d' % display), 10):
                return 'Xvfb did not start'
            app = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            first = wait_until(lambda: window_geometry(env), 20)
            if not first:
                return 'the main window never appeared'
            # Give a late resize its chance before the size is judged.
            time.sleep(0.5)
            width, height, x, y = window_geometry(env) or first
            if (width, height) != SCREEN or (x, y) != (0, 0):
                return 'window at %dx%d+%d+%d, expected %dx%d+0+0' % (
                    width, height, x, y, SCREEN[0], SCREEN[1])
            return None
        finally:
            for proc in (app, xvfb):
                if proc:
                    proc.terminate()
                    try:
                        proc.wait(5)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        proc.wait()


def main():
    program = sys.argv[1]
    failures = []
    for name, state in (('maximised by default', None), ('maximised', 2), ('normal', 0)):
        problem = run_case(program, state)
        print('%-22s %s' % (name, problem or 'fills the screen'))
        if problem:
            failures.append(name)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
