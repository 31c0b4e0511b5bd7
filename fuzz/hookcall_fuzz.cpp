// Any arguments and any phone-message entry for the ringhook command: the arguments are
// refused unless they are a command number of at most 16 bits and at most one identifier list;
// the library is called only with the command the entry's map hands over, from an entry that
// names RINGHOOK.DLL, and with the identifier list as given.
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzzsupport.h"
#include "hookcall.h"
#include "settings/registration.h"
#include "text/modtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int argc = 1 + data[0] % 4;
    const QList<QByteArray> parts = SplitInput(data + 1, size - 1, 4);
    std::vector<const char *> argv = {"ringhook"};
    for (int i = 1; i < argc; ++i)
        argv.push_back(parts[i - 1].constData());
    argv.push_back(nullptr);
    const QString entry = QString::fromUtf8(parts[3]);

    const HookCall call = PlanHookCall(argc, argv.data(), entry, QStringLiteral("MSMAIL.INI"));
    bool number = false;
    const uint value = argc >= 2 ? parts[0].toUInt(&number, 10) : 0;
    const bool digitsOnly = argc >= 2 && !parts[0].isEmpty() && parts[0].size() <= 5
        && std::all_of(parts[0].begin(), parts[0].end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool usable = argc >= 2 && argc <= 3 && digitsOnly && number && value <= 0xFFFF;
    if ((call.exit == HookCall::Usage) == usable)
        Broken("the arguments were judged wrongly");
    if (call.exit != HookCall::Called)
        return 0;
    if (call.command != value || OperationMap(entry).mid(value, 1) != QLatin1String("1"))
        Broken("the library is called with a command the entry does not hand over");
    if (GetField(entry, 5, QStringLiteral(";"), 1, QString()).compare(QLatin1String("RINGHOOK.DLL"), Qt::CaseInsensitive) != 0)
        Broken("the library is called for an entry that names another");
    if (call.identifiers != (argc == 3 ? parts[1] : QByteArray()) || call.identifierCount != (argc == 3 && !parts[1].isEmpty() ? 1 : 0))
        Broken("the identifier list is not passed on as given");
    return 0;
}
