#!/usr/bin/python3
"""The program through the desktop's accessibility bus (AT-SPI), as a screen reader meets it.

On an X server and a session bus of the test's own, with Qt's accessibility switched on, the
real program is started on a post office of two users. Every control a person can reach in the
main window and in each dialog of its menus must have a name and a role a screen reader can
speak; then a slip is filled and sent through AT-SPI actions alone, and it must arrive.

usage: atspi_test.py RINGWELL RINGWELL_ADMIN   (the two programs, as built)
Runs under Debian's own Python, whose pyatspi talks to at-spi2-core.
"""
import ctypes
import email
import email.policy
import os
import subprocess
import sys
import tempfile
import time

# Roles a person reaches and works: each must say what it is for.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text", "password text",
    "entry", "combo box", "list", "list box", "tree", "tree table", "table", "page tab",
    "spin button", "slider", "menu item", "check menu item", "radio menu item", "link",
}


def fail(why):
    print("atspi_test: FAILED: " + why, file=sys.stderr)
    sys.exit(1)


def wait_until(seconds, probe):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    return None


def reachable(display):
    """Whether an X client can connect to the display now."""
    xcb = ctypes.CDLL("libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    connection = xcb.xcb_connect(display.encode(), None)
    error = xcb.xcb_connection_has_error(connection)
    xcb.xcb_disconnect(connection)
    return error == 0


class Session:
    """Xvfb and a session bus that activates the accessibility bus, like a desktop's."""

    def __init__(self, folder):
        self.processes = []
        self.folder = folder
        # Servers started at the same moment by other tests can race for one display number:
        # a server that cannot be reached is replaced by another.
        for _ in range(5):
            xvfb, display = self.start_xvfb()
            if display and reachable(display):
                break
            xvfb.kill()
            xvfb.wait()
        else:
            fail("no reachable Xvfb: " + open(os.path.join(folder, "xvfb.log"), errors="replace").read())
        self.processes.append(xvfb)
        os.environ["DISPLAY"] = display
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=open(os.path.join(folder, "dbus.log"), "w"))
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            fail("dbus-daemon gave no address")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_xvfb(self):
        reader, writer = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=[writer],
                                stderr=open(os.path.join(self.folder, "xvfb.log"), "a"))
        os.close(writer)
        number = os.read(reader, 64).decode().strip()
        os.close(reader)
        return xvfb, (":" + number if number else None)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()


