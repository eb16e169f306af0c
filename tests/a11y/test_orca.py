#!/usr/bin/python3
"""What a blind user hears: Kelvaro under the real Orca, keys only.

Usage: test_orca.py KELVARO [LOGDIR]

Starts a private desktop session with Orca speaking German into a log (orca_session.py),
starts Kelvaro on a data file of 200,000 entries, presses keys as a user would and checks
what Orca said after each step, waiting for the words rather than for fixed times. Prints
every utterance with the time it took from the key, and keeps the session's logs in LOGDIR
(default: a folder beside the test's working folder) when a step fails.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca_session import OrcaSession, SessionError, wait_until  # noqa: E402

ENTRY_COUNT = 200000
# Besides the generated entries; every entry holds the word "Telefon", so that searching for
# it finds all of them. What the test types is plain ASCII: xdotool types other characters
# by remapping a key for a moment, which loses keys on a busy machine.
SPECIAL = [
    'Lindner Hans Telefon 0711 123',
    'Meier Anna Telefon 0711 555',
    'Schulz Otto Telefon 089 42',
    'Lindner Eva Telefon 030 77',
]
NAMES = ['Bauer', 'Becker', 'Fischer', 'Hoffmann', 'Klein', 'Koch', 'Richter', 'Schäfer',
         'Schmidt', 'Wagner', 'Weber', 'Wolf']
FIRST = ['Anton', 'Berta', 'Clara', 'Dieter', 'Emil', 'Frieda', 'Gustav', 'Heinz', 'Ida']

STEP_DEADLINE = 20.0  # what a step may take before it counts as failed (before: minutes)


def write_data_folder(folder):
    os.makedirs(folder)
    lines = ['Telefonliste'] + SPECIAL
    for i in range(ENTRY_COUNT - len(SPECIAL)):
        lines.append('%s %s Telefon %d %05d' % (NAMES[i % len(NAMES)], FIRST[i % len(FIRST)],
                                             100 + i % 899, i))
    with open(os.path.join(folder, 'Telefon.txt'), 'w', encoding='cp1252', newline='') as f:
        f.write(''.join(line + '\r\n' for line in lines))


def write_settings(config_home, data_folder):
    folder = os.path.join(config_home, 'Kelvaro')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'Kelvaro.ini'), 'w', encoding='cp1252', newline='') as f:
        f.write('[MainForm]\r\nWindowState=2\r\n'
                '[Settings]\r\nDatenPath=%s/\r\nDatendateiName=Telefon.txt\r\n'
                'CloseCheck=0\r\nSortList=0\r\nSoundsEnabled=0\r\n' % data_folder)


class Scenario:
    def __init__(self, session):
        self.s = session
        self.failures = []
        self.report = []

    def step(self, name, keys, expected, forbidden_twice=()):
        """Presses keys, then waits until every text of `expected` has been said after
        the last key (in that order, each as part of one utterance); fails the step at
        the deadline.
        Texts in forbidden_twice must not be said more than once."""
        self.s.wait_quiet(0.8)
        mark = time.time()
        for i, k in enumerate(keys):
            # Times count from the last key: what the user waits for after Enter.
            if i == len(keys) - 1:
                mark = time.time()
            if k.startswith('type:'):
                self.s.type(k[5:])
            else:
                self.s.key(k)

        def said_in_order(texts):
            pos = 0
            for text in texts:
                if pos < len(expected) and expected[pos] in text:
                    pos += 1
            return pos == len(expected)

        said = self.s.wait_said(mark, said_in_order, STEP_DEADLINE)
        self.s.wait_quiet(0.8)
        heard = self.s.said_since(mark)
        ok = said is not None
        for text in forbidden_twice:
            if sum(text in u.text for u in heard) > 1:
                ok = False
        self.report.append((name, ok, [(u.when - mark, u.text) for u in heard]))
        if not ok:
            self.failures.append(name)
        return heard

    def check(self, name, ok, detail):
        """A step that is no key: its result and what was seen."""
        self.report.append((name, ok, [(0, detail)]))
        if not ok:
            self.failures.append(name)

    def print_report(self):
        for name, ok, heard in self.report:
            print('%s %s' % ('ok  ' if ok else 'FAIL', name))
            for when, text in heard:
                print('       %6.2f s  %s' % (when, text))


def run(kelvaro, workdir):
    data = os.path.join(workdir, 'Daten')
    write_data_folder(data)
    session = OrcaSession(os.path.join(workdir, 'session'))
    os.makedirs(session.dir)
    try:
        session.start()
    except SessionError as e:
        # The desktop session sometimes needs a second try to come up (D-Bus, Orca).
        print('session start failed (%s); one more try' % e)
        session.stop()
        shutil.rmtree(session.dir)
        session = OrcaSession(os.path.join(workdir, 'session'))
        os.makedirs(session.dir)
        session.start()

    scenario = Scenario(session)
    try:
        write_settings(session.env['XDG_CONFIG_HOME'], data)
        mark = time.time()
        session.start_app([kelvaro])
        if not session.window_id('Kelvaro V1.0'):
            raise SessionError('Kelvaro showed no window')
        said = session.wait_said(mark, lambda t: any('Telefonliste' in x for x in t), 60)
        session.wait_quiet(1.0)
        scenario.check('start: window and title', bool(said),
                       ' / '.join(u.text for u in session.said_since(mark)))

        scenario.step('F3 goes to the empty search field', ['F3'], ['Finde:'])
        scenario.step('several hits: list, count and first entry, once',
                      ['type:lindner', 'Return'],
                      ['Ergebnisse', 'Tabelle mit 2 Zeilen', 'Lindner Hans Telefon 0711 123'],
                      forbidden_twice=['Tabelle mit', 'Lindner Hans'])
        scenario.step('Down speaks the next entry', ['Down'], ['Lindner Eva Telefon 030 77'])
        scenario.step('F3 reads the whole search text', ['F3'], ['Finde:', 'lindner ausgewählt'])
        braille_from = session.braille_mark()
        scenario.step('F4 after F3 speaks the current entry', ['F4'],
                      ['Ergebnisse', 'Lindner Eva Telefon 030 77'])
        check_entry_braille(session, scenario, braille_from, 'Lindner Eva Telefon 030 77')
        scenario.step('Tab from the search field into the list speaks the current entry',
                      ['F3', 'Tab', 'Tab'], ['Ergebnisse', 'Lindner Eva Telefon 030 77'])
        scenario.step('one hit: the entry is spoken', ['F3', 'type:schulz', 'Return'],
                      ['Ergebnisse', 'Tabelle mit 1 Zeile', 'Schulz Otto Telefon 089 42'])
        entry_commands(scenario, os.path.join(data, 'Telefon.txt'))
        undo_steps(scenario)
        editor_steps(scenario)
        font_dialog_steps(scenario)
        chooser_steps(scenario)
        scenario.step('no hit: "Nichts gefunden", once', ['F3', 'type:xylophon', 'Return'],
                      ['Nichts gefunden'], forbidden_twice=['Nichts gefunden'])
        scenario.step('200,000 hits: count and first entry',
                      ['F3', 'type:telefon', 'Return'],
                      ['Ergebnisse', 'Tabelle mit 200000 Zeilen', 'Lindner Hans Telefon 0711 123'])
        scenario.step('typing is spoken while the large list is shown', ['F3', 'type:q'],
                      ['q'])
        scenario.step('F4 into the large list speaks its current entry', ['F4'],
                      ['Ergebnisse', 'Lindner Hans Telefon 0711 123'])
        fold_spelling_steps(scenario)
        check_window_state(session, scenario)
    finally:
        scenario.print_report()
        session.stop()
    return scenario.failures, session


def check_entry_braille(session, scenario, mark, entry):
    """The braille line of the focused entry ends in the entry and names no header: the
    list's hidden headers would push the entry off a small display."""
    lines = session.braille_since(mark)
    line = lines[-1] if lines else ''
    ok = line.endswith(entry) and 'kopf' not in line
    scenario.check('braille: the entry ends its line, no header words', ok, line)


