/*
 * Holds secrets in memory mapped page by page outside the heap, so that each buffer can be
 * shielded and wiped as a whole. Growth goes through reserve, which maps a larger block, copies
 * the bytes and wipes the old block; clearing, move assignment and destruction end in the same
 * wiping unmap. Code that fills the buffer directly must reserve first, then set the size and the
 * closing NUL itself. The Wipe functions do what they can for secrets that passed through ordinary
 * Qt strings.
 */
#include "platform/secretmemory.h"

#include <QStringEncoder>

#include <cstring>
#include <new>
#include <utility>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Rounds up to whole pages: with pages of 4096 bytes, 4096 stays 4096 and 4097 becomes 8192.
qsizetype PageRounded(qsizetype bytes)
{
    const qsizetype page = ::sysconf(_SC_PAGESIZE);
    return (bytes + page - 1) / page * page;
}

// Throws when no memory can be mapped, so callers never get a null pointer.
char *MapSecretPages(qsizetype bytes)
{
    void *pages = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // Without the first, a core file would hold the secret; the others only narrow where a
    // copy could end up, so a failure of theirs is no reason to go without the secret.
    ::madvise(pages, static_cast<size_t>(bytes), MADV_DONTDUMP);
    ::madvise(pages, static_cast<size_t>(bytes), MADV_WIPEONFORK);
    ::mlock(pages, static_cast<size_t>(bytes));
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    return static_cast<char *>(pages);
}

// Wiping comes first, while the pages are still mapped and locked. The length must be the whole
// capacity, not just the bytes in use. Null is accepted, as empty and moved-from objects have no
// pages.
void UnmapSecretPages(char *pages, qsizetype bytes)
{
    if (!pages)
        return;
    ::explicit_bzero(pages, static_cast<size_t>(bytes));
    ::munlock(pages, static_cast<size_t>(bytes));
    ::munmap(pages, static_cast<size_t>(bytes));
}

} // namespace

SecretBytes::SecretBytes(QByteArrayView bytes)
{
    append(bytes);
}

SecretBytes SecretBytes::FromText(QStringView text)
{
    SecretBytes secret;
    if (text.isEmpty())
        return secret;
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    secret.reserve(text.size() * 3);
    // The encoder writes straight into the reserved pages, so no ordinary heap buffer holds the
    // UTF-8 form. It returns the end of what it wrote, from which the size follows.
    QStringEncoder encoder(QStringEncoder::Utf8);
    char *end = encoder.appendToBuffer(secret.m_data, text);
    secret.m_size = end - secret.m_data;
    secret.m_data[secret.m_size] = '\0';
    return secret;
}

SecretBytes::SecretBytes(const SecretBytes &other)
{
    append(other.view());
}

SecretBytes &SecretBytes::operator=(const SecretBytes &other)
{
    // Without this test, assigning an object to itself would wipe the bytes before they could be
    // copied.
    if (this != &other) {
        clear();
        append(other.view());
    }
    return *this;
}

// The source is left with no pages, so its destructor cannot unmap those that now belong here.
SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    if (this != &other) {
        UnmapSecretPages(m_data, m_capacity);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes()
{
    UnmapSecretPages(m_data, m_capacity);
}

void SecretBytes::reserve(qsizetype size)
{
    // One byte more for the NUL that always follows.
    if (size + 1 <= m_capacity)
        return;
    // The NUL takes one byte of the mapping, so a page of 4096 bytes holds a secret of at most
    // 4095.
    const qsizetype capacity = PageRounded(size + 1);
    char *pages = MapSecretPages(capacity);
    // The closing NUL is not copied; whoever asked for the room writes a new one after adding its
    // bytes.
    if (m_size > 0)
        std::memcpy(pages, m_data, static_cast<size_t>(m_size));
    UnmapSecretPages(m_data, m_capacity);
    m_data = pages;
    m_capacity = capacity;
}

void SecretBytes::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    reserve(m_size + bytes.size());
    std::memcpy(m_data + m_size, bytes.data(), static_cast<size_t>(bytes.size()));
    m_size += bytes.size();
    m_data[m_size] = '\0';
}

SecretBytes SecretBytes::toBase64() const
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    SecretBytes encoded;
    if (isEmpty())
        return encoded;
    // Each group of three bytes, the last perhaps incomplete, gives four characters: 1 byte needs
    // 4, 4 bytes need 8.
    encoded.reserve((m_size + 2) / 3 * 4);
    const auto *in = reinterpret_cast<const unsigned char *>(data());
    char *out = encoded.m_data;
    for (qsizetype i = 0; i < m_size; i += 3) {
        const qsizetype left = m_size - i;
        // Missing bytes count as zero and their characters become "=": the single byte "M" (0x4D)
        // gives the group 0x4D0000, the indexes 19 and 16, and so "TQ==".
        const unsigned group = in[i] << 16 | (left > 1 ? in[i + 1] << 8 : 0) | (left > 2 ? in[i + 2] : 0);
        *out++ = alphabet[group >> 18 & 63];
        *out++ = alphabet[group >> 12 & 63];
        *out++ = left > 1 ? alphabet[group >> 6 & 63] : '=';
        *out++ = left > 2 ? alphabet[group & 63] : '=';
    }
    encoded.m_size = out - encoded.m_data;
    encoded.m_data[encoded.m_size] = '\0';
    return encoded;
}

void SecretBytes::clear()
{
    UnmapSecretPages(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void Wipe(QByteArray &bytes)
{
    if (bytes.isDetached())
        ::explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void Wipe(QString &text)
{
    // The size counts UTF-16 units of two bytes each, hence the factor.
    if (text.isDetached())
        ::explicit_bzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}
