#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The bytes of a secret (a password, or a sign-on line made from one) in pages of their own
// that core files leave out (MADV_DONTDUMP), that a forked child sees wiped and that are
// locked out of swap where the limits allow. They are wiped when replaced or destroyed.
// From the first secret on, the process is not dumpable for the rest of its life: no core file
// is written and no other process of the user may read its memory, since copies that the
// libraries make on the way (the TLS buffers, a line edit's text) cannot all be wiped.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(QByteArrayView bytes);
    // The text as UTF-8, encoded straight into secret memory.
    static SecretBytes FromText(QStringView text);
    SecretBytes(const SecretBytes &other);
    SecretBytes &operator=(const SecretBytes &other);
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    ~SecretBytes();

    bool isEmpty() const { return m_size == 0; }
    qsizetype size() const { return m_size; }
    // Always followed by a NUL, for C interfaces; valid until this changes.
    const char *data() const { return m_data ? m_data : ""; }
    QByteArrayView view() const { return {data(), m_size}; }

    void append(QByteArrayView bytes);
    void append(char c) { append(QByteArrayView(&c, 1)); }
    // Base64 of the bytes, made in secret memory as well.
    SecretBytes toBase64() const;
    void clear();

private:
    void reserve(qsizetype size);

    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;  // of the mapping, in bytes
};

// Overwrites a byte array or text that held a secret, then empties it. A copy that shares its
// data with another is only emptied: wiping it would first copy it.
void Wipe(QByteArray &bytes);
void Wipe(QString &text);
