// Writing a file whole or not at all, with the system's reason when the disk
// refuses. A file size limit (RLIMIT_FSIZE) stands in for a full disk: the
// system refuses the write the same way, whether the write is large or fits
// a buffer.
#include "editor/AtomicFile.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include <sys/mount.h>
#include <sys/resource.h>

using namespace pixmoor;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files this process writes may hold at most `bytes` while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
};

// A small file system of its own at a fresh folder, which can be made
// read-only: permission bits do not stop root, a read-only file system does.
// Needs the right to mount (root, as the tests run in CI).
class OwnFileSystem {
public:
    OwnFileSystem()
    {
        m_mounted = ::mount("pixmoor-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=1m") == 0;
        m_error = errno;
    }
    ~OwnFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    bool makeReadOnly()
    {
        return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
            == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    int m_error = 0;
};

} // namespace

TEST(AtomicFile, OnAReadOnlyFileSystemTheSystemsReasonIsGiven)
{
    // Over an existing file and as a new one alike: "Read-only file system",
    // not Qt's "Existing file … is not writable".
    OwnFileSystem system;
    if (!system.mounted()) {
        if (std::getenv("CI"))
            FAIL() << "cannot mount a file system: " << std::generic_category().message(system.error());
        GTEST_SKIP() << "cannot mount a file system: " << std::generic_category().message(system.error());
    }
    const QString existing = system.filePath("doc.pixmoor");
    ASSERT_TRUE(writeFileAtomically(existing, "old"));
    ASSERT_TRUE(system.makeReadOnly());
    const QString reason = QString::fromStdString(std::generic_category().message(EROFS));
    const auto over = writeFileAtomically(existing, "new");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), reason);
    EXPECT_EQ(contents(existing), "old");
    const auto fresh = writeFileAtomically(system.filePath("new.pixmoor"), "new");
    ASSERT_FALSE(fresh);
    EXPECT_EQ(fresh.error(), reason);
}

TEST(AtomicFile, WritesTheWholeFileAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.pixmoor");
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    const QByteArray bytes(300000, 'n');
    ASSERT_TRUE(writeFileAtomically(path, bytes));
    EXPECT_EQ(contents(path), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "doc.pixmoor" });
}

TEST(AtomicFile, ARefusedWriteKeepsTheOldFileAndSaysWhy)
{
    // Small enough for a write buffer, and larger than one.
    for (const qsizetype size : { qsizetype(100), qsizetype(300000) }) {
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.pixmoor");
        ASSERT_TRUE(writeFileAtomically(path, "old"));
        std::expected<void, QString> written;
        {
            const FileSizeLimit limit(50);
            written = writeFileAtomically(path, QByteArray(size, 'n'));
        }
        ASSERT_FALSE(written) << size;
        EXPECT_EQ(written.error(), QString::fromStdString(std::generic_category().message(EFBIG))) << size;
        EXPECT_EQ(contents(path), "old") << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "doc.pixmoor" }) << size;
    }
}

namespace {

// Hands `total` bytes to the writer in pieces of `piece` bytes.
std::function<bool(const ByteWriter&)> producing(qsizetype total, qsizetype piece, bool succeeds = true)
{
    return [=](const ByteWriter& write) {
        const std::vector<uint8_t> bytes(size_t(piece), uint8_t('s'));
        for (qsizetype done = 0; done < total; done += piece)
            if (!write(std::span(bytes).first(size_t(std::min(piece, total - done)))))
                return false;
        return succeeds;
    };
}

} // namespace

// A file made while it is written: small pieces gathered, large ones passed on,
// the same file either way.
TEST(AtomicFile, StreamedFileIsWrittenWhole)
{
    for (const qsizetype piece : { qsizetype(7), qsizetype(4096), qsizetype(3 << 20) }) {
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.pixmoor");
        ASSERT_TRUE(writeFileAtomically(path, "old"));
        ASSERT_TRUE(writeFileAtomically(path, producing(5000000, piece))) << piece;
        EXPECT_EQ(contents(path), QByteArray(5000000, 's')) << piece;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "doc.pixmoor" }) << piece;
    }
}

// A producer that fails on its own leaves the old file and no reason; one the
// disk refuses leaves the old file and the system's reason, and is told to stop.
TEST(AtomicFile, StreamedFileThatFailsKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.pixmoor");
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    auto written = writeFileAtomically(path, producing(3000000, 1000, false));
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().isEmpty());
    EXPECT_EQ(contents(path), "old");

    for (const qsizetype piece : { qsizetype(10), qsizetype(2 << 20) }) {
        bool refused = false;
        {
            const FileSizeLimit limit(50);
            written = writeFileAtomically(path, [&](const ByteWriter& write) {
                refused = !producing(6 << 20, piece)(write);
                return !refused;
            });
        }
        ASSERT_FALSE(written) << piece;
        EXPECT_TRUE(refused) << piece;
        EXPECT_EQ(written.error(), QString::fromStdString(std::generic_category().message(EFBIG))) << piece;
        EXPECT_EQ(contents(path), "old") << piece;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "doc.pixmoor" }) << piece;
    }
}
