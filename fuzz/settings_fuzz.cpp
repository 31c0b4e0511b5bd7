// Any bytes as the settings file and the mail client's profile file: every property reads as a
// value or fails with a settings error, and the stored placement and poke handle read the way
// the main window reads them.
#include <QString>

#include <cstdint>
#include <functional>

#include "fuzzsupport.h"
#include "mainwin/frmmain.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "text/modtext.h"

// The input is cut at its first NUL byte: what comes before it becomes the settings file, the rest
// MSMAIL.INI. An input of "a", NUL, "b", NUL, "c" gives "a" and "b", NUL, "c"; one without a NUL
// leaves MSMAIL.INI empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Called for its effect: HOME and the XDG folders must be redirected before the paths below
    // are worked out, or the writes could land in the user's own settings.
    FuzzHome();
    const QList<QByteArray> parts = SplitInput(data, size, 2);
    WriteFuzzFile(SettingsStore::defaultPath(), parts[0]);
    WriteFuzzFile(ConfigDirectory() + QStringLiteral("/MSMAIL.INI"), parts[1]);

    Settings settings;
    // The entries hold settings by reference and run only in the loop below.
    const std::function<void()> reads[] = {
        [&] { (void)settings.BaudRate(); },         [&] { (void)settings.ComPort(); },
        [&] { (void)settings.DialPrefix(); },       [&] { (void)settings.DialString(); },
        [&] { (void)settings.HangupString(); },     [&] { (void)settings.NewSession(); },
        [&] { (void)settings.ForceDelivery(); },    [&] { (void)settings.StatusBar(); },
        [&] { (void)settings.Launch(); },           [&] { (void)settings.ActionPreferences(); },
        [&] { (void)settings.ReturnReceipt(); },    [&] { (void)settings.AddrBookClear(); },
        [&] { (void)settings.Chimes(); },           [&] { (void)settings.ConfirmDeletes(); },
        [&] { (void)settings.CallerEnabled(); },    [&] { (void)settings.ExePath(); },
        [&] { (void)settings.FetchInterval(); },    [&] { (void)settings.MessageLog(); },
        [&] { (void)settings.MessageLogEnabled(); }, [&] { (void)settings.CallerMDB(); },
        [&] { (void)settings.Popup(); },            [&] { (void)settings.RecipsFile(); },
        [&] { (void)settings.SoundFile(); },        [&] { (void)settings.UseDialPrefix(); },
        [&] { (void)settings.UseInternational(); },
    };
    // Each read has its own try, so one refused value does not keep the later ones from being
    // read. An exception of another type leaves the target and ends the run.
    for (const auto &read : reads) {
        try {
            read();
        } catch (const SettingsError &) {
        }
    }
    try {
        const int minutes = settings.FetchInterval();
        // An int can hold more than 16 bits, so a missing range check shows here: 32767 passes,
        // 32768 does not.
        if (minutes < -32768 || minutes > 32767)
            Broken("a 16-bit setting outside 16 bits");
    } catch (const SettingsError &) {
    }

    // Both reads share this try: when Startup fails, PokeHWND is not read for that input.
    try {
        const QString startup = GetSetting(QStringLiteral("Preferences"), QStringLiteral("Startup"));
        if (const std::optional<Placement> place = ReadPlacement(startup)) {
            // A size of zero passes, and text that yields no placement is not a failure.
            if (place->width < 0 || place->height < 0)
                Broken("a placement with a negative size");
        }
        (void)NumberAtStart(GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND")));
    } catch (const SettingsError &) {
    }
    return 0;
}
