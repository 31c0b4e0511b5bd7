#include "mainwin/notifications.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <utility>

#include "mail/inboxwatcher.h"
#include "mail/mapi/mailworker.h"
#include "mail/modmail.h"
#include "phonemsg/notetext.h"
#include "platform/desktopnotify.h"
#include "platform/messagebox.h"
#include "platform/sound.h"
#include "platform/traywatch.h"
#include "settings/settings.h"
#include "mainwin/frmnotify.h"

namespace {

QString SoundFile()
{
    try {
        return Settings::shared().SoundFile();
    } catch (const SettingsError &) {
        return {};
    }
}

// The program's icon with a red mark at its lower right corner, for unread messages.
QIcon UnreadIcon(const QIcon &icon)
{
    QIcon marked;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap picture = icon.pixmap(QSize(size, size));
        if (picture.isNull())
            continue;
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal diameter = size * 0.42;
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 16.0)));
        painter.setBrush(QColor(0xd0, 0x10, 0x10));
        painter.drawEllipse(QRectF(size - diameter - 0.5, size - diameter - 0.5, diameter, diameter));
        painter.end();
        marked.addPixmap(picture);
    }
    return marked;
}

} // namespace

Notifications::Notifications(QWidget *mainWindow, std::function<void()> checkInbox, std::function<void()> watchChanged)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_checkInbox(std::move(checkInbox))
    , m_desktop(std::make_unique<DesktopNotifier>())
    , m_trayWatch(std::make_unique<TrayWatch>())
    , m_watcher(std::make_unique<InboxWatcher>([this] { InboxChanged(); }, std::move(watchChanged)))
{
    connect(m_trayWatch.get(), &TrayWatch::Appeared, this, &Notifications::ApplyTraySwitch);
    connect(m_desktop.get(), &DesktopNotifier::clicked, this, &Notifications::GoToRingwell);
    m_afterModal.setSingleShot(true);
    m_afterModal.setInterval(ModalRecheckMs);
    connect(&m_afterModal, &QTimer::timeout, this, &Notifications::InboxChanged);
}

Notifications::~Notifications()
{
    delete m_popup;
}

void Notifications::NotifyNewMessages()
{
    // A fetch that comes while the sound plays (its wait lets timers run) finds this alert
    // under way and has nothing to add to it.
    if (m_alerting)
        return;
    m_alerting = true;
    int total = 0;
    int unread = 0;
    CountInboxMessages(total, unread);
    if (SwitchedOn(&Settings::Chimes)) {
        const QString file = SoundFile();
        if (file.isEmpty() || !sndPlaySound(file, SoundFlags::Sync))
            Beep();
    }
    const QString text = QStringLiteral("You have ") + QString::number(unread) + QStringLiteral(" new phone message(s)");
    if (SwitchedOn(&Settings::Popup))
        ShowPopup(text);
    if (SwitchedOn(&Settings::DesktopNotify))
        m_desktop->notify(frmNotify::Caption(), text);
    m_alerting = false;
    RunWaiting();
}

void Notifications::ShowPopup(const QString &text)
{
    if (!m_popup) {
        m_popup = new frmNotify(m_main ? m_main->windowIcon() : QIcon(), [this] {
            ShowMainWindow();
            m_desktop->withdraw();
        });
        // Closed by the user, the pop-up takes the desktop's notification with it.
        connect(m_popup, &QDialog::rejected, m_desktop.get(), &DesktopNotifier::withdraw);
    }
    m_popup->Label1->setText(text);
    const bool appears = !m_popup->isVisible();
    m_popup->show();
    m_popup->raise();
    // Coming up over the program the user works in, it takes the keys, so that Enter and
    // Escape answer it and do not go on into the slip; over another program's window it
    // leaves the focus where it is.
    if (appears && QApplication::activeWindow())
        m_popup->activateWindow();
}

void Notifications::ShowMainWindow()
{
    if (!m_main)
        return;
    m_main->show();
    if (m_main->isMinimized())
        m_main->showNormal();
    m_main->raise();
    m_main->activateWindow();
}

void Notifications::GoToRingwell()
{
    ShowMainWindow();
    if (m_popup)
        m_popup->accept();
    m_desktop->withdraw();
}

void Notifications::PollTick()
{
    if (Busy() || MailCallWaiting()) {
        m_tickWaiting = true;
        if (MailCallWaiting())
            WhenMailIdle(this, [this] { RunWaiting(); });
        return;
    }
    const int minutes = PollMinutes();
    if (minutes == 0)
        return;
    if (m_pollCount == 0)
        m_pollCount = 1;
    ++m_pollCount;
    if (m_pollCount <= minutes)
        return;
    CheckInbox();
    m_pollCount = 1;
}

void Notifications::CheckInbox()
{
    m_checking = true;
    m_checkInbox();
    m_checking = false;
    RunWaiting();
}

void Notifications::InboxChanged()
{
    // Also while the program waits for the mail system: one mail operation at a time.
    if (Busy() || MailCallWaiting()) {
        m_changeWaiting = true;
        if (MailCallWaiting())
            WhenMailIdle(this, [this] { RunWaiting(); });
        return;
    }
    // Not in the middle of what the user is doing in a dialog or a message box: a change of
    // the program's own making (a message read, saved, deleted) comes while it is open.
    if (QApplication::activeModalWidget()) {
        m_afterModal.start();
        return;
    }
    CheckInbox();
}

void Notifications::RunWaiting()
{
    if (Busy() || !(m_tickWaiting || m_changeWaiting))
        return;
    QTimer::singleShot(0, this, [this] {
        if (Busy())
            return;  // run when that has finished
        if (MailCallWaiting()) {
            WhenMailIdle(this, [this] { RunWaiting(); });
            return;
        }
        const bool change = std::exchange(m_changeWaiting, false);
        const bool tick = std::exchange(m_tickWaiting, false);
        if (change)
            CheckInbox();
        if (tick)
            PollTick();
    });
}

void Notifications::ApplySwitches()
{
    ApplyTraySwitch();
    if (SwitchedOn(&Settings::WatchInbox))
        m_watcher->Watch();
    else
        m_watcher->Stop();
}

void Notifications::ApplyTraySwitch()
{
    // The desktop is asked first: the toolkit, once asked, would keep its answer.
    const bool tray = SwitchedOn(&Settings::TrayIcon) && m_trayWatch->Available();
    if (tray && !m_tray) {
        m_trayMenu = std::make_unique<QMenu>();
        m_trayMenu->addAction(QStringLiteral("&Go To Ringwell"), this, &Notifications::GoToRingwell);
        m_tray = std::make_unique<QSystemTrayIcon>(m_main ? m_main->windowIcon() : QIcon());
        m_tray->setObjectName(QStringLiteral("trayRingwell"));
        m_tray->setContextMenu(m_trayMenu.get());
        m_trayMarked = false;
        int total = 0;
        int unread = 0;
        CountInboxMessages(total, unread);
        ShowCounts(total, unread);
        connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                GoToRingwell();
        });
        m_tray->show();
    } else if (!tray) {
        m_tray.reset();
        m_trayMenu.reset();
    }
}

void Notifications::ShowCounts(int total, int unread)
{
    if (!m_tray)
        return;
    m_tray->setToolTip(AppTitle() + QLatin1Char('\n') + QStringLiteral("%1 Pending Messages, %2 Unread").arg(total).arg(unread));
    const bool marked = unread > 0;
    if (marked != m_trayMarked && m_main) {
        m_trayMarked = marked;
        m_tray->setIcon(marked ? UnreadIcon(m_main->windowIcon()) : m_main->windowIcon());
    }
}
