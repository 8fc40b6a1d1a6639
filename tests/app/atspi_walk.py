#!/usr/bin/python3
"""Drives the real program over the AT-SPI accessibility bus as a screen reader does.

Run inside a D-Bus session of its own whose accessibility bus is up, on an X server of its own
(atspi_walk.sh sets both up). Starts the program in a fresh program folder, so the language chooser
comes first, then walks every window in English, Russian and French: every control that takes input
must have a name (not "X", no mnemonic marker), the buttons and menu items named by the language
file must be found by those names, and their actions must open the windows they open.

Every wait polls with a deadline; an unanswered bus call gives up after a few seconds.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The bindings mark the interface getters deprecated in favour of ones older releases lack.
warnings.filterwarnings("ignore", category=DeprecationWarning)

PROGRAM, LANGUAGES, DATA, WORK = map(os.path.abspath, sys.argv[1:5])
VERBOSE = os.environ.get("ATSPI_WALK_VERBOSE") == "1"
WAIT = 30.0  # seconds any window or control may take to appear

# Roles of the controls a screen-reader user operates; each must carry a name.
INPUT_ROLES = {
    Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
    Atspi.Role.COMBO_BOX, Atspi.Role.SPIN_BUTTON, Atspi.Role.SLIDER, Atspi.Role.MENU_ITEM,
    Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM, Atspi.Role.MENU, Atspi.Role.LIST,
    Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE, Atspi.Role.PAGE_TAB,
    Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT, Atspi.Role.DIAL, Atspi.Role.SCROLL_BAR,
}
# Rows of a list or table are data, not controls.
DATA_ROLES = {Atspi.Role.LIST, Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE,
              Atspi.Role.COMBO_BOX, Atspi.Role.LIST_BOX}

failures = []
PROGRAM_PROCESS = None  # the program while it runs


def fail(message):
    if message in failures:
        return  # the same control met again
    failures.append(message)
    print("FAIL: " + message, flush=True)


def log(message):
    print(message, flush=True)


def load_texts(language):
    """The language file's captions by key, without mnemonic markers."""
    texts = {}
    with open(os.path.join(LANGUAGES, language + ".ini"), encoding="utf-8-sig") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line[0] in ";[" or "=" not in line:
                continue
            key, value = line.split("=", 1)
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            texts[key.strip()] = re.sub(r"&(?!&)", "", value).replace("&&", "&")
    return texts


