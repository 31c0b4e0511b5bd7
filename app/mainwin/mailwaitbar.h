#pragma once

#include <QPointer>

#include <functional>

#include "mail/mapi/mailworker.h"

class QLabel;
class QPushButton;
class QWidget;

// Shows a long wait for the mail system along the foot of the main window, over its status
// bar, with a Cancel button; Escape cancels too.
class MailWaitBar : public MailWaitView
{
public:
    explicit MailWaitBar(QWidget *window);
    ~MailWaitBar() override;

    void show(std::function<void()> cancel) override;
    void hide() override;
    bool lets(QObject *target, QEvent *event) override;

    // The strip while it shows; none otherwise.
    QWidget *strip() const;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_strip;
    QPointer<QPushButton> m_cancel;
    std::function<void()> m_cancelNow;
};
