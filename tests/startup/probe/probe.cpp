// Loaded into the real program by Qt's generic plugin mechanism (QT_QPA_GENERIC_PLUGINS), it
// plays the person at the screen: it tells the test over a local socket what the program shows
// and does what the test asks (answer a message box, click a button, close a window).
//
// RINGWELL_PROBE: the test's socket. RINGWELL_PROBE_READY: a file to which, once the start-up
// has finished and the event loop first waits, the probe appends the time since
// RINGWELL_PROBE_T0 (seconds, as a shell's EPOCHREALTIME), the resident memory and the number of
// pending messages listed, then closes
// the main window unless RINGWELL_PROBE_STAY is set; the start-up benchmark uses it.
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWizard>

#include <unistd.h>

namespace {

// Makes a field fit for one tab-separated line. The backslash is doubled first; done later, it
// would also double the backslashes that stand for tabs and line ends, and a tab would arrive as
// an escaped backslash followed by the letter t.
QString Escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// Only visible windows count, so a window that exists but is hidden gives null, just as a missing
// one does.
QWidget *TopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Looks below each top-level window, hidden ones included, and takes the first match. The
// top-level widgets themselves are not candidates; those are found with TopLevel. Null if no
// control of that type has the name.
template <typename T>
T *Child(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = widget->findChild<T *>(name))
            return found;
    }
    return nullptr;
}

// The line reads like "VmRSS:   84512 kB". Cutting the six characters of the label, trimming and
// splitting at the space leaves "84512". The result is empty where the file or the line does not
// exist.
QString ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return QString::fromLatin1(line.mid(6).trimmed().split(' ').value(0));
    }
    return {};
}

// Events go out through tell, from the application-wide event filter and from signals of the main
// window and wizards; commands come in through readCommands and are done by carryOut. The socket
// and the ready file are independent of each other, and either may be absent.
class Probe : public QObject
{
public:
    Probe()
    {
        const QString path = qEnvironmentVariable("RINGWELL_PROBE");
        if (!path.isEmpty()) {
            m_socket = new QLocalSocket(this);
            m_socket->connectToServer(path);
            // Waits up to five seconds for the connection, so that the greeting is not written
            // before there has been time to make it.
            m_socket->waitForConnected(5000);
            connect(m_socket, &QLocalSocket::readyRead, this, &Probe::readCommands);
            tell({QStringLiteral("hello"), QString::number(getpid())});
        }
        m_readyFile = qEnvironmentVariable("RINGWELL_PROBE_READY");
        // Installed on the application, the filter sees the events of every object in the main
        // thread before the object itself does, so windows need no preparation to be watched.
        qApp->installEventFilter(this);
    }

    // Returns false on every path: the probe only looks on, and the program handles each event as
    // usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow())
            return false;
        // Message boxes are told by caption and text, other windows by object name and caption.
        // Popups and tooltips, such as open menus, are left out.
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                tell({QStringLiteral("box"), box->windowTitle(), box->text()});
            } else if (widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip) {
                tell({QStringLiteral("shown"), widget->objectName(), widget->windowTitle()});
                if (widget->objectName() == QLatin1String("frmMain"))
                    watchMainWindow(widget);
                if (auto *wizard = qobject_cast<QWizard *>(widget))
                    watchWizard(wizard);
            }
        } else if (event->type() == QEvent::Hide && !qobject_cast<QMessageBox *>(widget)) {
            tell({QStringLiteral("hidden"), widget->objectName()});
        } else if (event->type() == QEvent::WindowActivate) {
            tell({QStringLiteral("activated"), widget->objectName()});
        }
        return false;
    }