def entry_commands(scenario, data_file):
    """The entry dialog in each of its uses, from the result list showing Schulz Otto and
    from the title; the changes leave the file with as many entries as before."""
    step = scenario.step
    with open(data_file, 'rb') as f:
        before = f.read()
    step('the edit dialog opens from the list menu', ['shift+F10', 'Down', 'Return'],
         ['Bearbeite Eintrag', 'Eintrag:', 'Schulz Otto Telefon 089 42'])
    step('Tab twice reaches Abbrechen', ['ctrl+a', 'type:Schulz Otto 1', 'Tab', 'Tab'],
         ['Abbrechen'])
    step('Enter on Abbrechen goes back to the unchanged entry', ['Return'],
         ['Schulz Otto Telefon 089 42'])
    with open(data_file, 'rb') as f:
        unchanged = f.read() == before
    scenario.check('Enter on Abbrechen saved nothing',
                   unchanged and not os.path.exists(data_file[:-4] + '.bak'),
                   'file unchanged' if unchanged else 'the file was rewritten')
    step('Space shows the entry in full', ['space'],
         ['Detailansicht des Eintrags', 'Eintrag:', 'Schulz Otto Telefon 089 42'])
    step('Escape closes the detail view, the entry is spoken again', ['Escape'],
         ['Schulz Otto Telefon 089 42'])
    step('Shift+F10 opens the list menu', ['shift+F10'], ['Detailansicht des Eintrags'])
    step('the edit item', ['Down'], ['Bearbeite Eintrag'])
    step('the edit dialog speaks its field and text', ['Return'],
         ['Bearbeite Eintrag', 'Eintrag:', 'Schulz Otto Telefon 089 42'])
    step('the saved edit is spoken in the list',
         ['ctrl+a', 'type:Schulz Otto Telefon 089 43', 'Return'],
         ['Schulz Otto Telefon 089 43'])
    step('the new entry dialog is empty', ['shift+F10', 'Down', 'Down', 'Return'],
         ['Neuer Eintrag', 'Eintrag:'])
    step('the new entry is selected and spoken', ['type:Neumann Ida Telefon 0711 9', 'Return'],
         ['Neumann Ida Telefon 0711 9'])
    step('deleting asks first', ['shift+F10', 'Up', 'Return'],
         ['Soll der Eintrag wirklich gelöscht werden?'])
    step('after deleting the line before is spoken', ['Return'],
         ['Schulz Otto Telefon 089 43'])
    step('the title menu', ['F2', 'shift+F10'], ['Bearbeite Titel'])
    step('the title dialog speaks its field and the title', ['Return'],
         ['Bearbeite Titel', 'Titel:', 'Telefonliste'])
    step('cancelling it goes back to the title', ['Escape'], ['Telefonliste'])


