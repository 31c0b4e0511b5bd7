#pragma once

#include <QList>
#include <QLocalServer>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLocalSocket;

// One run of the real program, with what its probe told of the screen so far.
struct Copy {
    std::unique_ptr<QProcess> process;
    QLocalSocket *probe = nullptr;
    QList<QStringList> events;

    // The first event that begins with these fields, from the given one on; -1 when none.
    int find(const QStringList &prefix, int from = 0) const;
    bool saw(const QStringList &prefix) const { return find(prefix) >= 0; }
    // How many events begin with these fields.
    int count(const QStringList &prefix) const;
};

// Starts copies of the program in this test's private HOME, each with the probe loaded, and
// waits on what they show. Nothing here waits longer than a bound that only a broken program
// reaches.
class Copies : public QObject
{
public:
    // A first start finds no mail profile and shows the setup; the other tests start with the
    // default profile a first start used to make, as if the setup had been through.
    enum class Start { WithProfile, First };
    explicit Copies(Start start = Start::WithProfile);
    ~Copies() override;

    // On the platform named (QT_QPA_PLATFORM): "xcb" puts the copy on the X server of DISPLAY.
    Copy &start(const QStringList &arguments = {}, const QString &platform = QStringLiteral("offscreen"));
    // Processes events until the condition holds; false when the bound passed first.
    bool waitFor(const std::function<bool()> &condition);
    bool waitForEvent(Copy &copy, const QStringList &prefix, int from = 0);
    // Asks the probe for the text of a label or box and waits for the answer; "no answer" when
    // none came.
    QString textOf(Copy &copy, const QString &name);
    // The exit code once the copy has ended; -1 when it had not ended within the bound.
    int waitForExit(Copy &copy);
    // A command for the copy's probe: "answer", "click NAME", "close NAME", "escape NAME",
    // "cancel CAPTION", "accept CAPTION", "tab INDEX", "minimize NAME", "state NAME", "move NAME X Y",
    // "type NAME TEXT", "choose NAME TEXT", "check NAME on|off", "text NAME".
    void tell(Copy &copy, const QStringList &command);

    static constexpr int BoundMs = 30000;

private:
    void takeConnection();
    void read(QLocalSocket *socket);

    QLocalServer m_server;
    std::vector<std::unique_ptr<Copy>> m_copies;
};

// The poke handle as the settings hold it.
QString StoredPokeHandle();
