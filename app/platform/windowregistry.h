#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QLineEdit;
class QWidget;

// Other copies of the program reach this copy's windows by a number, the way the system's
// window handles let them. A registered text box or top-level window listens on a local socket
// named by its handle in the user's private runtime directory; another copy connects there,
// sends its request and gets the window's answer.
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

    // From now on every top-level window of this copy is registered when it first shows, until
    // it is destroyed.
    virtual void trackTopLevelWindows() = 0;
    // The live top-level windows of every copy, the most recently registered first.
    virtual QList<qint64> topLevelWindows() = 0;
    // A window's caption, at most 255 characters; empty when the handle names no window.
    virtual QString windowText(qint64 handle) = 0;
    // Shows the window in its normal state (neither minimised nor maximised); false when the
    // handle names no window.
    virtual bool showWindowNormal(qint64 handle) = 0;
    virtual bool setActiveWindow(qint64 handle) = 0;

    // Ends every registration of this copy, which is ending without destroying its windows.
    virtual void unregisterAll() = 0;
    // Removes what copies that were killed left behind: handles that no live window answers.
    virtual void removeStaleHandles() = 0;
};

// Local sockets in RuntimeDirectory(), reachable by the same user only.
class LocalWindowRegistry : public WindowRegistry
{
public:
    qint64 registerTextBox(QLineEdit *box) override;
    void unregisterTextBox(qint64 handle) override;
    bool setWindowText(qint64 handle, const QString &text) override;

    void trackTopLevelWindows() override;
    QList<qint64> topLevelWindows() override;
    QString windowText(qint64 handle) override;
    bool showWindowNormal(qint64 handle) override;
    bool setActiveWindow(qint64 handle) override;
    void unregisterAll() override;
    void removeStaleHandles() override;

    // The longest text a box takes from another copy, in UTF-8 bytes.
    static constexpr int MaxTextBytes = 64 * 1024;
    static constexpr int MaxCaptionLength = 255;
    static QString socketPath(qint64 handle);
    static QString windowSocketPath(qint64 handle);
};

// The frames requests and answers travel in between copies: a 4-byte big-endian length and that
// many bytes. TakeSized takes one frame off the front of what has arrived once it is all there;
// a length over MaxTextBytes sets tooLong and takes nothing.
QByteArray Sized(const QByteArray &bytes);
std::optional<QByteArray> TakeSized(QByteArray &buffer, bool &tooLong);

WindowRegistry &Windows();