def until(what, probe, timeout=WAIT):
    """Polls `probe` until it returns something true; fails the walk after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        if PROGRAM_PROCESS and PROGRAM_PROCESS.poll() is not None:
            raise AssertionError(f"the program ended (status {PROGRAM_PROCESS.returncode}) while "
                                 f"waiting for {what}")
        try:
            found = probe()
        except gi.repository.GLib.Error:
            found = None  # the object went away meanwhile
        if found:
            return found
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(0.2)


def name_of(node):
    return node.get_name() or ""


def children(node):
    try:
        return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c]
    except gi.repository.GLib.Error:
        return []


def walk(node, depth=0):
    """Every object under `node`, depth first, without the rows of lists."""
    yield node, depth
    if node.get_role() in DATA_ROLES:
        return
    for child in children(node):
        yield from walk(child, depth + 1)


def states(node):
    return node.get_state_set()


def showing(node):
    return states(node).contains(Atspi.StateType.SHOWING)


def check_window(window, label):
    """Every control of `window` that takes input has a real name; returns them by role."""
    found = []
    for node, depth in walk(window):
        role = node.get_role()
        name = name_of(node)
        if VERBOSE:
            flags = "" if states(node).contains(Atspi.StateType.ENABLED) else " (disabled)"
            description = node.get_description()
            flags += f" — {description!r}" if description else ""
            log("  " * depth + f"{node.get_role_name()} {name!r}{flags}")
        if role == Atspi.Role.TEXT and states(node).contains(Atspi.StateType.EDITABLE):
            role = Atspi.Role.ENTRY
        if role not in INPUT_ROLES:
            continue
        # The scroll bars Qt adds to a view are its own, and so is a tool bar's overflow button,
        # hidden while every tool fits. The controls of a page behind its tab are checked.
        if role == Atspi.Role.SCROLL_BAR or (not states(node).contains(Atspi.StateType.VISIBLE)
                                             and node.get_parent().get_role() == Atspi.Role.TOOL_BAR):
            continue
        if role == Atspi.Role.COMBO_BOX:
            # A combo box's name is its current item; its caption comes as a label-by relation.
            # Without a caption beside it, its first item says what it is for ("Insert").
            name = " ".join(labelled_by(node)) or name
        found.append((node.get_role_name(), name))
        stripped = name.strip()
        if not stripped or stripped == "X" or re.search(r"&(?!&)", stripped):
            path = " / ".join(p for p in trail(node, window))
            fail(f"{label}: {node.get_role_name()} without a proper name ({name!r}) at {path}")
    return found


def trail(node, top):
    parts = []
    while node is not None and node != top:
        parts.append(f"{node.get_role_name()}:{name_of(node)!r}")
        node = node.get_parent()
    return reversed(parts)


def find(root, role, name):
    for node, _ in walk(root):
        if node.get_role() == role and name_of(node) == name:
            return node
    return None


def windows(app):
    return [w for w in children(app) if w.get_role() in (Atspi.Role.FRAME, Atspi.Role.DIALOG,
                                                         Atspi.Role.WINDOW)]


def window_named(app, title, timeout=WAIT):
    def probe():
        for w in windows(app):
            if name_of(w) == title and showing(w):
                return w
        return None
    return until(f"a window named {title!r}; windows: {[name_of(w) for w in windows(app)]}", probe,
                 timeout)


def gone(app, title, timeout=WAIT):
    until(f"window {title!r} to close",
          lambda: not any(name_of(w) == title and showing(w) for w in windows(app)), timeout)


def act(node, what):
    """Does the control's press (or its only) action, as a screen reader's activate does."""
    action = node.get_action_iface()
    if action is None:
        raise AssertionError(f"{what} offers no action")
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    for wanted in ("press", "Press", "click", "activate", "toggle"):
        if wanted in names:
            try:
                action.do_action(names.index(wanted))
            except gi.repository.GLib.Error as error:
                fail(f"{what}: {wanted} got no answer over the bus ({error.message[:40]}...)")
            return
    raise AssertionError(f"{what} offers only the actions {names}")


def press(window, role, name, what=None):
    node = until(f"{what or name!r} ({Atspi.role_get_name(role)}) in {name_of(window)!r}",
                 lambda: find(window, role, name), 10)
    act(node, what or name)
    return node


def menu_item(main, path):
    """The menu item at `path` (menu captions, then the item's), found through the menu bar."""
    node = main
    for caption in path:
        def probe(parent=node, caption=caption):
            for child, _ in walk(parent):
                if child.get_role() in (Atspi.Role.MENU_ITEM, Atspi.Role.MENU, Atspi.Role.CHECK_MENU_ITEM,
                                        Atspi.Role.RADIO_MENU_ITEM) and name_of(child) == caption:
                    return child
            return None
        node = until(f"menu item {caption!r} of {path}", probe, 10)
    return node


def labelled_by(node):
    """The captions a label-by relation gives `node` (how a combo box is named on this bus)."""
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [name_of(relation.get_target(i)) for i in range(relation.get_n_targets())]
    return names


def default_button(dialog):
    for node, _ in walk(dialog):
        if node.get_role() == Atspi.Role.PUSH_BUTTON and states(node).contains(Atspi.StateType.IS_DEFAULT):
            return node
    return None


def close_dialog(app, dialog, cancel_names, title):
    """Closes a dialog with its Cancel button, found by name."""
    for name in cancel_names:
        button = find(dialog, Atspi.Role.PUSH_BUTTON, name)
        if button:
            act(button, name)
            gone(app, title)
            return
    raise AssertionError(f"{title!r}: no button named any of {cancel_names}")


def set_text(entry, text):
    editable = entry.get_editable_text_iface()
    if editable is None:
        raise AssertionError(f"{name_of(entry)!r} cannot be edited over the bus")
    editable.set_text_contents(text)


def file_dialog(app, what, path=None):
    """Qt's own file dialog, opened by `what`: cancelled, or given `path` as a user types it and
    confirmed with its default button."""
    dialog = until(f"the file dialog of {what}", lambda: next(
        (w for w in windows(app) if w.get_role() == Atspi.Role.DIALOG and showing(w)), None))
    title = name_of(dialog)
    # Qt's own dialog: its names are Qt's, listed for the record.
    log(f"   {what}: Qt's file dialog {title!r}")
    if path is None:
        close_dialog(app, dialog, QT_CANCEL, title)
        return
    entry = next((n for n, _ in walk(dialog) if n.get_role() == Atspi.Role.TEXT
                  and states(n).contains(Atspi.StateType.EDITABLE)), None)
    if entry is None:
        raise AssertionError(f"{title!r}: no file name edit")
    set_text(entry, path)
    text = entry.get_text_iface()
    until(f"{path!r} typed into {title!r}", lambda: text.get_text(0, -1) == path, 10)
    button = until(f"the default button of {title!r} to be enabled",
                   lambda: (lambda b: b if b and states(b).contains(Atspi.StateType.ENABLED) else None)(
                       default_button(dialog)), 10)
    act(button, name_of(button))
    gone(app, title)


# Qt's own file dialog, translated by Qt's own catalogues.
QT_CANCEL = ["Cancel", "Отмена", "Annuler"]


def summary(seen):
    return ", ".join(f"{r} {n!r}" for r, n in seen)


def walk_language(app, main, language, first):
    t = load_texts(language)
    title = name_of(main)
    log(f"== {language}: main window {title!r}")
    seen = check_window(main, f"{language} main window")
    log(f"   {len(seen)} controls: {summary(seen)}")
    if not any(n.get_role() == Atspi.Role.PROGRESS_BAR and name_of(n) == t["LabelProgress->Caption"]
               for n, _ in walk(main)):
        fail(f"{language} main window: no progress bar named {t['LabelProgress->Caption']!r}")

    # Add Folder: the samples are added the first time, the chooser is cancelled after.
    press(main, Atspi.Role.PUSH_BUTTON, t["ButtonAddFolder->Caption"])
    file_dialog(app, "Add Folder", os.path.join(DATA, "samples") if first else None)
    add_mark = t["ButtonAddMark->Caption"]
    until("Create New to be enabled by the added photos",
          lambda: (lambda b: b and states(b).contains(Atspi.StateType.ENABLED))(
              find(main, Atspi.Role.PUSH_BUTTON, add_mark)))

    # A photo picked in the list as with the arrow keys: the main preview says which, and its size.
    images = until("the photo list", lambda: next(
        (n for n, _ in walk(main) if n.get_role() in (Atspi.Role.TREE, Atspi.Role.TREE_TABLE,
                                                      Atspi.Role.TABLE) and n.get_table_iface()), None), 10)
    table = images.get_table_iface()
    row = {"English": 1, "Russian": 0, "French": 2}[language]  # another photo than the one shown
    photo = name_of(table.get_accessible_at(row, 0))
    if not table.add_row_selection(row):
        fail(f"{language}: the photo list takes no selection over the bus")
    described = until(f"the main preview to describe {photo!r}", lambda: next(
        (n for n, _ in walk(main) if (n.get_description() or "").startswith(photo + ", ")), None))
    log(f"   main preview: {described.get_description()!r}")

    # The editor, from Create New; walked and cancelled.
    press(main, Atspi.Role.PUSH_BUTTON, add_mark)
    editor = window_named(app, t["FormAddMark->Caption"])
    seen = check_window(editor, f"{language} editor")
    log(f"   editor {name_of(editor)!r}: {len(seen)} controls: {summary(seen)}")
    # The volume direction is a dial holding the angle; set over the bus, the angle box follows.
    dial = find(editor, Atspi.Role.DIAL, t["FormAddMark->ShapeVolumeAngle->Hint"])
    angle = find(editor, Atspi.Role.SPIN_BUTTON, t["FormAddMark->LabelVolumeAngle->Caption"])
    if dial is None or dial.get_value_iface() is None or angle is None:
        fail(f"{language} editor: no volume direction dial with a value beside its angle box")
    else:
        wanted = 90.0 if dial.get_value_iface().get_current_value() != 90 else 135.0
        dial.get_value_iface().set_current_value(wanted)
        until(f"the angle box to follow the dial to {wanted}",
              lambda: angle.get_value_iface().get_current_value() == wanted, 10)
    if language != "French":
        close_dialog(app, editor, [t["FormAddMark->ButtonCancel->Caption"]], name_of(editor))
    else:
        # The last time a text watermark is made: its text typed, confirmed, and it joins the list.
        marks = next(n for n, _ in walk(main) if n.get_role() == Atspi.Role.LIST)
        count = marks.get_child_count()
        text = until("the watermark's text box",
                     lambda: find(editor, Atspi.Role.TEXT, t["FormAddMark->EditText->Hint"]), 10)
        set_text(text, "Velmora")
        act(until("the editor's default button", lambda: default_button(editor), 10), "Ok")
        gone(app, name_of(editor))
        until("the new watermark in the list", lambda: marks.get_child_count() == count + 1, 10)

    # The sample project's watermarks, then the result preview and its brightness dialog.
    if first:
        press(main, Atspi.Role.PUSH_BUTTON, t["ButtonLoadProject->Caption"])
        file_dialog(app, "Load Project", os.path.join(DATA, "projects", "Sample.vlp"))
    press(main, Atspi.Role.PUSH_BUTTON, t["ButtonPreview->Caption"])
    preview = window_named(app, t["FormPreview->Caption"])
    seen = check_window(preview, f"{language} result preview")
    log(f"   preview {name_of(preview)!r}: {len(seen)} controls: {summary(seen)}")
    press(preview, Atspi.Role.PUSH_BUTTON, t["FormPreview->tbBrightness->Hint"])
    brightness = window_named(app, t["FormBrightness->Caption"])
    seen = check_window(brightness, f"{language} brightness dialog")
    log(f"   brightness {name_of(brightness)!r}: {summary(seen)}")
    close_dialog(app, brightness, [t["FormBrightness->ButtonCancel->Caption"]], name_of(brightness))
    close_dialog(app, preview, [t["FormPreview->ButtonClose->Caption"]], name_of(preview))

    # About, from the Help menu.
    act(menu_item(main, [t["MHelp->Caption"], t["MAbout->Caption"]]), "About")
    about = window_named(app, t["FormAbout->Caption"])
    seen = check_window(about, f"{language} about box")
    log(f"   about {name_of(about)!r}: {summary(seen)}")
    close_dialog(app, about, ["OK"], name_of(about))


def start_program(folder):
    log_file = open(os.path.join(WORK, "program.log"), "a")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    return subprocess.Popen([os.path.join(folder, "velmora")], cwd="/", env=env, stdout=log_file,
                            stderr=subprocess.STDOUT)


def find_app(pid):
    desktop = Atspi.get_desktop(0)

    def probe():
        for app in children(desktop):
            try:
                if app.get_process_id() == pid:
                    return app
            except gi.repository.GLib.Error:
                pass
        return None
    return until("the program on the accessibility bus", probe)


def main():
    Atspi.init()
    folder = os.path.join(WORK, "program")
    os.makedirs(folder)
    shutil.copy(PROGRAM, os.path.join(folder, "velmora"))
    shutil.copytree(LANGUAGES, os.path.join(folder, "language"))
    global PROGRAM_PROCESS
    process = PROGRAM_PROCESS = start_program(folder)
    try:
        app = find_app(process.pid)
        app.set_cache_mask(Atspi.Cache.NONE)
        log(f"application {name_of(app)!r} (pid {process.pid})")
        if not name_of(app):
            fail("the application has no name on the bus")

        # First start: the language chooser, in English.
        chooser = window_named(app, "Select Language")
        seen = check_window(chooser, "language chooser")
        log("language chooser: " + ", ".join(f"{r} {n!r}" for r, n in seen))
        press(chooser, Atspi.Role.PUSH_BUTTON, "Ok")  # English is chosen first
        gone(app, "Select Language")

        previous = load_texts("English")
        main_window = until("the main window", lambda: next(
            (w for w in windows(app) if w.get_role() == Atspi.Role.FRAME and showing(w)), None))
        for language in ("English", "Russian", "French"):
            texts = load_texts(language)
            if language != "English":
                act(menu_item(main_window, [previous["MSettings->Caption"],
                                            previous["MLanguage->Caption"],
                                            previous["MLang" + language + "->Caption"]]), language)
                until(f"the interface in {language}",
                      lambda: find(main_window, Atspi.Role.PUSH_BUTTON, texts["ButtonAddMark->Caption"]))
            walk_language(app, main_window, language, language == "English")
            previous = texts

        act(menu_item(main_window, [previous["MFile->Caption"], previous["MExit->Caption"]]), "Exit")
        PROGRAM_PROCESS = None
        try:
            status = process.wait(30)
        except subprocess.TimeoutExpired:
            fail("Exit over the bus did not end the program")
            status = None
        if status not in (0, None):
            fail(f"the program ended with status {status}")
    except TimeoutError as error:
        fail(f"gave up waiting for {error}")
    except (AssertionError, gi.repository.GLib.Error) as error:
        fail(str(error))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(10)
    if failures:
        with open(os.path.join(WORK, "program.log")) as f:
            sys.stdout.write("program output:\n" + f.read())
        return 1
    log("atspi walk: every window named and reachable in English, Russian and French")
    return 0


if __name__ == "__main__":
    # Stopped from outside (the wrapper's time limit): the program is ended too, by `finally`.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("atspi walk: stopped"))
    Atspi.set_timeout(5000, 30000)
    sys.exit(main())