def undo_steps(scenario):
    """Undo from the keyboard: the question, then every entry listed with the restored one
    spoken. Two steps back leave the file with as many entries as before."""
    step = scenario.step
    step('Ctrl+Shift+Z asks about the deletion', ['ctrl+shift+z'],
         ['Eintragslöschung zurücksetzen?'])
    step('Yes lists every entry, the restored one spoken', ['Return'],
         ['Ergebnisse', 'Neumann Ida Telefon 0711 9'])
    step('undoing the new entry asks its question', ['ctrl+shift+z'],
         ['Eintragserstellung zurücksetzen?'])
    step('the entry selected before is spoken again', ['Return'],
         ['Schulz Otto Telefon 089 43'])


def editor_steps(scenario):
    """The editor: the notes (empty at first) and the whole data file of 200,000 entries.
    Orca reads the line when the caret moves up or down and the character when it moves
    left or right, also in the text the sort puts in place and in the text its undo brings
    back (the entry steps left "Schulz Otto Telefon 089 43")."""
    step = scenario.step
    step('F5 opens the notes', ['F5'], ['Notizen', 'NOTIZEN'])
    step('typing two lines', ['type:Erste Zeile', 'Return', 'type:Zweite Zeile'], ['e'])
    step('Up reads the line above', ['Up'], ['Erste Zeile'])
    step('Left reads the character', ['Left'], ['e'])
    step('Ctrl+S saves and closes the notes', ['ctrl+s'], ['Kelvaro V1.0'])
    step('Ctrl+Shift+B opens the data file in the editor', ['ctrl+shift+b'],
         ['Bearbeite Datendatei', 'Titel:', 'Telefonliste'])
    step('Tab goes to the entries, the first line is read', ['Tab'],
         ['EINTRÄGE', 'Lindner Hans Telefon 0711 123'])
    step('Down reads the next entry', ['Down'], ['Meier Anna Telefon 0711 555'])
    step('Shift+F10 opens the popup menu', ['shift+F10'],
         ['Einträge sortieren und duplikate entfernen'])
    step('E sorts the entries, the focus is back on them', ['e'], ['EINTRÄGE'])
    step('Down reads the next sorted entry', ['Down'], ['Bauer Anton Telefon 100 129456'])
    step('Ctrl+Z takes the sort back: Down reads the entry after the caret in the text before it',
         ['ctrl+z', 'Down'], ['Schulz Otto Telefon 089 43'])
    step('Ctrl+F4 closes the editor without saving', ['ctrl+F4'], ['Kelvaro V1.0'])


def font_dialog_steps(scenario):
    """The font dialog: each field says what it is and what it holds; Escape changes
    nothing."""
    step = scenario.step
    step('the font dialog opens on the font list', ['alt+a', 's'],
         ['Schrifteinstellungen', 'Schriftart'])
    step('the size says its range and value', ['Tab'], ['Schriftgröße (5 bis 35)', '12'])
    step('the bold box', ['Tab'], ['Fett'])
    step('the text colour list is told from the background list',
         ['Tab'], ['Schriftfarbe: *Schwarz'])
    step('the background colour list', ['Tab'], ['Hintergrundfarbe: *Weiß (Hintergrund)'])
    step('Escape closes it', ['Escape'], ['Kelvaro V1.0'])


