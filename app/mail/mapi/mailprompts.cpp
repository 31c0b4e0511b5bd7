/*
 * Keeps the one set of prompts that the mail code asks through, beginning with a stand-by that
 * answers as cancelled.
 */
#include "mail/mapi/mailprompts.h"

namespace {

// A program that shows no dialogs: nobody is there to answer.
class NobodyToAsk : public MailPrompts
{
public:
    std::optional<LogonChoice> logon(const QList<MailProfile> &, const QString &, bool, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QList<AddressEntry>> addressBook(const QList<AddressEntry> &, const QStringList &) override
    {
        return std::nullopt;
    }
};

std::unique_ptr<MailPrompts> &installed()
{
    static std::unique_ptr<MailPrompts> prompts = std::make_unique<NobodyToAsk>();
    return prompts;
}

} // namespace

std::unique_ptr<MailPrompts> InstallMailPrompts(std::unique_ptr<MailPrompts> prompts)
{
    // After the swap the parameter holds the former prompts, and returning it hands their
    // ownership to the caller, who can put them back later.
    std::swap(installed(), prompts);
    return prompts;
}

MailPrompts &MailPromptsService()
{
    return *installed();
}
