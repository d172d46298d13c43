/*
 * Exercises FileUtils against real temporary folders: how a name is resolved, how files are read
 * and how they are written. A relative name is tried in the search paths in order and then in the
 * working directory, while an absolute one is used as it is. Reads report failure through the
 * return value, an emptied output and an optional error text; writes go under the writable path.
 * FileUtils is one shared instance, and some tests also change the working directory or the
 * environment, so each has to put back what it changed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/platform/FileUtils.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using engine::FileUtils;
using testing_support::TempDir;

// Two folders hold both.txt with different content, so the text read back tells which folder won;
// sub/only_b.txt exists in b alone, to show the search moving on after a miss.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance().reset();
        a.write("both.txt", std::string("from a"));
        b.write("both.txt", std::string("from b"));
        b.write("sub/only_b.txt", std::string("only b"));
    }
    void TearDown() override { FileUtils::getInstance().reset(); }

    FileUtils& fu = FileUtils::getInstance();
    TempDir a, b;
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrder) {
    struct Case {
        std::vector<std::string> order;
        std::string name;
        std::string expected;  // content, "" = not found
    };
    const Case cases[] = {
        {{a.path(), b.path()}, "both.txt", "from a"},
        {{b.path(), a.path()}, "both.txt", "from b"},
        {{a.path(), b.path()}, "sub/only_b.txt", "only b"},
        {{a.path()}, "sub/only_b.txt", ""},
        {{a.path() + "/", b.path()}, "both.txt", "from a"},  // trailing slash is fine
        {{}, "both.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with " + std::to_string(c.order.size()) + " paths");
        fu.setSearchPaths(c.order);
        EXPECT_EQ(fu.getStringFromFile(c.name), c.expected);
        // Three ways of asking must agree on whether the file exists. The empty string stands for
        // not found in the table, so a case with an empty file would not fit here.
        EXPECT_EQ(fu.fullPathForFilename(c.name).empty(), c.expected.empty());
        EXPECT_EQ(fu.isFileExist(c.name), !c.expected.empty());
    }
}

TEST_F(FileUtilsTest, AddSearchPathAppendsOrPrepends) {
    fu.setSearchPaths({b.path()});
    fu.addSearchPath(a.path());
    EXPECT_EQ(fu.getStringFromFile("both.txt"), "from b");
    // The list is now a, b, a: prepending a folder that is already listed adds a second entry
    // instead of moving the first, hence the size of 3.
    fu.addSearchPath(a.path(), true);
    EXPECT_EQ(fu.getStringFromFile("both.txt"), "from a");
    EXPECT_EQ(fu.getSearchPaths().size(), 3u);
}

TEST_F(FileUtilsTest, AbsolutePathsAreNotSearched) {
    fu.setSearchPaths({b.path()});
    // This file lies in a, which is not among the search paths, so finding it shows that the
    // absolute path skipped the search.
    std::string abs = a.file("both.txt");
    EXPECT_EQ(fu.fullPathForFilename(abs), abs);
    EXPECT_EQ(fu.getStringFromFile(abs), "from a");
    EXPECT_EQ(fu.fullPathForFilename(a.file("missing.txt")), "");
    EXPECT_EQ(fu.fullPathForFilename(""), "");
}

TEST_F(FileUtilsTest, WorkingDirectoryComesAfterSearchPaths) {
    TempDir cwd;
    cwd.write("both.txt", std::string("from cwd"));
    cwd.write("cwd_only.txt", std::string("cwd"));
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    fu.setSearchPaths({a.path()});
    std::string both = fu.getStringFromFile("both.txt");
    std::string cwdOnly = fu.getStringFromFile("cwd_only.txt");
    // The working directory belongs to the whole process, so it is put back before the results are
    // checked and before the cwd folder object is destroyed.
    std::filesystem::current_path(old);
    EXPECT_EQ(both, "from a");
    EXPECT_EQ(cwdOnly, "cwd");
}

TEST_F(FileUtilsTest, ReadFailuresNameTheFile) {
    fu.setSearchPaths({a.path(), b.path()});
    // Starts with old text to show that a failed read empties the output, so a caller cannot take
    // earlier content for the file's.
    std::string out = "stale";
    std::string error;
    EXPECT_FALSE(fu.readFile("nope/missing.png", out, &error));
    EXPECT_EQ(out, "");
    EXPECT_NE(error.find("nope/missing.png"), std::string::npos) << error;

    EXPECT_FALSE(fu.readFile("sub", out, &error));  // a folder, not a file
    EXPECT_NE(error.find("sub"), std::string::npos) << error;
    EXPECT_FALSE(fu.isFileExist("sub"));
    EXPECT_TRUE(fu.isDirectoryExist("sub"));

    EXPECT_TRUE(fu.getDataFromFile("missing").empty());
    EXPECT_FALSE(fu.readFile("missing", out, nullptr));  // no error sink is fine
}

TEST_F(FileUtilsTest, BinaryContentSurvivesReading) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // Two rounds of the 256 byte values make 512 bytes, including zero and the line-end
    // characters, so reading as text or stopping at a zero would show. Byte i must equal i % 256.
    bytes += bytes;
    a.write("bin.dat", bytes);
    fu.setSearchPaths({a.path()});
    std::vector<uint8_t> data = fu.getDataFromFile("bin.dat");
    ASSERT_EQ(data.size(), 512u);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], i % 256);
}

// Larger than one read: the pieces come back whole and in order.
TEST_F(FileUtilsTest, LargeFilesAreReadWhole) {
    std::string bytes(200000, '\0');
    // Neighbouring bytes differ by 30 or 31 modulo 256 (0, 30, 61, 92, ...), so a piece joined one
    // byte off would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 8);
    a.write("big.dat", bytes);
    fu.setSearchPaths({a.path()});
    std::string out, error;
    ASSERT_TRUE(fu.readFile("big.dat", out, &error)) << error;
    EXPECT_TRUE(out == bytes);
    // A head of 70000 bytes is itself a long read, and must stop at the exact count although the
    // file goes on to 200000.
    EXPECT_TRUE(FileUtils::readFileHead(a.file("big.dat"), 70000, out, &error)) << error;
    EXPECT_TRUE(out == bytes.substr(0, 70000));
}

// Saves stay where earlier versions of the game kept them.
TEST_F(FileUtilsTest, SaveFolderIsTheXdgDataFolder) {
    TempDir home, data;
    const char* savedHome = std::getenv("HOME");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // The values are copied because setenv may invalidate the pointers getenv returned; after the
    // loop the pointers serve just to tell set from unset.
    const std::string keptHome = savedHome ? savedHome : "", keptXdg = savedXdg ? savedXdg : "";
    struct Case {
        const char* xdg;  // nullptr: unset
        std::string folder;
    };
    // An empty XDG_DATA_HOME counts as unset: both fall back to .local/share under HOME.
    const Case cases[] = {
        {data.path().c_str(), data.path() + "/brontel/"},
        {nullptr, home.path() + "/.local/share/brontel/"},
        {"", home.path() + "/.local/share/brontel/"},
    };
    setenv("HOME", home.path().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "unset");
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(FileUtils::defaultSaveFolder(), c.folder);
        // The writable path is asked for after a reset, so that it is worked out from this case's
        // environment and not carried over from the one before.
        fu.reset();
        EXPECT_EQ(fu.getWritablePath(), c.folder);
        // Nothing in this test creates the folder itself, so it has to come into being on the way
        // to the writable path.
        EXPECT_TRUE(std::filesystem::is_directory(c.folder));
    }
    if (savedHome) setenv("HOME", keptHome.c_str(), 1);
    if (savedXdg)
        setenv("XDG_DATA_HOME", keptXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(FileUtilsTest, WritesGoUnderTheWritablePathAndReplaceWhole) {
    TempDir w;
    fu.setWritablePath(w.path());
    EXPECT_EQ(fu.getWritablePath(), w.path() + "/");
    ASSERT_TRUE(fu.writeStringToFile("first, longer text", "saves/slot.txt"));
    // The second text is shorter than the first: if the file were overwritten in place without
    // being cut, the tail of the first would remain.
    ASSERT_TRUE(fu.writeStringToFile("second", "saves/slot.txt"));
    EXPECT_EQ(TempDir::read(w.file("saves/slot.txt")), "second");
    // No temporaries left beside it.
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(w.file("saves"))) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);

    std::string abs = w.file("abs.bin");
    ASSERT_TRUE(fu.writeDataToFile({1, 0, 2}, abs));
    // The length is given because the content has a zero in the middle; built from the literal
    // alone, the string would end after one byte.
    EXPECT_EQ(TempDir::read(abs), std::string("\1\0\2", 3));
    EXPECT_TRUE(fu.removeFile(abs));
    EXPECT_FALSE(fu.isFileExist(abs));
}

TEST_F(FileUtilsTest, WriteIntoAnUnwritablePlaceFails) {
    TempDir w;
    w.write("file", std::string("x"));
    // A regular file where a folder should be.
    EXPECT_FALSE(fu.writeStringToFile("text", w.file("file/inside.txt")));
}

TEST_F(FileUtilsTest, ReadsStayConsistentWhileSearchPathsChange) {
    fu.setSearchPaths({a.path(), b.path()});
    std::atomic<bool> stop{false};
    // Readers count bad results here and the main thread checks the total once they have finished.
    // Both orders contain both.txt, so an empty or mixed result would mean a reader saw the list
    // half changed.
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                std::string s = fu.getStringFromFile("both.txt");
                if (s != "from a" && s != "from b") ++bad;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        if (i % 2)
            fu.setSearchPaths({a.path(), b.path()});
        else
            fu.setSearchPaths({b.path(), a.path()});
    }
    // Must be set before the joins, since the readers loop until they see it.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

// A pipe nobody writes, a device that never ends, a device that is empty: none is a file to read, and none may
// block the reader or fill its memory.
TEST_F(FileUtilsTest, OnlyRegularFilesAreRead) {
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // reader that does not guard against this would hang the test.
    ASSERT_EQ(mkfifo(a.file("pipe.json").c_str(), 0600), 0);
    // Links make the devices reachable by plain names in the search path; the kind of file has to
    // be judged by the link's target, not by the link.
    std::filesystem::create_symlink("/dev/zero", a.file("zero.json"));
    std::filesystem::create_symlink("/dev/null", a.file("null.json"));
    fu.setSearchPaths({a.path()});
    for (const char* name : {"pipe.json", "zero.json", "null.json"}) {
        SCOPED_TRACE(name);
        std::string out = "stale", error;
        EXPECT_FALSE(fu.readFile(name, out, &error));
        EXPECT_EQ(out, "");
        // The error gives the full path that was found, not just the name asked for.
        EXPECT_NE(error.find(a.file(name)), std::string::npos) << error;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_FALSE(FileUtils::readRegularFile(a.file(name), out, &error));
        EXPECT_FALSE(FileUtils::readFileHead(a.file(name), 8, out, &error));
    }
}

TEST_F(FileUtilsTest, SizeIsCheckedBeforeReading) {
    a.write("ten.txt", std::string("0123456789"));
    fu.setSearchPaths({a.path()});
    struct Case {
        size_t limit;
        bool read;
    };
    // The limit is inclusive: 10 bytes pass a limit of 10 and fail at 9. A limit of 0 is a real
    // limit and does not mean unlimited.
    for (const Case& c : {Case{10, true}, Case{9, false}, Case{0, false}}) {
        SCOPED_TRACE(c.limit);
        std::string out, error;
        EXPECT_EQ(fu.readFile("ten.txt", out, &error, c.limit), c.read) << error;
        EXPECT_EQ(out, c.read ? "0123456789" : "");
        if (!c.read) {
            EXPECT_NE(error.find("10 bytes is more than the limit of " + std::to_string(c.limit)), std::string::npos)
                << error;
        }
    }
    std::string head, error;
    EXPECT_TRUE(FileUtils::readFileHead(a.file("ten.txt"), 4, head, &error)) << error;
    EXPECT_EQ(head, "0123");
    // Asking for more than the file holds is no failure: 40 asked, the 10 present come back.
    EXPECT_TRUE(FileUtils::readFileHead(a.file("ten.txt"), 40, head, &error)) << error;
    EXPECT_EQ(head, "0123456789");
}

}  // namespace
