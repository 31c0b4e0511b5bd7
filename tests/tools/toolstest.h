#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

// Runs act on the dialog of that kind once it is the modal window, from inside its event loop.
// A dialog that never shows ends the waiting after a while, as a failure.
template <typename Dialog>
void WhenShown(std::function<void(Dialog *)> act, QDeadlineTimer giveUp = QDeadlineTimer(30000))
{
    QTimer::singleShot(0, [act = std::move(act), giveUp]() mutable {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            act(dialog);
            // A failed check may leave the dialog open: close it, or its loop never ends.
            if (::testing::Test::HasFailure() && dialog == QApplication::activeModalWidget())
                dialog->reject();
        } else if (!giveUp.hasExpired()) {
            WhenShown<Dialog>(std::move(act), giveUp);
        } else {
            ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " was shown";
        }
    });
}

// The window takes the keyboard, as the window manager gives it to a dialog that shows and
// back to the window under a modal dialog that closes.
inline bool Activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// While it lives, the file permissions hold for this thread even when the tests run as root:
// the capabilities that let root pass them are out of its effective set.
class PermissionsHold
{
public:
    PermissionsHold()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionsHold()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsHold(const PermissionsHold &) = delete;
    PermissionsHold &operator=(const PermissionsHold &) = delete;
    bool active() const { return m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// The keys go to the widget that has the keyboard.
inline void Press(int key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

// The widgets that Tab reaches, one a press, as many as asked.
inline QList<QWidget *> TabThrough(qsizetype presses)
{
    QList<QWidget *> visited;
    for (qsizetype i = 0; i < presses; ++i) {
        Press(Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    return visited;
}

inline QStringList Entries(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

inline QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}
