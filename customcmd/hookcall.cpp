/*
 * Decides what a ringhook command line leads to, without loading or starting anything itself. The
 * checks run in a fixed order: arguments, presence of the entry, the command's digit in the
 * operation map, the library name. The first that fails sets the exit code and ends the planning;
 * only an entry that passes them all yields a filled parameter block. The result holds its own
 * copies of the strings, so it must outlive a block that points into them.
 */
#include "hookcall.h"

#include <QFile>
#include <QStringList>

#include <cstring>

#include "phonemsg/notetext.h"
#include "settings/registration.h"
#include "text/modtext.h"

namespace {

// An unsigned decimal command number of at most 16 bits.
bool parseCommand(const char *text, uint16_t *command)
{
    // Five digits at most keep the sum below 100000, so it cannot overflow: "00007" passes as 7,
    // "000007" is refused.
    if (!*text || std::strlen(text) > 5)
        return false;
    unsigned value = 0;
    for (const char *c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + unsigned(*c - '0');
    }
    // Five digits can still exceed 16 bits: 65535 passes, 65536 is refused.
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
    // A lone major number counts as minor 0, so "3" gives 0x0300 just as "3.0" does; "3.10" gives
    // 0x030A.
    bool minorOk = parts.size() == 1;
    const uint major = parts.value(0).toUInt(&majorOk);
    const uint minor = parts.size() == 2 ? parts[1].toUInt(&minorOk) : 0;
    if (parts.size() > 2 || !majorOk || !minorOk || major > 0xFF || minor > 0xFF)
        return 0;
    return uint16_t(major << 8 | minor);
}

HookCall NotHandled(const QString &why)
{
    HookCall call;
    call.exit = HookCall::NotHandled;
    call.message = why;
    return call;
}

} // namespace

HookCall PlanHookCall(int argc, const char *const *argv, const QString &entry, const QString &profile)
{
    HookCall call;
    if (argc < 2 || argc > 3 || !parseCommand(argv[1], &call.command)) {
        call.exit = HookCall::Usage;
        return call;
    }
    if (entry.isEmpty())
        return NotHandled(QStringLiteral("%1 has no \"%2\" entry in its \"%3\" section: start Ringwell once to register it.")
                              .arg(profile, QString::fromUtf16(PhoneMessageClass), QLatin1String(CustomMessagesSection)));

    const QString map = OperationMap(entry);
    // The command number is the zero-based position in the map. A command past the map's end
    // yields an empty string, which is not "1", so it is refused as well.
    if (map.mid(call.command, 1) != QLatin1String("1")) {
        if (call.command == 1)
            return NotHandled(QStringLiteral("opening phone messages in Ringwell is switched off (launch digit \"%1\" in %2).")
                                  .arg(map.mid(1, 1), profile));
        return NotHandled(QStringLiteral("the Ringwell entry in %1 does not hand command %2 to the library (operation map \"%3\").")
                              .arg(profile)
                              .arg(call.command)
                              .arg(map));
    }

    const QString libraryName = GetField(entry, 5, QStringLiteral(";"), 1, QString());
    if (libraryName.compare(QLatin1String("RINGHOOK.DLL"), Qt::CaseInsensitive) != 0)
        return NotHandled(QStringLiteral("the Ringwell entry in %1 names the library \"%2\", not RINGHOOK.DLL.").arg(profile, libraryName));

    // An entry without command-line text reaches the library as a null pointer; it says so.
    const QString commandLineText = GetField(entry, 6, QStringLiteral(";"), 1, QString());
    if (!commandLineText.isEmpty())
        call.commandLine = QFile::encodeName(commandLineText);
    call.version = interfaceVersion(GetField(entry, 1, QStringLiteral(";"), 1, QString()));
    call.identifiers = argc == 3 ? QByteArray(argv[2]) : QByteArray("");
    // The whole list counts as one identifier, whatever it contains; an empty argument counts as
    // none.
    call.identifierCount = argc == 3 && *argv[2] ? 1 : 0;
    return call;
}
