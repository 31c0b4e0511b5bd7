/*
 * Starts a private X server and, when asked, openbox on it, and lets tests see windows as the
 * server sees them. XSession forks each program and waits for a sign that it is ready: the display
 * number on a pipe from Xvfb, two properties on the root window from openbox. It sets DISPLAY, so
 * it has to be made before the QApplication that is to use it. The free window functions borrow
 * that application's connection and give up quietly when it is not on X11.
 */
#include "xsession.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counted separately for the server and for the window manager.
constexpr int StartTimeoutMs = 30000;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    // Never below 0, because poll() takes a negative time-out as a wait without end.
    return int(qMax<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// Starts a program of the PATH with its output going to the file named `log`. It ends with this
// process, however this one ends (a test killed at its time-out leaves no server behind).
pid_t Spawn(const std::vector<std::string> &arguments, const QString &log)
{
    // Whatever allocates memory is done before the fork: in the child, a lock held by another
    // thread would never be released.
    const QByteArray logPath = log.toLocal8Bit();
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // In the child: only calls that are safe between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl() took effect, and then no signal would come; a
    // changed parent process gives that away.
    if (getppid() != parent)
        _exit(127);
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The child reads nothing and sends both its output and its errors to the log. An exit code of
    // 127 means it never became the program.
    if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0)
        _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits for the process after the signal, so that no zombie is left, and sets the number to -1. A
// second call then does nothing, as when the destructor follows killServer().
void Stop(pid_t &pid, int signal = SIGTERM)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create a missing atom, so the names can be looked up before openbox
    // has used them.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_connection_t *Connection()
{
    // The connection belongs to Qt and must not be closed here; it is null on a platform such as
    // offscreen.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The servers' output, kept in the test's private cache folder.
QString LogPath(const QString &program)
{
    return qEnvironmentVariable("XDG_CACHE_HOME") + QLatin1Char('/') + program + QStringLiteral(".log");
}

QString Log(const QString &program)
{
    QFile file(LogPath(program));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace

XSession::XSession(bool windowManager)
{
    if (startServer() && windowManager)
        startWindowManager();
}

XSession::~XSession()
{
    // The manager stops first, while its server is still there.
    Stop(m_manager);
    Stop(m_server);
}

void XSession::killServer()
{
    // SIGKILL cannot be caught, so the server vanishes without any farewell to its clients, as in
    // a crash.
    Stop(m_server, SIGKILL);
}

bool XSession::startServer()
{
    // Xvfb picks a free display itself and writes its number down the pipe once it listens.
    // It takes no lock file then: only its abstract socket keeps two servers off one number,
    // so that socket must stay on.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        m_error = QStringLiteral("no pipe");
        return false;
    }
    // Only the read end closes on exec. Xvfb must inherit the write end, whose number it gets as
    // an argument.
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    m_server = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                      "tcp"},
                     LogPath(QStringLiteral("Xvfb")));
    // With this copy closed, the read below meets the end of the pipe as soon as Xvfb dies, rather
    // than waiting out the time limit.
    close(pipeFds[1]);
    std::string number;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    // The number can arrive in pieces, so only the newline tells that it is complete; "99\n"
    // becomes the display ":99".
    while (m_server > 0 && number.find('\n') == std::string::npos) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (poll(&readable, 1, MillisecondsLeft(deadline)) <= 0)
            break;
        char buffer[32];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, size_t(got));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        m_error = QStringLiteral("Xvfb did not start: ") + Log(QStringLiteral("Xvfb"));
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromStdString(number).trimmed();
    // For openbox, which inherits it, and for the application made later.
    qputenv("DISPLAY", m_display.toLocal8Bit());
    return true;
}

