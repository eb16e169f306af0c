// Saving and reading files the Windows way: attributes kept over a save, read-only files
// and files another program holds respected, long paths and names beyond ASCII.
#include "data/DatendateiC.h"
#include "platform/DurableFile.h"
#include "platform/FolderListing.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/Unwritable.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <windows.h>
// The durable file functions share their names with the system's macros.
#undef CopyFile
#undef ReplaceFile

using namespace Kelvaro;

namespace {

// QString holds 16-bit units, the size of wchar_t on Windows, so the cast hands the path over
// unconverted. For a path that is not there the call returns INVALID_FILE_ATTRIBUTES, which has
// all bits set and so passes a test for a single bit; check that the file exists first.
DWORD attributesOf(const QString& path) {
    return ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()));
}

// ASSERT_NE leaves only this helper when the call fails: the test is marked as failed, but its
// next line still runs. A fatal assertion also needs the helper to return void.
void setAttributes(const QString& path, DWORD attributes) {
    ASSERT_NE(::SetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()), attributes), 0);
}

const TRetryPolicy Quick{3, std::chrono::milliseconds(1), {}};

} // namespace

TEST(DurableFileWin, ASaveKeepsTheFilesAttributesAndWritesTheBackupFirst) {
    TempDir dir;
    const QString path = dir.write("Liste.txt", "Titel\r\nalt\r\n");
    setAttributes(path, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    const QString backup = DurableFile::ChangeExtension(path, ".bak");
    ASSERT_EQ(
        DurableFile::SaveWithBackup(
            path, backup, [](const ByteSink& sink) { return sink("Titel\r\nneu\r\n"); }, Quick),
        SaveResult::Saved);
    EXPECT_EQ(dir.read("Liste.txt"), "Titel\r\nneu\r\n");
    EXPECT_EQ(dir.read("Liste.bak"), "Titel\r\nalt\r\n");
    // Only the hidden bit is compared. Windows sets the archive bit itself when a file is written,
    // so finding it would not show that it was carried over.
    EXPECT_TRUE(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN) << "the replaced file's attributes";
    EXPECT_TRUE(ListTemporaryFiles(dir.folder()).isEmpty()) << "no temporary file is left";
}

TEST(DurableFileWin, AReadOnlyFileIsRefusedByTheReplaceAndMadeWritableByTheSave) {
    TempDir dir;
    const QString path = dir.write("Liste.txt", "Titel\r\nalt\r\n");
    setAttributes(path, FILE_ATTRIBUTE_READONLY);
    // The plain replace has to be tried before the save: the save makes the file writable, after
    // which there would be nothing left to refuse.
    EXPECT_FALSE(DurableFile::ReplaceFile(path, std::string_view("neu")));
    EXPECT_EQ(dir.read("Liste.txt"), "Titel\r\nalt\r\n");
    // The save gives the owner write access first, as the program always did.
    EXPECT_EQ(DurableFile::SaveWithBackup(
                  path, DurableFile::ChangeExtension(path, ".bak"),
                  [](const ByteSink& sink) { return sink("neu"); }, Quick),
              SaveResult::Saved);
    EXPECT_EQ(dir.read("Liste.txt"), "neu");
}

TEST(DurableFileWin, AFileAnotherProgramHoldsIsNotSavedAndKeepsItsText) {
    TempDir dir;
    const QString path = dir.write("Liste.txt", "Titel\r\neins\r\n");
    TDatendatei d;
    d.SetRetryPolicy(std::make_shared<TRetryPolicy>(Quick));
    ASSERT_TRUE(d.LoadFile(path));
    ASSERT_TRUE(d.New("zwei"));
    {
        // The file is held until the end of this block, so the failing save runs against it and
        // the checks after the block read it freely.
        const Unwritable held(path);
        ASSERT_TRUE(held.active());
        EXPECT_FALSE(d.SaveFile());
        EXPECT_FALSE(d.LastErrorString.isEmpty());
    }
    EXPECT_EQ(dir.read("Liste.txt"), "Titel\r\neins\r\n");
    EXPECT_TRUE(ListTemporaryFiles(dir.folder()).isEmpty());
    // No second New is needed: the failed save kept the entry in memory, so "zwei" arrives once,
    // after "eins".
    ASSERT_TRUE(d.SaveFile()) << "once it is let go, the save goes through";
    EXPECT_EQ(dir.read("Liste.txt"), "Titel\r\neins\r\nzwei\r\n");
}

TEST(DurableFileWin, PathsBeyond260CharactersAndNamesBeyondAsciiLoadAndSave) {
    TempDir dir;
    QString folder = dir.folder();
    // Each pass adds 28 characters, 27 for the name and one slash, and creates that level at once
    // because CreateDirectoryW makes no parent folders. Together the levels pass the 260-character
    // limit while each name stays well below 255.
    while (folder.size() < 300) {
        folder += QStringLiteral("Ordner mit langem Namen äöü/");
        const QString literal = "\\\\?\\" + QString(folder).replace(u'/', u'\\');
        ASSERT_NE(::CreateDirectoryW(reinterpret_cast<const wchar_t*>(literal.utf16()), nullptr),
                  0);
    }
    const QString path = folder + QStringLiteral("Grüße ẞ 東京.txt");
    ASSERT_TRUE(DurableFile::ReplaceFile(path, std::string_view("Titel\r\neins\r\n")));
    EXPECT_TRUE(DurableFile::IsFile(path));
    EXPECT_GT(DurableFile::ModificationTime(path), 0);

    QStringList names;
    ASSERT_TRUE(ListTextFiles(folder, names));
    EXPECT_TRUE(names.contains(QStringLiteral("Grüße ẞ 東京.txt")))
        << names.join(", ").toStdString();

    TDatendatei d;
    ASSERT_TRUE(d.LoadFile(path)) << d.LastErrorString.toStdString();
    ASSERT_TRUE(d.New("zwei"));
    ASSERT_TRUE(d.SaveFile()) << d.LastErrorString.toStdString();
    QByteArray bytes;
    ASSERT_TRUE(DurableFile::ReadFile(path, bytes, 1 << 20));
    EXPECT_EQ(bytes, "Titel\r\neins\r\nzwei\r\n");
    EXPECT_TRUE(DurableFile::IsFile(DurableFile::ChangeExtension(path, ".bak")));
}

TEST(DurableFileWin, AFolderIsNoFileAndBackslashesWorkAsSlashesDo) {
    TempDir dir;
    dir.write("Sub.txt/inner.txt", "x");
    // The name ends in .txt, so only the kind of the entry, not its extension, can tell it from a
    // text file.
    EXPECT_FALSE(DurableFile::IsFile(dir.path("Sub.txt")));
    EXPECT_TRUE(DurableFile::Exists(dir.path("Sub.txt")));
    EXPECT_FALSE(DurableFile::ReplaceFile(dir.path("Sub.txt"), std::string_view("x")));
    QByteArray bytes;
    EXPECT_FALSE(DurableFile::ReadFile(dir.path("Sub.txt"), bytes, 100));

    const QString native = QString(dir.folder()).replace(u'/', u'\\') + "Sub.txt\\inner.txt";
    ASSERT_TRUE(DurableFile::ReadFile(native, bytes, 100));
    EXPECT_EQ(bytes, "x");
    EXPECT_FALSE(DurableFile::Exists(dir.path("fehlt.txt")));
    EXPECT_TRUE(DurableFile::RemoveFile(dir.path("fehlt.txt"))) << "nothing there is removed";
}
