// The registry store over a real file: keys, values, what survives a rewrite,
// bad files, and saves that cannot complete.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/RegText.h"
#include "config/RegistryStore.h"
#include "platform/SafeFile.h"
#include "support/SettingsFiles.h"

namespace orvalt {
namespace {

using testing::FileSizeLimit;
using testing::FolderEntries;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

std::string QueryText(RegistryStore& store, std::string_view path, std::string_view name) {
    RegKey key;
    if (!store.OpenKey(path, key).Ok()) {
        return "<no key>";
    }
    const auto value = store.QueryValue(key, name);
    store.CloseKey(key);
    return value ? value->data : "<no value>";
}

RegStatus SetText(RegistryStore& store, std::string_view path, std::string_view name,
                  std::string_view text) {
    RegKey key;
    const RegStatus created = store.CreateKey(path, key);
    if (!created.Ok()) {
        return created;
    }
    store.SetStringValue(key, name, text);
    return store.CloseKey(key);
}

TEST(RegistryStore, CreatesKeysWithTheirParentsAndReadsThemBack) {
    TempFolder folder;
    const auto file = folder / "sub/Orvalt.reg";
    {
        RegistryStore store(file);
        RegKey key;
        ASSERT_TRUE(store.CreateKey("Software\\Kestrune\\Orvalt\\Location", key).Ok());
        EXPECT_TRUE(store.SetStringValue(key, "Text", "hello").Ok());
        EXPECT_TRUE(store.SetDwordValue(key, "Number", 0xDEADBEEFu).Ok());
        EXPECT_FALSE(std::filesystem::exists(file))
            << "nothing is written before the key is closed";
        ASSERT_TRUE(store.CloseKey(key).Ok());
        EXPECT_FALSE(key.IsOpen());
    }
    EXPECT_TRUE(ReadBytes(file).starts_with(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Orvalt\\Location]\r\n"));
    RegistryStore store(file);
    RegKey key;
    for (const std::string_view parent : {"", "Software", "software\\KESTRUNE\\orvalt"}) {
        EXPECT_TRUE(store.OpenKey(parent, key).Ok()) << parent;
    }
    ASSERT_TRUE(store.OpenKey("SOFTWARE\\Kestrune\\Orvalt\\location", key).Ok());
    const auto number = store.QueryValue(key, "number");
    ASSERT_TRUE(number.Ok());
    EXPECT_EQ(number->type, REG_DWORD);
    EXPECT_EQ(number->data, DwordBytes(0xDEADBEEFu));
    const auto text = store.QueryValue(key, "Text");
    ASSERT_TRUE(text.Ok());
    EXPECT_EQ(text->type, REG_SZ);
    EXPECT_EQ(text->data, "hello");
    EXPECT_EQ(store.QueryValue(key, "Missing").Error(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.ValueNames(key), (std::vector<std::string>{"Text", "Number"}));
}

TEST(RegistryStore, RefusesWhatItCannotStore) {
    TempFolder folder;
    RegistryStore store(folder / "Orvalt.reg");
    RegKey key;
    EXPECT_EQ(store.OpenKey("Software\\Missing", key).code, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    for (const std::string_view path : {"a\\\\b", "\\a", "a\\", "a\nb"}) {
        EXPECT_EQ(store.CreateKey(path, key).code, ERROR_INVALID_PARAMETER) << path;
    }
    EXPECT_EQ(store.SetStringValue(key, "A", "x").code, ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.QueryValue(key, "A").Error(), ERROR_INVALID_HANDLE);
    ASSERT_TRUE(store.CreateKey("K", key).Ok());
    EXPECT_EQ(store.SetStringValue(key, "two\nlines", "x").code, ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(store.CloseKey(key).Ok());
    EXPECT_EQ(store.CloseKey(key).code, ERROR_INVALID_HANDLE);
}

TEST(RegistryStore, KeepsEverythingItDoesNotKnowAcrossARewrite) {
    TempFolder folder;
    const auto file = folder / "Orvalt.reg";
    const std::string foreign =
        "REGEDIT4\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Elsewhere]\r\n\"M\"=\"machine\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Kestrune\\Orvalt\\Location]\r\n"
        "\"Expand\"=hex(2):25,48,4f,4d,45,25,00\r\n"
        "\"Multi\"=hex(7):61,00,62,00,00\r\n"
        "\"Binary\"=hex:de,ad\r\n"
        "\"Quad\"=hex(b):01,02,03,04,05,06,07,08\r\n"
        "\"Short\"=hex(4):01,02\r\n"
        "\"Model\"=\"old\"\r\n";
    WriteBytes(file, foreign);
    RegistryStore store(file);
    ASSERT_TRUE(SetText(store, "Software\\Kestrune\\Orvalt\\Location", "Model", "new").Ok());

    const RegDocument before = ParseRegText(foreign);
    const RegDocument after = ParseRegText(ReadBytes(file));
    ASSERT_EQ(after.Keys().size(), before.Keys().size());
    for (const RegKeyData& key : before.Keys()) {
        const RegKeyData* rewritten = after.FindKey(key.Path());
        ASSERT_NE(rewritten, nullptr) << key.Path();
        for (const RegKeyData::Entry& entry : key.Entries()) {
            const RegValue* value = rewritten->Find(entry.name);
            ASSERT_NE(value, nullptr) << entry.name;
            EXPECT_EQ(value->type, entry.value.type) << entry.name;
            EXPECT_EQ(value->data, entry.name == "Model" ? "new" : entry.value.data) << entry.name;
        }
    }
}

TEST(RegistryStore, SeesEditsMadeOnDiskBetweenUses) {
    TempFolder folder;
    const auto file = folder / "Orvalt.reg";
    RegistryStore store(file);
    ASSERT_TRUE(SetText(store, "K", "A", "first").Ok());
    WriteBytes(file, "REGEDIT4\r\n[HKEY_CURRENT_USER\\K]\r\n\"A\"=\"edited\"\r\n");
    EXPECT_EQ(QueryText(store, "K", "A"), "edited");
}

TEST(RegistryStore, AFileThatCannotBeReadIsNeitherLoadedNorOverwritten) {
    TempFolder folder;
    const auto asFolder = folder / "folder.reg";
    std::filesystem::create_directories(asFolder / "inside");
    const auto asPipe = folder / "pipe.reg";
    ASSERT_EQ(::mkfifo(asPipe.c_str(), 0600), 0);
    for (const auto& file : {asFolder, asPipe}) {
        RegistryStore store(file);
        RegKey key;
        const RegStatus opened = store.OpenKey("", key);
        EXPECT_EQ(opened.code, ERROR_CANTREAD);
        EXPECT_NE(opened.message.find(file.string()), std::string::npos) << opened.message;
        EXPECT_EQ(store.CreateKey("K", key).code, ERROR_CANTREAD);
    }
    EXPECT_TRUE(std::filesystem::is_directory(asFolder / "inside"));
    EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"folder.reg", "pipe.reg"}));
}

TEST(RegistryStore, WithoutAPlaceForTheFileLoadsNothingAndSaysWhySavingFails) {
    RegistryStore store{std::filesystem::path()};
    RegKey key;
    EXPECT_EQ(store.OpenKey("K", key).code, ERROR_FILE_NOT_FOUND);
    const RegStatus saved = SetText(store, "K", "A", "x");
    EXPECT_EQ(saved.code, ERROR_CANTWRITE);
    EXPECT_NE(saved.message.find("HOME"), std::string::npos);
}

TEST(RegistryStore, AWriteCutShortLeavesTheOldFileAndNoTemporaryFile) {
    TempFolder folder;
    const auto file = folder / "Orvalt.reg";
    RegistryStore store(file);
    ASSERT_TRUE(SetText(store, "K", "A", "old").Ok());
    const std::string old = ReadBytes(file);
    RegStatus saved;
    {
        FileSizeLimit limit(4096);
        saved = SetText(store, "K", "A", std::string(100000, 'x'));
    }
    EXPECT_EQ(saved.code, ERROR_CANTWRITE);
    EXPECT_NE(saved.message.find(file.string()), std::string::npos) << saved.message;
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"Orvalt.reg"});
    // The change is kept, so the next save can still write it.
    RegKey key;
    ASSERT_TRUE(store.CreateKey("K", key).Ok());
    EXPECT_TRUE(store.CloseKey(key).Ok());
    EXPECT_EQ(QueryText(store, "K", "A"), std::string(100000, 'x'));
}

TEST(AtomicReplace, ARenameThatFailsRemovesTheTemporaryFile) {
    TempFolder folder;
    const auto target = folder / "Orvalt.reg";
    WriteBytes(target / "inside", "kept");
    const Result<void> written = ReplaceFileAtomically(target, "new");
    ASSERT_FALSE(written.Ok());
    EXPECT_NE(written.Error().find(target.string()), std::string::npos) << written.Error();
    EXPECT_EQ(ReadBytes(target / "inside"), "kept");
    EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"Orvalt.reg"});
}

