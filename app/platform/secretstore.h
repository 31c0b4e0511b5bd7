#pragma once

#include <QString>

#include <memory>
#include <optional>

// The desktop's secret store (a Secret Service on D-Bus, through QtKeychain), where a password
// can be kept instead of being asked at each logon. Nothing is ever kept in the clear: with no
// secret store present, nothing is kept at all.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // Whether a secret store answers.
    virtual bool available() = 0;
    // The secret kept under that name, if any.
    virtual std::optional<QString> read(const QString &name) = 0;
    // False when it could not be kept.
    virtual bool write(const QString &name, const QString &secret) = 0;
    virtual void remove(const QString &name) = 0;
};

class KeychainSecretStore : public SecretStore
{
public:
    bool available() override;
    std::optional<QString> read(const QString &name) override;
    bool write(const QString &name, const QString &secret) override;
    void remove(const QString &name) override;

private:
    std::optional<bool> m_available;
};

SecretStore &SecretStoreService();
