#include "platform/DurableFile.h"
#include "data/DatendateiC.h"
#include "data/NotizenC.h"
#include "data/SettingsC.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kelvaro;

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    return st.st_mode & 07777;
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The usual umask of a desktop session, under which a new file is readable by all.
class OpenUmask {
public:
    OpenUmask() : FOld(::umask(022)) {}
    ~OpenUmask() { ::umask(FOld); }
    OpenUmask(const OpenUmask&) = delete;
    OpenUmask& operator=(const OpenUmask&) = delete;

private:
    mode_t FOld;
};

} // namespace

// The ".bak" copy and the replaced file keep the data file's bits; an older, more open
// backup is narrowed. (A read-only file is made writable for its owner first.)
TEST(DurableFile, CopiesAndReplacementsKeepThePermissionBits) {
    OpenUmask umask;
    struct Case {
        mode_t file;
        int oldBackup; // -1: none
        mode_t after;
    };
    const Case cases[] = {
        {0600, -1, 0600}, {0600, 0644, 0600}, {0640, 0666, 0640},
        {0400, -1, 0600}, {0664, 0600, 0664}, {0604, -1, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::oct << "file " << c.file << " backup " << c.oldBackup);
        TempDir dir;
        const QString path = dir.write("Privat.txt", "T\r\nalt\r\n");
        if (c.oldBackup >= 0)
            setMode(dir.write("Privat.bak", "vorher"), static_cast<mode_t>(c.oldBackup));
        setMode(path, c.file);
        TDatendatei d(path);
        ASSERT_TRUE(d.New("neu"));
        ASSERT_TRUE(d.SaveFile()) << d.LastErrorString.toStdString();
        EXPECT_EQ(modeOf(path), c.after);
        EXPECT_EQ(modeOf(dir.path("Privat.bak")), c.after);
        EXPECT_EQ(dir.read("Privat.bak"), QByteArray("T\r\nalt\r\n"));

        // The deletion copy is made the same way.
        ASSERT_TRUE(DurableFile::CopyFile(path, dir.path("Privat.del")));
        EXPECT_EQ(modeOf(dir.path("Privat.del")), c.after);
    }
}

TEST(DurableFile, NotesBackupKeepsThePermissionBits) {
    OpenUmask umask;
    TempDir dir;
    setMode(dir.write("Notizen.txt", "geheim\r\n"), 0600);
    TNotizen notes;
    ASSERT_TRUE(LoadNotizen(notes, dir.folder()));
    notes.NotizenText = "noch geheimer";
    ASSERT_TRUE(SaveNotizen(notes));
    EXPECT_EQ(modeOf(dir.path("Notizen.txt")), 0600u);
    EXPECT_EQ(modeOf(dir.path("Notizen.bak")), 0600u);
}

// While the new version is written, its temporary file is no more open than the file
// it replaces; a new file gets what the umask allows any new file.
TEST(DurableFile, TemporaryFileIsNeverMoreOpenThanTheFile) {
    OpenUmask umask;
    TempDir dir;
    const QString path = dir.write("Privat.txt", "alt");
    setMode(path, 0600);
    QStringList temporaries;
    mode_t tempMode = 0;
    ASSERT_TRUE(DurableFile::ReplaceFile(path, [&](const ByteSink& sink) {
        temporaries = QDir(dir.folder()).entryList(QDir::Files | QDir::Hidden);
        temporaries.removeAll(QStringLiteral("Privat.txt"));
        if (temporaries.size() == 1)
            tempMode = modeOf(dir.path(temporaries.front()));
        return sink("neu");
    }));
    ASSERT_EQ(temporaries.size(), 1);
    EXPECT_EQ(tempMode, 0600u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(dir.read("Privat.txt"), QByteArray("neu"));
    EXPECT_EQ(QDir(dir.folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Privat.txt"}));

    ASSERT_TRUE(DurableFile::ReplaceFile(dir.path("Neu.txt"), std::string_view("x")));
    EXPECT_EQ(modeOf(dir.path("Neu.txt")), 0644u);
}

// A link is written through to its target and stays a link; a loop of links is no
// file and is refused without touching the links.
TEST(DurableFile, LinksStayLinksAndLoopsAreRefused) {
    TempDir dir;
    const QString target = dir.write("ziel.txt", "alt");
    ASSERT_TRUE(QFile::link(target, dir.path("link.txt")));
    ASSERT_TRUE(DurableFile::ReplaceFile(dir.path("link.txt"), std::string_view("neu")));
    EXPECT_TRUE(QFileInfo(dir.path("link.txt")).isSymLink());
    EXPECT_EQ(dir.read("ziel.txt"), QByteArray("neu"));

    ASSERT_TRUE(QFile::link(dir.path("b.txt"), dir.path("a.txt")));
    ASSERT_TRUE(QFile::link(dir.path("a.txt"), dir.path("b.txt")));
    EXPECT_FALSE(DurableFile::ReplaceFile(dir.path("a.txt"), std::string_view("x")));
    EXPECT_TRUE(QFileInfo(dir.path("a.txt")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.path("b.txt")).isSymLink());
}

// Every file name round-trips through the QString a listing makes of it; a UTF-8 name
// reads as Qt reads it.
TEST(DurableFile, FileNamesRoundTripWhateverTheirBytes) {
    const QByteArray names[] = {
        "Telefon.txt",
        "Gr\xC3\xBC\xC3\x9F"
        "e.txt",
        "Gr\xFC\xDF"
        "e.txt",
        "\xF0\x9F\x98\x80.txt",
        "halb\xE2\x82",
        "\xED\xA0\x80",
        "\xFF\xFE",
        "\xC0\xAF",
    };
    for (const QByteArray& name : names) {
        const QString path = DurableFile::PathFromNative(name);
        EXPECT_EQ(DurableFile::NativePath(path), name) << name.toHex().toStdString();
        if (QString::fromUtf8(name).toUtf8() == name) {
            EXPECT_EQ(path, QString::fromUtf8(name));
        }
    }
}
