#pragma once

#include <memory>

#include "mail/mapi/mailbackend.h"

struct MailProfile;
class SecretBytes;

// Opens the profile's mail system on a worker thread of its own (MailWorker) and gives what
// the UI thread works it through: each operation runs on that thread, and the inbox watch
// calls on the thread that set it up, as every watch does. The worker ends with it.
std::unique_ptr<MailBackend> OpenOnWorker(const BackendKind &kind, const MailProfile &profile,
                                          const SecretBytes &password);