private:
    // One event is one line: the fields are escaped, joined by tabs and ended by a line feed, so a
    // line break inside a message box's text cannot split the record. Without a socket nothing is
    // sent.
    void tell(const QStringList &fields)
    {
        if (!m_socket)
            return;
        QStringList line;
        for (const QString &field : fields)
            line << Escaped(field);
        m_socket->write(line.join(QLatin1Char('\t')).toUtf8() + '\n');
        // Pushes the line out now instead of leaving it buffered until the event loop next runs.
        m_socket->flush();
    }

    void watchMainWindow(QWidget *window)
    {
        // The window can be shown more than once; connecting again would send each of its events
        // twice.
        if (m_main)
            return;
        m_main = window;
        if (auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabMessages"))) {
            // The event carries the tab's data, whereas the "tab" command takes an index.
            connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
                tell({QStringLiteral("tab"), tabs->tabBar()->tabData(index).toString()});
            });
        }
        if (auto *list = window->findChild<QTreeWidget *>(QStringLiteral("lvMsgs"))) {
            connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
                tell({QStringLiteral("clicked"), item->data(0, Qt::UserRole).toString()});
            });
            // Tells the keys of all selected rows; an emptied selection gives the word "selected"
            // alone.
            connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
                QStringList event{QStringLiteral("selected")};
                for (QTreeWidgetItem *item : list->selectedItems())
                    event << item->data(0, Qt::UserRole).toString();
                tell(event);
            });
        }
        if (auto *poke = window->findChild<QLineEdit *>(QStringLiteral("txtPoke"))) {
            connect(poke, &QLineEdit::textChanged, this, [this](const QString &text) {
                // Clearing the field changes its text too, and that is not a command to report.
                if (!text.isEmpty())
                    tell({QStringLiteral("poke"), text});
            });
        }
        // The first wait of the event loop after the main window showed: the start-up is over,
        // unless it is the first start's setup that waits for its answers.
        auto *dispatcher = QAbstractEventDispatcher::instance();
        // The signal comes before every wait of the loop, so m_idleTold lets only the first
        // suitable one through. While a wizard is the active modal window the wait does not count.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_idleTold || qobject_cast<QWizard *>(QApplication::activeModalWidget()))
                return;
            // Set before reporting, because reportReady may close the main window, and a box
            // opened by that would run its own loop and come through here again.
            m_idleTold = true;
            tell({QStringLiteral("idle")});
            reportReady();
        });
    }

    // Each page of a wizard as it comes up.
    void watchWizard(QWizard *wizard)
    {
        // The mark sits on the wizard itself, so showing it again does not connect it twice, while
        // another wizard still gets its own connection.
        if (wizard->property("probed").toBool())
            return;
        wizard->setProperty("probed", true);
        const auto page = [this, wizard] {
            if (QWizardPage *current = wizard->currentPage())
                tell({QStringLiteral("page"), current->objectName()});
        };
        connect(wizard, &QWizard::currentIdChanged, this, page);
        // The signal covers later changes only; the page already up when the wizard shows is told
        // here.
        page();
    }

    // Appends one line per run, such as "1.250 84512 3" for a start at 1700000000.250 that became
    // idle at 1700000001.500 with three messages listed. The count is -1 if there is no list.
    // Without a ready file it does nothing, and the window stays open.
    void reportReady()
    {
        if (m_readyFile.isEmpty())
            return;
        const double t0 = qEnvironmentVariable("RINGWELL_PROBE_T0").toDouble();
        const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        const auto *list = m_main ? m_main->findChild<QTreeWidget *>(QStringLiteral("lvMsgs")) : nullptr;
        QFile file(m_readyFile);
        if (file.open(QIODevice::Append))
            file.write(QStringLiteral("%1 %2 %3\n").arg(now - t0, 0, 'f', 3).arg(ResidentKilobytes()).arg(list ? list->topLevelItemCount() : -1).toUtf8());
        // Closed before the window is, so the line is already written when the program ends.
        file.close();
        if (m_main && qEnvironmentVariableIsEmpty("RINGWELL_PROBE_STAY"))
            m_main->close();
    }

    void readCommands()
    {
        // One signal may bring several lines or part of one. Whole lines are taken, and a partial
        // one stays in the socket until the rest arrives.
        while (m_socket->canReadLine()) {
            // Trimming removes the line end and also trailing tabs, so an empty last field is
            // dropped; value() in carryOut then yields an empty string for it.
            const QStringList command = QString::fromUtf8(m_socket->readLine()).trimmed().split(QLatin1Char('\t'));
            carryOut(command);
        }
    }

    // A verb it does not know, or a window or control it cannot find, is passed over without a
    // reply. Only "text" and "state" answer at once; "move" answers later, from a timer.
    void carryOut(const QStringList &command)
    {
        const QString verb = command.value(0);
        const QString name = command.value(1);
        if (verb == QLatin1String("answer")) {
            // The box on top answers with its default button, as Enter would.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                QAbstractButton *button = box->defaultButton();
                // A box without a default button is answered with the first in its list.
                if (!button)
                    button = box->buttons().value(0);
                if (button)
                    button->click();
            }
        } else if (verb == QLatin1String("click")) {
            if (auto *button = Child<QAbstractButton>(name))
                button->click();
        } else if (verb == QLatin1String("close")) {
            if (QWidget *window = TopLevel(name))
                window->close();
        } else if (verb == QLatin1String("escape")) {
            if (QWidget *window = TopLevel(name)) {
                window->activateWindow();
                // The key is sent only once the window is active; if it does not become so in
                // time, no key is pressed.
                if (QTest::qWaitForWindowActive(window))
                    QTest::keyClick(window, Qt::Key_Escape);
            }
        } else if (verb == QLatin1String("cancel") || verb == QLatin1String("accept")) {
            // The dialog with that caption, cancelled or accepted as its Cancel or OK button would.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // Dialogs are matched by caption, not object name, and every visible one with that
                // caption is acted on.
                if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible() && dialog->windowTitle() == name)
                    verb == QLatin1String("cancel") ? dialog->reject() : dialog->accept();
            }
        } else if (verb == QLatin1String("tab")) {
            if (auto *tabs = Child<QTabWidget>(QStringLiteral("tabMessages")))
                tabs->setCurrentIndex(name.toInt());
        } else if (verb == QLatin1String("minimize")) {
            if (QWidget *window = TopLevel(name))
                window->showMinimized();
        } else if (verb == QLatin1String("move")) {
            if (QWidget *window = TopLevel(name))
                moveWindow(window, QPoint(command.value(2).toInt(), command.value(3).toInt()));
        } else if (verb == QLatin1String("type")) {
            // Typed into the box in place of its text, as a user would.
            if (auto *box = Child<QLineEdit>(name)) {
                // Key events, unlike setText, pass through the validator and emit textEdited.
                // Delete is a step of its own, so that an empty new text still clears the field.
                box->setFocus();
                box->selectAll();
                QTest::keyClick(box, Qt::Key_Delete);
                QTest::keyClicks(box, command.value(2));
            }
        } else if (verb == QLatin1String("choose")) {
            // findText gives -1 for an entry the list lacks, which leaves the box with no choice.
            if (auto *box = Child<QComboBox>(name))
                box->setCurrentIndex(box->findText(command.value(2)));
        } else if (verb == QLatin1String("check")) {
            // Clicked only if the state differs, since a click toggles; "on" means checked and
            // anything else unchecked. Going through click() emits clicked, which setChecked would
            // not.
            if (auto *button = Child<QAbstractButton>(name); button && button->isChecked() != (command.value(2) == QLatin1String("on")))
                button->click();
        } else if (verb == QLatin1String("text")) {
            // Stays empty for a hidden label and for a name that belongs to neither a label nor a
            // line edit, so the test gets a reply in each case.
            QString text;
            if (auto *label = Child<QLabel>(name))
                text = label->isHidden() ? QString() : label->text();
            else if (auto *box = Child<QLineEdit>(name))
                text = box->text();
            tell({QStringLiteral("text"), name, text});
        } else if (verb == QLatin1String("state")) {
            // A minimized window still counts as visible in Qt and is found; "none" means that it
            // is hidden or does not exist.
            QWidget *window = TopLevel(name);
            const bool minimized = window && (window->windowState() & Qt::WindowMinimized);
            const bool active = window && window->isActiveWindow();
            tell({QStringLiteral("state"), name,
                  !window ? QStringLiteral("none") : minimized ? QStringLiteral("minimized") : QStringLiteral("normal"),
                  active ? QStringLiteral("active") : QStringLiteral("inactive")});
        }
    }

    // Moves the window and tells where it stands, in pixels at its screen's DPI, once the
    // window system has put it there (or has had a few seconds to).
    void moveWindow(QWidget *window, const QPoint &place)
    {
        window->move(place);
        // The window may be destroyed while the timer is still checking; the pointer then turns
        // null and nothing is told.
        QPointer<QWidget> moved = window;
        auto *check = new QTimer(this);
        QElapsedTimer waited;
        waited.start();
        // The running clock is copied into the lambda with its starting moment, so it must be
        // started before this line.
        connect(check, &QTimer::timeout, this, [this, check, moved, place, waited] {
            // Checked every 20 ms until the place is reached or five seconds have passed. What is
            // told is the actual position, which may differ from the one asked for.
            if (moved && moved->pos() != place && !waited.hasExpired(5000))
                return;
            // The timer is the sender of the signal being handled, so it is deleted only after
            // control is back in the event loop.
            check->deleteLater();
            if (!moved)
                return;
            tell({QStringLiteral("moved"), moved->objectName(), QString::number(moved->x()), QString::number(moved->y()),
                  QString::number(moved->logicalDpiX()), QString::number(moved->logicalDpiY())});
        });
        check->start(20);
    }

    QPointer<QLocalSocket> m_socket;
    // Turns null by itself when the main window is destroyed, which reportReady checks before
    // using it.
    QPointer<QWidget> m_main;
    QString m_readyFile;
    bool m_idleTold = false;
};

} // namespace

class ProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    // The key and specification make no difference to the probe. The application object must
    // already exist, since the constructor installs its filter on it.
    QObject *create(const QString &, const QString &) override { return new Probe; }
};

#include "probe.moc"
