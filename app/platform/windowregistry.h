#pragma once

#include <QByteArray>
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

// What the bytes a poke box has received so far hold: a 4-byte big-endian length and that many
// bytes of UTF-8 text. A length over the limit is refused before its text arrives.
struct PokeFrame {
    enum State { Incomplete, Complete, Refused } state = Incomplete;
    QString text;
    qsizetype size = 0;  // bytes the frame takes, when complete
};
PokeFrame ReadPokeFrame(const QByteArray &received, int maxTextBytes = LocalWindowRegistry::MaxTextBytes);
QByteArray WritePokeFrame(const QString &text);

// Replaces the registry and returns the one it replaced.
std::unique_ptr<WindowRegistry> InstallWindowRegistry(std::unique_ptr<WindowRegistry> registry);
WindowRegistry &Windows();
