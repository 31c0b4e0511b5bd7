// ringhook: the mail client's side of the custom command. A mail filter or mail program runs
// `ringhook <command number> [identifier list]`; it reads the phone-message entry of
// "MSMAIL.INI", and when the entry's operation map hands that command to the library, it builds
// the parameter block and calls the library's COMMAND.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "text/modtext.h"
#include "phonemsg/notetext.h"
#include "ringhook.h"
#include "settings/privateprofile.h"
#include "settings/registration.h"

namespace {

enum Exit { Called = 0, NotHandled = 1, Usage = 2, NoLibrary = 3 };

void say(const QString &text)
{
    std::fprintf(stderr, "ringhook: %s\n", text.toLocal8Bit().constData());
}

// An unsigned decimal command number of at most 16 bits.
bool parseCommand(const char *text, uint16_t *command)
{
    if (!*text || std::strlen(text) > 5)
        return false;
    unsigned value = 0;
    for (const char *c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + unsigned(*c - '0');
    }
    if (value > 0xFFFF)
        return false;
    *command = uint16_t(value);
    return true;
}

// "3.0" is interface version 0x0300; text that is no version gives 0, which the library refuses.
uint16_t interfaceVersion(const QString &field)
{
    const QStringList parts = field.split(QLatin1Char('.'));
    bool majorOk = false;
    bool minorOk = parts.size() == 1;
    const uint major = parts.value(0).toUInt(&majorOk);
    const uint minor = parts.size() == 2 ? parts[1].toUInt(&minorOk) : 0;
    if (parts.size() > 2 || !majorOk || !minorOk || major > 0xFF || minor > 0xFF)
        return 0;
    return uint16_t(major << 8 | minor);
}

// The library installed beside this command first, then wherever the system finds libraries.
// The entry only names it; a path from the entry is never loaded.
void *loadLibrary(QString *error)
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libringhook.so");
    if (QFileInfo::exists(beside)) {
        if (void *library = dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL))
            return library;
    }
    if (void *library = dlopen("libringhook.so", RTLD_NOW | RTLD_LOCAL))
        return library;
    *error = QString::fromLocal8Bit(dlerror());
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    uint16_t command = 0;
    if (argc < 2 || argc > 3 || !parseCommand(argv[1], &command)) {
        std::fprintf(stderr, "usage: ringhook <command number> [identifier list]\n"
                             "  0 compose a phone message, 1 open message <id>, 7 message <id> delivered\n");
        return Usage;
    }

    const QString profile = PrivateProfilePath(QLatin1String(MailProfileFile));
    const QString entry = ReadCustomMessage();
    if (entry.isEmpty()) {
        say(QStringLiteral("%1 has no \"%2\" entry in its \"%3\" section: start Ringwell once to register it.")
                .arg(profile, QString::fromUtf16(PhoneMessageClass), QLatin1String(CustomMessagesSection)));
        return NotHandled;
    }

    const QString map = OperationMap(entry);
    if (map.mid(command, 1) != QLatin1String("1")) {
        if (command == 1)
            say(QStringLiteral("opening phone messages in Ringwell is switched off (launch digit \"%1\" in %2).")
                    .arg(map.mid(1, 1), profile));
        else
            say(QStringLiteral("the Ringwell entry in %1 does not hand command %2 to the library (operation map \"%3\").")
                    .arg(profile).arg(command).arg(map));
        return NotHandled;
    }

    const QString libraryName = GetField(entry, 5, QStringLiteral(";"), 1, QString());
    if (libraryName.compare(QLatin1String("RINGHOOK.DLL"), Qt::CaseInsensitive) != 0) {
        say(QStringLiteral("the Ringwell entry in %1 names the library \"%2\", not RINGHOOK.DLL.").arg(profile, libraryName));
        return NotHandled;
    }

    QString error;
    void *library = loadLibrary(&error);
    if (!library) {
        say(QStringLiteral("cannot load libringhook.so: %1").arg(error));
        return NoLibrary;
    }
    using CommandFunction = uint32_t (*)(const PARAMBLK *);
    const auto commandEntry = reinterpret_cast<CommandFunction>(dlsym(library, "COMMAND"));
    if (!commandEntry) {
        say(QStringLiteral("libringhook.so has no COMMAND entry."));
        return NoLibrary;
    }

    // An entry without command-line text reaches the library as a null pointer; it says so.
    const QString commandLineText = GetField(entry, 6, QStringLiteral(";"), 1, QString());
    const QByteArray commandLine = QFile::encodeName(commandLineText);
    PARAMBLK block{};
    block.version = interfaceVersion(GetField(entry, 1, QStringLiteral(";"), 1, QString()));
    block.command = command;
    block.command_line = commandLineText.isEmpty() ? nullptr : commandLine.constData();
    block.identifier_list = argc == 3 ? argv[2] : "";
    block.identifier_count = argc == 3 && *argv[2] ? 1 : 0;
    block.mail_window = 0;
    commandEntry(&block);
    return Called;
}
