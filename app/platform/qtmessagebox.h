/*
 * Declares the message box service that asks through modal Qt dialogs and returns once the user
 * has answered.
 */
#pragma once

#include "platform/messagebox.h"

// Qt's dialogs, over the active window.
class QtMessageBoxService : public MessageBoxService
{
public:
    int msgBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
};