bool XSession::startWindowManager()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(m_display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect() returns an object even on failure, and that one has to be released as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("cannot reach the X server %1").arg(m_display);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Asked for before openbox starts, so that none of its property changes is missed.
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // The window manager names itself on the root window as it starts, and tells the work area
    // once it has set up the screen; then it manages windows.
    const xcb_atom_t marks[] = {Atom(connection, "_NET_SUPPORTING_WM_CHECK"), Atom(connection, "_NET_WORKAREA")};
    // True once both properties hold something; an absent property comes back as a reply of length
    // 0.
    const auto marked = [&] {
        for (const xcb_atom_t mark : marks) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
                xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, mark, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                                       nullptr),
                &free);
            if (!reply || xcb_get_property_value_length(reply.get()) == 0)
                return false;
        }
        return true;
    };
    m_manager = Spawn({"openbox", "--sm-disable"}, LogPath(QStringLiteral("openbox")));
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    bool ready = false;
    while (m_manager > 0 && !ready) {
        // Look first, then sleep until the root window changes. The events only wake the loop, and
        // the properties themselves decide.
        ready = marked();
        if (ready)
            break;
        const int left = MillisecondsLeft(deadline);
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (left == 0 || poll(&readable, 1, left) <= 0 || (readable.revents & (POLLERR | POLLHUP)))
            break;
        // What the events say does not matter, but they are freed and the queue emptied before the
        // next look.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            free(event);
    }
    xcb_disconnect(connection);
    if (!ready)
        m_error = QStringLiteral("openbox did not start: ") + Log(QStringLiteral("openbox"));
    return ready;
}

bool WindowManagerRunning()
{
    return qgetenv("RINGWELL_TEST_WM") == "openbox";
}

QStringList WindowAtoms(const QWidget *window, const char *property)
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return {};
    // Reads at most 64 atoms, as the length is counted in units of 32 bits. The value's length
    // below is in bytes: 12 bytes are 3 atoms. A missing property gives an empty list.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window->winId()), Atom(connection, property),
                                                XCB_ATOM_ATOM, 0, 64),
                               nullptr),
        &free);
    QStringList names;
    if (!reply)
        return names;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&free)> name(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr), &free);
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

bool Viewable(const QWidget *window)
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return false;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, xcb_window_t(window->winId())),
                                        nullptr),
        &free);
    // Viewable means that the window and all its ancestors are mapped; a mapped window inside an
    // unmapped one does not count.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void RequestMinimise(const QWidget *window)
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return;
    // By the ICCCM a client asks to be iconified through a message to the root window, with the
    // event masks a window manager listens on. Nothing is awaited here, so the window may still be
    // showing on return.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = Atom(connection, "WM_CHANGE_STATE");
    message.data.data32[0] = 3;  // IconicState
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

QMargins FrameExtents(const QWidget *window)
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window->winId()),
                                                Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &free);
    // Anything but four values counts as no frame, which also covers a window the manager has not
    // framed yet.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4 * int(sizeof(uint32_t)))
        return {};
    const auto *extents = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom.
    // The values 1, 1, 20, 5 become left 1, top 20, right 1, bottom 5.
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

QImage TitleBar(const QWidget *window)
{
    // Asked of the X server: the frame the toolkit knows can lag behind the window manager's.
    xcb_connection_t *connection = Connection();
    const QMargins frame = FrameExtents(window);
    if (!connection || frame.top() <= 0)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> where(
        xcb_translate_coordinates_reply(connection,
                                        xcb_translate_coordinates(connection, xcb_window_t(window->winId()), root, 0, 0),
                                        nullptr),
        &free);
    if (!where)
        return {};
    // The translated point is the corner of the window's contents, so the bar lies above and to
    // the left of it. Contents at (101, 120), 300 wide, in a frame of left 1, right 1 and top 20
    // give a bar at (100, 100) of 302 by 20.
    const QRect bar(where->dst_x - frame.left(), where->dst_y - frame.top(), window->width() + frame.left() + frame.right(),
                    frame.top());
    // Window 0 is the whole screen, so whatever covers the bar shows in the picture too.
    return window->screen()->grabWindow(0, bar.x(), bar.y(), bar.width(), bar.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

bool HasInputFocus(const QWidget *window)
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return false;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
    // Focus on a child window with an id of its own does not count.
    return reply && reply->focus == xcb_window_t(window->winId());
}

bool PressKey(quint32 keysym)
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Both ends of the range are valid codes, hence the 1: codes 8 to 255 make 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping(
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)),
                                       nullptr),
        &free);
    if (!mapping)
        return false;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        // Compares only a key's first symbol, the one without modifiers. Where a key gives "a"
        // first, 0x61 finds it and 0x41, the capital, does not.
        if (symbols[i * perKey] != keysym)
            continue;
        const auto code = uint8_t(setup->min_keycode + i);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        // The XTEST extension feeds the key in as if typed, so it goes to whichever window has the
        // focus or a grab. True means that press and release were sent, not that a window has
        // handled them.
        xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(connection);
        return true;
    }
    return false;
}
