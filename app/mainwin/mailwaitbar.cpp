/*
 * Lays a strip with a Cancel button over the foot of a window during a mail wait, and decides
 * which events may pass meanwhile. The stored cancel callback doubles as the sign that a wait is
 * on: show sets it, hide clears it, and lets refuses every event without it.
 */
#include "mainwin/mailwaitbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

MailWaitBar::MailWaitBar(QWidget *window) : m_window(window) {}

MailWaitBar::~MailWaitBar()
{
    // Null when the window, its parent, was destroyed first and took the strip along.
    delete m_strip.data();
}

void MailWaitBar::show(std::function<void()> cancel)
{
    m_cancelNow = std::move(cancel);
    // Without a window no strip appears, but the callback is already stored, so Escape still
    // cancels.
    if (!m_window)
        return;
    if (!m_strip) {
        m_strip = new QWidget(m_window);
        m_strip->setObjectName(QStringLiteral("mailWait"));
        m_strip->setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(m_strip);
        layout->setContentsMargins(6, 1, 2, 1);
        auto *label = new QLabel(QStringLiteral("Waiting for the mail system..."), m_strip);
        m_cancel = new QPushButton(QStringLiteral("Cancel"), m_strip);
        m_cancel->setObjectName(QStringLiteral("mailWaitCancel"));
        m_cancel->setFocusPolicy(Qt::NoFocus);
        m_cancel->setCursor(Qt::ArrowCursor);
        layout->addWidget(label, 1);
        layout->addWidget(m_cancel);
        // Reads the callback at the click, so the strip built once serves later waits too.
        QObject::connect(m_cancel, &QPushButton::clicked, m_strip, [this] {
            if (m_cancelNow)
                m_cancelNow();
        });
    }
    // Placed anew at each show, as the window may have been resized: in one 400 high, a strip of
    // 30 starts at 370.
    const int height = m_strip->sizeHint().height();
    m_strip->setGeometry(0, m_window->height() - height, m_window->width(), height);
    m_strip->raise();
    m_strip->show();
}

void MailWaitBar::hide()
{
    m_cancelNow = nullptr;
    if (m_strip)
        m_strip->hide();
}

bool MailWaitBar::lets(QObject *target, QEvent *event)
{
    if (!m_cancelNow)
        return false;
    // Escape comes as the shortcut check first, and the key itself only when nothing took that.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_cancelNow();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // The window hands a click on to the widget under it, which is asked again.
        return qobject_cast<QWindow *>(target) || (m_cancel && target == m_cancel.data());
    default:
        return false;
    }
}

QWidget *MailWaitBar::strip() const
{
    return m_strip && m_strip->isVisible() ? m_strip.data() : nullptr;
}