def make_office(admin, folder):
    home = os.path.join(folder, "home")
    post_office = os.path.join(folder, "postoffice")
    os.makedirs(os.path.join(home, ".config", "Ringwell"), mode=0o700)
    os.makedirs(post_office, mode=0o700)
    env = dict(os.environ, HOME=home)
    for mailbox, name in (("ann", "Ann Lee"), ("bob", "Bob Marsh")):
        subprocess.run([admin, "add-user", post_office, mailbox, name],
                       env=env, check=True, stdout=subprocess.DEVNULL)
    profiles = os.path.join(home, ".config", "Ringwell", "profiles.ini")
    with open(os.open(profiles, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as file:
        file.write("[General]\nDefault=Office\n\n[Office]\nKind=postoffice\nPostOffice=%s\nMailbox=ann\n"
                   % post_office)
    return home, post_office


def start_program(ringwell, home, folder):
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="C.UTF-8")
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env.pop(name, None)
    return subprocess.Popen([ringwell], env=env,
                            stdout=open(os.path.join(folder, "ringwell.log"), "w"), stderr=subprocess.STDOUT)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    ringwell, admin = (os.path.abspath(path) for path in sys.argv[1:])
    with tempfile.TemporaryDirectory(prefix="ringwell-atspi.") as folder:
        session = Session(folder)
        program = None
        try:
            home, post_office = make_office(admin, folder)
            # pyatspi reaches the accessibility bus through the session bus named above.
            global pyatspi, GLib
            import pyatspi
            from gi.repository import GLib
            program = start_program(ringwell, home, folder)
            check_program(pyatspi, post_office)
        except SystemExit:
            for log in ("ringwell.log", "xvfb.log"):
                path = os.path.join(folder, log)
                if os.path.exists(path):
                    sys.stderr.write("--- %s\n%s" % (log, open(path, errors="replace").read()[-4000:]))
            raise
        finally:
            if program:
                program.terminate()
                try:
                    program.wait(20)
                except subprocess.TimeoutExpired:
                    program.kill()
            session.close()
    print("atspi_test: passed")


# ---- The accessibility tree ----

def children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def the_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in children(desktop):
        if application.name == "Ringwell" and application.childCount:
            return application
    return None


def window_named(application, caption):
    for window in children(application):
        if window.name == caption and showing(window):
            return window
    return None


def find(node, role, name):
    for child in descendants(node):
        if child.getRoleName() == role and child.name == name and showing(child):
            return child
    return None


def unnamed_controls(window):
    """Every showing control of the window without a name, described by its place."""
    found = []
    for node in descendants(window):
        role = node.getRoleName()
        if role not in CONTROL_ROLES or not showing(node):
            continue
        if not node.name.strip():
            parent = node.parent
            found.append("%s in %s %r" % (role, parent.getRoleName() if parent else "?", parent.name if parent else ""))
    return found


def press(node, opens_modal=False):
    """The node's first action (press, click, toggle), as a screen reader's command does.

    Qt answers an action only when it has run, and one that opens a modal dialog runs until the
    dialog closes: a screen reader does not wait for that answer, and nor does this."""
    action = node.queryAction()
    if action.nActions < 1:
        fail("%s %r has no action" % (node.getRoleName(), node.name))
    if not opens_modal:
        action.doAction(0)
        return
    pyatspi.setTimeout(1000, 15000)
    try:
        action.doAction(0)
    except GLib.GError:
        pass
    finally:
        pyatspi.setTimeout(25000, 15000)


def type_into(node, text):
    node.queryEditableText().setTextContents(text)


PROBLEMS = []


def check_window(window, caption, turn_pages=True):
    """Each page of the window in turn: its controls must have names."""
    pages = [node for node in descendants(window) if node.getRoleName() == "page tab" and showing(node)]
    if not turn_pages:
        pages = []
    for page in pages or [None]:
        where = caption
        if page is not None:
            press(page)
            where = "%s, page %r" % (caption, page.name)
            time.sleep(0.2)
        missing = unnamed_controls(window)
        if missing:
            PROBLEMS.append("in %s, controls a screen reader cannot name: %s" % (where, "; ".join(missing)))
    if pages:
        press(pages[0])


def check_program(pyatspi_module, post_office):
    application = wait_until(60, the_application)
    if not application:
        fail("the program did not show up on the accessibility bus")
    main = wait_until(60, lambda: window_named(application, "MAPI Ringwell"))
    if not main:
        fail("no main window on the accessibility bus")
    wait_until(30, lambda: find(main, "check box", "Telephoned"))
    # The main window's tabs share one list; turning to the log's would ask about its file.
    check_window(main, "the main window", turn_pages=False)
    check_dialogs(application, main)
    send_slip(main, post_office)
    if PROBLEMS:
        fail("\n".join(PROBLEMS))


# Each dialog of the menus: its menu item, the button that closes it, and the dialogs it opens
# in turn (their button and the button that closes them).
DIALOGS = [
    ("Preferences...", "Cancel", []),
    ("Data Options...", "Cancel", []),
    ("Recipient List...", "Done", [("Address Book", "Cancel")]),
    ("Print Message...", "Cancel", []),
    ("About", "OK", []),
]


def new_window(application, known):
    for window in children(application):
        if window not in known and showing(window):
            return window
    return None


def open_and_check(application, known, opener, close, inner=()):
    """Opens a window by the opener's action, checks it and the windows it opens, closes it."""
    press(opener, opens_modal=True)
    window = wait_until(30, lambda: new_window(application, known))
    if not window:
        fail("%s %r opened no window" % (opener.getRoleName(), opener.name))
    where = "the window %r opens (%s %r)" % (opener.name, window.getRoleName(), window.name)
    check_window(window, where)
    for button_name, inner_close in inner:
        button = wait_until(10, lambda: find(window, "push button", button_name))
        if not button:
            fail("%s has no %s button" % (where, button_name))
        open_and_check(application, known + [window], button, inner_close)
    button = wait_until(10, lambda: find(window, "push button", close))
    if not button:
        fail("%s has no %s button" % (where, close))
    press(button)
    if not wait_until(30, lambda: not new_window(application, known)):
        fail("%s did not close" % where)


def check_dialogs(application, main):
    for item, close, inner in DIALOGS:
        menu_item = None
        for node in descendants(main):
            if node.getRoleName() == "menu item" and node.name == item:
                menu_item = node
                break
        if not menu_item:
            fail("no menu item %r" % item)
        open_and_check(application, [main], menu_item, close, inner)


def send_slip(main, post_office):
    press(find(main, "push button", "Compose Message"))
    to = wait_until(30, lambda: find(main, "text", "To"))
    if not to:
        fail("no To box")
    # To Bob, and to Ann herself, so that her copy alerts too.
    type_into(to, "Bob Marsh; Ann Lee")
    type_into(find(main, "text", "Caller"), "Pat Doe")
    type_into(find(main, "text", "Phone"), "555-0143")
    # A box a new slip leaves unticked.
    will_call_back = find(main, "check box", "Will Call Back")
    if will_call_back.getState().contains(pyatspi.STATE_CHECKED):
        fail("a new slip has Will Call Back ticked")
    press(will_call_back)
    if not wait_until(10, lambda: will_call_back.getState().contains(pyatspi.STATE_CHECKED)):
        fail("Will Call Back is not ticked after its action")
    check_window(main, "the main window, composing", turn_pages=False)
    known = list(children(main.parent))
    press(find(main, "push button", "Send Message"))
    mailbox = os.path.join(post_office, "bob")

    def arrived():
        for sub in ("new", "cur"):
            folder = os.path.join(mailbox, sub)
            for name in os.listdir(folder) if os.path.isdir(folder) else []:
                with open(os.path.join(folder, name), "rb") as file:
                    return email.message_from_binary_file(file, policy=email.policy.default)
        return None

    message = wait_until(60, arrived)
    if not message:
        fail("the slip sent through the accessibility bus did not reach Bob's mailbox")
    note = message.get_content()
    for line in ("NAME:\t\tPat Doe", "PHONE:\t\t555-0143", "Will Call Back"):
        if line not in note:
            fail("the slip Bob received lacks %r:\n%s" % (line, note))
    alert = wait_until(60, lambda: new_window(main.parent, known))
    if not alert:
        fail("Ann's copy showed no alert for the slip sent to her")
    check_window(alert, "the alert (%s %r)" % (alert.getRoleName(), alert.name))


if __name__ == "__main__":
    main()
