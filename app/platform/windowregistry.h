#pragma once

#include <QString>

#include <memory>

class QLineEdit;

// Other copies of the program reach this copy's windows by a number, the way the system's
// window handles let them. A registered text box listens on a local socket named by its handle
// in the user's private runtime directory; setting its text from another copy means connecting
// there, sending the text and getting the box's acknowledgement.
class WindowRegistry
{
public:
    virtual ~WindowRegistry() = default;
    // The handle under which other copies can set the box's text; 0 when the box cannot be
    // made reachable. The registration ends with the box.
    virtual qint64 registerTextBox(QLineEdit *box) = 0;
    virtual void unregisterTextBox(qint64 handle) = 0;
    // Sets the text of the box with that handle; true when the box took it. A handle that
    // names no live box gives false.
    virtual bool setWindowText(qint64 handle, const QString &text) = 0;
};

// Local sockets in RuntimeDirectory(), reachable by the same user only.
class LocalWindowRegistry : public WindowRegistry
{
public:
    qint64 registerTextBox(QLineEdit *box) override;
    void unregisterTextBox(qint64 handle) override;
    bool setWindowText(qint64 handle, const QString &text) override;

    // The longest text a box takes from another copy, in UTF-8 bytes.
    static constexpr int MaxTextBytes = 64 * 1024;
    static QString socketPath(qint64 handle);
};

// Replaces the registry and returns the one it replaced.
std::unique_ptr<WindowRegistry> InstallWindowRegistry(std::unique_ptr<WindowRegistry> registry);
WindowRegistry &Windows();