def chooser_steps(scenario):
    """The data file chooser lists the data files with their titles and entry counts, the
    current one marked."""
    step = scenario.step
    step('F8 opens the chooser on the current data file', ['F8'],
         ['Datendatei und -ordner wählen', 'Datendateien', '*Telefonliste (200000)'])
    step('Tab reaches the data folder', ['Tab'], ['Datenordner:'])
    step('Ctrl+F4 closes it', ['ctrl+F4'], ['Kelvaro V1.0'])


def fold_spelling_steps(scenario):
    """The settings item that takes ä for ae: its name with the rule and its state are
    spoken, and switching it searches again at once. The search field holds "q"."""
    step = scenario.step
    name = 'Schreibweisen gleichsetzen (ä = ae, ß = ss, é = e)'
    # Orca names a check item's state when it is checked ("ausgewählt") and says nothing
    # of it when it is not, as for the other items of the menu.
    heard = step('the folded spelling item says its rule', ['alt+e', 'Up'], [name])
    scenario.check('the item is not spoken as on while off',
                   not any(name in u.text and 'ausgewählt' in u.text for u in heard),
                   ' / '.join(u.text for u in heard))
    step('switching it on searches again', ['Return'], ['Nichts gefunden'])
    # Every twelfth generated entry is a Schäfer; the test types only ASCII.
    step('with it on, schaefer finds Schäfer', ['F3', 'type:schaefer', 'Return'],
         ['Ergebnisse', 'Tabelle mit 16666 Zeilen', 'Schäfer Heinz Telefon 107 00007'])
    step('the item says that it is on', ['alt+e', 'Up'], [name + ' ausgewählt'])
    step('switching it off searches again: schaefer finds nothing', ['Return'],
         ['Nichts gefunden'])


def ini_window_state(session):
    path = os.path.join(session.env['XDG_CONFIG_HOME'], 'Kelvaro', 'Kelvaro.ini')
    with open(path, encoding='cp1252') as f:
        for line in f:
            if line.startswith('WindowState='):
                return line.strip().split('=', 1)[1]
    return None


def frame_on_screen(session, window):
    """The window's frame, title bar included, lies on the 1280 x 1024 screen."""
    info = subprocess.run(['xwininfo', '-id', window], env=session.env, capture_output=True,
                          text=True).stdout
    value = lambda key: int(info.split(key)[1].split()[0])
    x, y = value('Absolute upper-left X:'), value('Absolute upper-left Y:')
    w, h = value('Width:'), value('Height:')
    extents = subprocess.run(['xprop', '-id', window, '_NET_FRAME_EXTENTS'], env=session.env,
                             capture_output=True, text=True).stdout
    left, right, top, bottom = [int(n) for n in extents.split('=')[1].split(',')]
    frame = (x - left, y - top, x + w + right, y + h + bottom)
    return frame[0] >= 0 and frame[1] >= 0 and frame[2] <= 1280 and frame[3] <= 1024, frame


def check_window_state(session, scenario):
    """For users who look at the screen as well: the maximised window stays maximised
    over a restart, and a normal one has its title bar on the screen."""
    def close_and_read_state():
        session.key('alt+F4')
        session.app.wait(20)
        return ini_window_state(session)

    state = close_and_read_state()
    scenario.check('maximised window saved as maximised', state == '2',
                   'WindowState=%s' % state)

    ini = os.path.join(session.env['XDG_CONFIG_HOME'], 'Kelvaro', 'Kelvaro.ini')
    with open(ini, encoding='cp1252') as f:
        text = f.read().replace('WindowState=2', 'WindowState=0')
    with open(ini, 'w', encoding='cp1252', newline='') as f:
        f.write(text)
    session.start_app([session.app.args[0]])
    window = session.window_id('Kelvaro V1.0')
    on_screen, frame = False, None
    if window:
        # The window manager frames the window a moment after it appears.
        wait_until(lambda: frame_on_screen(session, window)[0], 10)
        on_screen, frame = frame_on_screen(session, window)
    scenario.check('normal window: title bar on the screen', on_screen, 'frame %s' % (frame,))
    state = close_and_read_state()
    scenario.check('normal window saved as normal', state == '0', 'WindowState=%s' % state)


def main():
    kelvaro = os.path.abspath(sys.argv[1])
    logdir = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    workdir = tempfile.mkdtemp(prefix='kelvaro-orca-')
    session = None
    try:
        failures, session = run(kelvaro, workdir)
    except SessionError as e:
        print('FAIL: %s' % e)
        failures = ['session']
    if failures and logdir:
        shutil.rmtree(logdir, ignore_errors=True)
        shutil.copytree(os.path.join(workdir, 'session'), logdir,
                        ignore=shutil.ignore_patterns('xdg'))
        print('The session\'s logs are in %s' % logdir)
    shutil.rmtree(workdir, ignore_errors=True)
    print('%d failed' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
