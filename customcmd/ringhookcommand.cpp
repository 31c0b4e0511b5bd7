// ringhook: the mail client's side of the custom command. A mail filter or mail program runs
// `ringhook <command number> [identifier list]`; it reads the phone-message entry of
// "MSMAIL.INI", and when the entry's operation map hands that command to the library, it builds
// the parameter block and calls the library's COMMAND.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>

#include "hookcall.h"
#include "platform/commandinfo.h"
#include "ringhook.h"
#include "settings/privateprofile.h"
#include "settings/registration.h"

namespace {

const char Help[] =
    "Usage: ringhook COMMAND [IDENTIFIER]\n"
    "Plays the mail client's part for Ringwell: when the phone-message entry that Ringwell\n"
    "registers in MSMAIL.INI hands the command over, calls libringhook, which starts Ringwell\n"
    "or hands the command to the copy already running.\n"
    "\n"
    "  0             start a new phone message\n"
    "  1 IDENTIFIER  open that phone message in Ringwell\n"
    "  7 IDENTIFIER  a phone message was delivered: Ringwell alerts, or shows its notifier\n"
    "\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 once the library was called, 1 when the entry does not hand the command\n"
    "over, 2 for wrong arguments, 3 when the library cannot be loaded.\n"
    "The manual: man ringhook\n";

void say(const QString &text)
{
    std::fprintf(stderr, "ringhook: %s\n", text.toLocal8Bit().constData());
}

// The library installed beside this command first, then wherever the system finds libraries.
// The entry only names it; a path from the entry is never loaded. Both by the soname, the
// interface this command was built for.
void *loadLibrary(QString *error)
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/" RINGHOOK_SONAME);
    if (QFileInfo::exists(beside)) {
        if (void *library = dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL))
            return library;
    }
    if (void *library = dlopen(RINGHOOK_SONAME, RTLD_NOW | RTLD_LOCAL))
        return library;
    *error = QString::fromLocal8Bit(dlerror());
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = AnswerInfoOption(argc, argv, "ringhook", Help))
        return *status;
    QCoreApplication app(argc, argv);
    const QString profile = PrivateProfilePath(QLatin1String(MailProfileFile));
    const bool usable = argc >= 2 && argc <= 3;
    const HookCall call = PlanHookCall(argc, argv, usable ? ReadCustomMessage() : QString(), profile);
    if (call.exit == HookCall::Usage) {
        std::fprintf(stderr, "usage: ringhook <command number> [identifier list]\n"
                             "  0 compose a phone message, 1 open message <id>, 7 message <id> delivered\n");
        return call.exit;
    }
    if (call.exit != HookCall::Called) {
        say(call.message);
        return call.exit;
    }

    QString error;
    void *library = loadLibrary(&error);
    if (!library) {
        say(QStringLiteral("cannot load " RINGHOOK_SONAME ": %1").arg(error));
        return HookCall::NoLibrary;
    }
    using CommandFunction = uint32_t (*)(const PARAMBLK *);
    const auto commandEntry = reinterpret_cast<CommandFunction>(dlsym(library, "COMMAND"));
    if (!commandEntry) {
        say(QStringLiteral(RINGHOOK_SONAME " has no COMMAND entry."));
        return HookCall::NoLibrary;
    }
    PARAMBLK block{};
    block.version = call.version;
    block.command = call.command;
    block.command_line = call.commandLine.isNull() ? nullptr : call.commandLine.constData();
    block.identifier_list = call.identifiers.constData();
    block.identifier_count = call.identifierCount;
    block.mail_window = 0;
    commandEntry(&block);
    return HookCall::Called;
}