TEST(AtomicReplace, KeepsTheModeAndFollowsASymbolicLink) {
    TempFolder folder;
    const auto real = folder / "dotfiles/Orvalt.reg";
    const auto link = folder / "Orvalt.reg";
    WriteBytes(real, "old");
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(ReplaceFileAtomically(link, "new").Ok());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(FolderEntries(real.parent_path()), std::set<std::string>{"Orvalt.reg"});
}

// A results database URL with its password makes the settings file its
// owner's alone, whether the file is new or was readable by others before.
TEST(RegistryStore, AFileHoldingADatabasePasswordIsTheOwnersAlone) {
    TempFolder folder;
    const auto file = folder / "Orvalt.reg";
    const auto mode = [&] { return std::filesystem::status(file).permissions(); };
    const auto save = [&](const std::string& url) {
        RegistryStore store(file);
        RegKey key;
        ASSERT_TRUE(store.CreateKey("Software\\Kestrune\\Orvalt\\Results", key).Ok());
        ASSERT_TRUE(store.SetStringValue(key, "ResultsDatabase", url).Ok());
        ASSERT_TRUE(store.CloseKey(key).Ok());
    };
    const mode_t old = ::umask(022);
    save("postgresql://op@db.line2/orvalt");
    EXPECT_EQ(mode(), std::filesystem::perms(0644));
    save("postgresql://op:s3cret@db.line2/orvalt");
    EXPECT_EQ(mode(), std::filesystem::perms(0600));
    std::filesystem::remove(file);
    save("postgresql://op@db.line2/orvalt?password=s3cret");
    ::umask(old);
    EXPECT_EQ(mode(), std::filesystem::perms(0600));
}

TEST(RegistryPath, FollowsXdgThenHomeAndNeverTheRoot) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    for (const Case& test : {
             Case{"/x/cfg", "/home/u", "/x/cfg/Kestrune/Orvalt.reg"},
             Case{"", "/home/u", "/home/u/.config/Kestrune/Orvalt.reg"},
             Case{nullptr, "/home/u", "/home/u/.config/Kestrune/Orvalt.reg"},
             Case{"relative/cfg", "/home/u", "/home/u/.config/Kestrune/Orvalt.reg"},
             Case{nullptr, "", ""},
             Case{nullptr, nullptr, ""},
             Case{"", "relative", ""},
         }) {
        EXPECT_EQ(RegistryPathFrom(test.xdg, test.home).string(), test.expected)
            << (test.xdg ? test.xdg : "null") << " / " << (test.home ? test.home : "null");
    }
}

}  // namespace
}  // namespace orvalt
