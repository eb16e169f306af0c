"""A desktop session in which Orca speaks to a log file instead of a sound card.

A private X server (Xvfb), window manager, session bus and speech server, Orca, and the
program under test. Keys go in with xdotool; what Orca says comes back as lines of the
speech log. Every process started here is ended again by stop(), youngest first.
"""

import os
import shutil
import signal
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class SessionError(Exception):
    pass


def wait_until(condition, timeout, step=0.02):
    """Polls condition() until it returns something true; returns that, or None."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            return None
        time.sleep(step)


def free_display():
    for number in range(140, 400):
        if not os.path.exists('/tmp/.X%d-lock' % number) and \
           not os.path.exists('/tmp/.X11-unix/X%d' % number):
            return number
    raise SessionError('no free X display number')


class Utterance:
    def __init__(self, when, text):
        self.when = when
        self.text = text

    def __repr__(self):
        return '%.3f %r' % (self.when, self.text)


class OrcaSession:
    def __init__(self, workdir):
        self.dir = workdir
        self.procs = []  # (name, Popen), in start order
        self.env = None
        self.spoken_log = os.path.join(workdir, 'spoken.log')
        self.app = None

    # ---- starting and stopping ----

    def start(self):
        for sub in ('home', 'xdg', 'config'):
            os.makedirs(os.path.join(self.dir, sub), exist_ok=True)
        os.chmod(os.path.join(self.dir, 'xdg'), 0o700)
        display = free_display()
        env = {
            'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
            'HOME': os.path.join(self.dir, 'home'),
            'XDG_RUNTIME_DIR': os.path.join(self.dir, 'xdg'),
            'XDG_CONFIG_HOME': os.path.join(self.dir, 'config'),
            'DISPLAY': ':%d' % display,
            'LANG': 'de_DE.UTF-8',
            'LC_ALL': 'de_DE.UTF-8',
            'LANGUAGE': 'de',
            'NO_AT_BRIDGE': '0',
            'QT_ACCESSIBILITY': '1',
            'QT_QPA_PLATFORM': 'xcb',
            'KELVARO_SPOKEN_LOG': self.spoken_log,
            'KELVARO_SPEECH_LOGGER': os.path.join(HERE, 'speechd', 'log-utterance.sh'),
            'KELVARO_SPEECH_SECONDS': '0.2',
        }
        self.env = env
        open(self.spoken_log, 'w').close()

        self._spawn('Xvfb', ['Xvfb', env['DISPLAY'], '-screen', '0', '1280x1024x24',
                             '-nolisten', 'tcp'])
        if not wait_until(lambda: os.path.exists('/tmp/.X11-unix/X%d' % display), 10):
            raise SessionError('Xvfb did not start')

        bus = os.path.join(env['XDG_RUNTIME_DIR'], 'bus')
        out = subprocess.run(['dbus-daemon', '--session', '--fork', '--print-address=1',
                              '--print-pid=1', '--address=unix:path=' + bus],
                             env=env, capture_output=True, text=True, check=True).stdout.split()
        env['DBUS_SESSION_BUS_ADDRESS'] = out[0]
        self.procs.append(('dbus-daemon', int(out[1])))

        self._spawn('openbox', ['openbox', '--sm-disable'])
        self._spawn('speech-dispatcher',
                    ['speech-dispatcher', '-s', '-t', '0', '-C', os.path.join(HERE, 'speechd'),
                     '-L', self.dir])
        socket = os.path.join(env['XDG_RUNTIME_DIR'], 'speech-dispatcher', 'speechd.sock')
        if not wait_until(lambda: os.path.exists(socket), 15):
            raise SessionError('speech-dispatcher did not start')

        self._spawn('orca', ['orca', '--replace',
                             '--debug-file=' + os.path.join(self.dir, 'orca-debug.txt')])
        # Orca greets the user once it is ready.
        if not wait_until(lambda: self.spoken(), 60):
            raise SessionError('Orca said nothing within 60 s')
        time.sleep(0.5)

    def start_app(self, argv, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        self.app = self._spawn('app', argv, env=env)
        return self.app

    def stop(self):
        # Youngest first; Orca before the speech server, or it starts one of its own.
        for name, proc in reversed(self.procs):
            pid = proc if isinstance(proc, int) else proc.pid
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                continue
            if not isinstance(proc, int):
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []

    def _spawn(self, name, argv, env=None):
        log = open(os.path.join(self.dir, name + '.log'), 'wb')
        proc = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)
        log.close()
        self.procs.append((name, proc))
        return proc

    # ---- keys ----

    def key(self, *keys):
        """Presses keys one after another, as a person would (modifiers held briefly)."""
        for k in keys:
            subprocess.run(['xdotool', 'key', '--delay', '100', k], env=self.env, check=True)

    def type(self, text):
        subprocess.run(['xdotool', 'type', '--delay', '60', text], env=self.env, check=True)

    def window_id(self, title_part, timeout=20):
        def find():
            r = subprocess.run(['xdotool', 'search', '--name', title_part], env=self.env,
                               capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None
        return wait_until(find, timeout, 0.1)

    # ---- what was said ----

    def spoken(self):
        utterances = []
        with open(self.spoken_log, encoding='utf-8', errors='replace') as f:
            for line in f:
                stamp, _, text = line.rstrip('\n').partition(' ')
                try:
                    utterances.append(Utterance(float(stamp), text.strip()))
                except ValueError:
                    pass
        return utterances

    def mark(self):
        """A point in time; said_since() returns what was spoken after it."""
        return time.time()

    def said_since(self, mark):
        return [u for u in self.spoken() if u.when >= mark]

    def wait_said(self, mark, predicate, timeout):
        """Waits until the utterances since mark satisfy predicate(texts); returns them
        (or None on timeout)."""
        def check():
            said = self.said_since(mark)
            return said if predicate([u.text for u in said]) else None
        return wait_until(check, timeout, 0.05)

    def wait_quiet(self, seconds=1.0, timeout=30):
        """Waits until nothing new has been said for the given time."""
        def quiet():
            said = self.spoken()
            last = said[-1].when if said else 0
            return time.time() - last >= seconds
        wait_until(quiet, timeout, 0.1)

    # ---- what was brailled ----

    def _debug_file(self):
        return os.path.join(self.dir, 'orca-debug.txt')

    def braille_mark(self):
        """A place in Orca's debug log; braille_since() returns the lines shown after it."""
        try:
            return os.path.getsize(self._debug_file())
        except OSError:
            return 0

    def braille_since(self, mark):
        """The braille lines Orca showed after mark, oldest first."""
        with open(self._debug_file(), 'rb') as f:
            f.seek(mark)
            text = f.read().decode('utf-8', errors='replace')
        lines = []
        for line in text.splitlines():
            _, found, rest = line.partition('BRAILLE LINE:')
            if found:
                lines.append(rest.strip().strip("'").rstrip())
        return lines

    def keep_logs(self, target):
        if target:
            shutil.copytree(self.dir, target, dirs_exist_ok=True,
                            ignore=shutil.ignore_patterns('xdg', 'bus'))
