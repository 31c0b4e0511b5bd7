/*
 * Keeps named secrets in the system's keychain through QtKeychain and makes its asynchronous jobs
 * look like blocking calls. Each operation asks available() first, then sets up a job and lets Run
 * wait for its end. A failed read gives no value and a failed write false, while remove reports
 * nothing.
 */
#include "platform/secretstore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString Service = QStringLiteral("Ringwell");
// A secret store that has not answered by then is taken to be absent.
constexpr int JobTimeoutMs = 10000;

// Runs a job to its end. User input waits meanwhile, so that no command starts halfway through.
QKeychain::Error Run(QKeychain::Job &job)
{
    // The jobs live on their callers' stacks and are still asked for their result after the end,
    // so they must not delete themselves.
    job.setAutoDelete(false);
    // Without a keychain the job fails rather than storing the secret in plain text.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(JobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job may finish within start(); a quit() before exec() has no effect, so entering the loop
    // then would wait for the timer.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished ? job.error() : QKeychain::OtherError;
}

} // namespace

bool KeychainSecretStore::available()
{
    // The probe runs once and its result is kept, a failure too, so an absent store costs the
    // timeout only once.
    if (!m_available) {
        QKeychain::ReadPasswordJob probe(Service);
        probe.setKey(QStringLiteral("probe"));
        const QKeychain::Error error = Run(probe);
        // A missing entry is as good as a found one here: either way the store has answered.
        m_available = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }
    return *m_available;
}

std::optional<QString> KeychainSecretStore::read(const QString &name)
{
    if (!available())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(name);
    if (Run(job) != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainSecretStore::write(const QString &name, const QString &secret)
{
    if (!available())
        return false;
    QKeychain::WritePasswordJob job(Service);
    job.setKey(name);
    job.setTextData(secret);
    return Run(job) == QKeychain::NoError;
}

void KeychainSecretStore::remove(const QString &name)
{
    if (!available())
        return;
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(name);
    Run(job);
}

SecretStore &SecretStoreService()
{
    static KeychainSecretStore store;
    return store;
}
