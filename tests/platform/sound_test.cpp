// The sound stand-in: which files count as wave files and how long they play, and what the
// service does on a machine without an audio output.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

#include "platform/sound.h"
#include "qtprint.h"

using std::chrono::milliseconds;

namespace {

// Builds a RIFF chunk: four bytes of id, the size with the low byte first, then the body. An odd
// body gets a padding byte that the size does not count: 5 bytes give a size of 5 and a chunk of
// 4+4+5+1 = 14 bytes.
QByteArray Chunk(const char *id, const QByteArray &body)
{
    QByteArray chunk(id, 4);
    char size[4];
    qToLittleEndian<quint32>(quint32(body.size()), size);
    chunk.append(size, 4).append(body);
    if (body.size() % 2)
        chunk.append('\0');
    return chunk;
}

// Builds the 16-byte body of a format chunk. align is the size of one frame, and rate times align
// the bytes per second: 16-bit mono at 8000 Hz gives 2 and 16,000.
QByteArray Format(quint16 kind, quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray body(16, '\0');
    const quint16 align = quint16(channels * bits / 8);
    qToLittleEndian<quint16>(kind, body.data());
    qToLittleEndian<quint16>(channels, body.data() + 2);
    qToLittleEndian<quint32>(rate, body.data() + 4);
    qToLittleEndian<quint32>(rate * align, body.data() + 8);
    qToLittleEndian<quint16>(align, body.data() + 12);
    qToLittleEndian<quint16>(bits, body.data() + 14);
    return body;
}

QByteArray Riff(const QByteArray &chunks)
{
    QByteArray file("RIFF");
    char size[4];
    // The RIFF size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size
    // itself.
    qToLittleEndian<quint32>(quint32(4 + chunks.size()), size);
    return file.append(size, 4).append("WAVE").append(chunks);
}

// A chunk whose header claims another size than the bytes that follow it.
QByteArray ChunkClaiming(const char *id, quint32 claimed, int present)
{
    QByteArray chunk(id, 4);
    char size[4];
    qToLittleEndian<quint32>(claimed, size);
    return chunk.append(size, 4).append(QByteArray(present, '\0'));
}

// One second of 16-bit mono sound at 8000 Hz: 16,000 bytes.
QByteArray OneSecond()
{
    return Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + Chunk("data", QByteArray(16000, '\0')));
}

} // namespace

TEST(Sound, WaveLengthComesFromTheHeaderAndOnlyWaveFilesPlay)
{
    QTemporaryDir dir;
    // name serves as the file name and as the failure text; a length of std::nullopt means the
    // file must not count as playable.
    struct Row {
        const char *name;
        QByteArray bytes;
        std::optional<milliseconds> length;
    };
    // A length is the bytes present divided by the bytes per second. Stereo 8-bit at 22,050 Hz
    // runs at 44,100, so 22,050 bytes last 500 ms; 32-bit mono at 1000 Hz runs at 4000, so 8000
    // bytes last 2000 ms. Where the header claims more than is there, the bytes present count:
    // 4000 of 160,000 at 16,000 a second give 250 ms, and 32,000 give 2000 ms.
    const Row rows[] = {
        {"one second of 16-bit mono", OneSecond(), milliseconds(1000)},
        {"stereo 8-bit after an odd-sized chunk that is padded",
         Riff(Chunk("LIST", QByteArray(5, 'x')) + Chunk("fmt ", Format(1, 2, 22050, 8)) + Chunk("data", QByteArray(22050, '\0'))),
         milliseconds(500)},
        {"a format chunk longer than 16 bytes", Riff(Chunk("fmt ", Format(3, 1, 1000, 32) + QByteArray(2, '\0')) + Chunk("data", QByteArray(8000, '\0'))),
         milliseconds(2000)},
        {"cut short: as long as the bytes there", Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + ChunkClaiming("data", 160000, 4000)),
         milliseconds(250)},
        {"a stream of unknown length", Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + ChunkClaiming("data", 0xFFFFFFFFu, 32000)),
         milliseconds(2000)},
        {"a compressed format", Riff(Chunk("fmt ", Format(2, 1, 8000, 4)) + Chunk("data", QByteArray(100, '\0'))), std::nullopt},
        {"data before any format", Riff(Chunk("data", QByteArray(100, '\0')) + Chunk("fmt ", Format(1, 1, 8000, 16))), std::nullopt},
        {"a format without a rate", Riff(Chunk("fmt ", Format(1, 1, 0, 16)) + Chunk("data", QByteArray(100, '\0'))), std::nullopt},
        {"no data chunk", Riff(Chunk("fmt ", Format(1, 1, 8000, 16))), std::nullopt},
        {"a chunk whose size runs past the end", Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + ChunkClaiming("JUNK", 0x7FFFFFF0u, 10)),
         std::nullopt},
        {"not a wave file", QByteArray("RIFF\x04\0\0\0AVI LIST"), std::nullopt},
        {"text", QByteArray("just some text, no sound at all"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Row &row : rows) {
        // Rows that hold no sound get the ending .wav as well, so a refusal has to come from the
        // contents and not from the name.
        const QString path = dir.filePath(QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".wav");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        // Closing writes out the buffered bytes before WaveLength opens the file by its path.
        file.close();
        EXPECT_EQ(WaveLength(path), row.length) << row.name;
    }

    EXPECT_EQ(WaveLength(dir.filePath("missing.wav")), std::nullopt) << "a missing file";
    EXPECT_EQ(WaveLength(dir.path()), std::nullopt) << "a folder";
    // A FIFO with no writer would block an open for ever.
    const QString fifo = dir.filePath("fifo.wav");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // If WaveLength opened the FIFO and waited for a writer, the test would hang here instead of
    // failing.
    EXPECT_EQ(WaveLength(fifo), std::nullopt) << "a FIFO";
}

// Without an audio output Qt's sound effect claims to play for ever; the service counts that
// as a sound that cannot be played, so that its caller beeps instead.
TEST(Sound, WithoutAnAudioOutputAWaveFileCannotBePlayed)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has an audio output";
    QTemporaryDir dir;
    const QString path = dir.filePath("ring.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(OneSecond());
    file.close();
    // The file is shown to be a playable wave file first, so the refusals below can only be due to
    // the missing output.
    ASSERT_TRUE(WaveLength(path));

    QtSoundService service;
    // Both ways of playing must report the failure through the return value, so Async may not
    // answer true just because it has started.
    EXPECT_FALSE(service.playSound(path, SoundFlags::Sync));
    EXPECT_FALSE(service.playSound(path, SoundFlags::Async));
}
