// Any bytes as the mail profiles file: the profiles read without failing, the default profile
// is one of them, and making the default profile when there is none leaves one to log on to.
#include <QString>

#include <cstdint>

#include "fuzzsupport.h"
#include "mail/mapi/profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzHome();
    WriteFuzzFile(ProfilesPath(), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QList<MailProfile> profiles = LoadProfiles();
    const QString chosen = DefaultProfileName();
    bool listed = false;
    for (const MailProfile &profile : profiles)
        listed = listed || profile.name == chosen;
    if (profiles.isEmpty() != chosen.isEmpty() || (!profiles.isEmpty() && !listed))
        Broken("the default profile is not one of the profiles");
    EnsureDefaultProfile();
    if (LoadProfiles().isEmpty() || DefaultProfileName().isEmpty())
        Broken("no profile after making the default one");
    return 0;
}
