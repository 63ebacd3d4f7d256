// orvalt-cli settings as a person setting up a line PC runs it: what it sets is
// what the station then reads, a window saving at the same moment keeps its
// values, and a damaged file, a bad key or value, or a password never cost
// anything: the file stays whole and the password stays out of sight.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cli/ExitStatus.h"
#include "config/RegText.h"
#include "config/RegistryStore.h"
#include "config/SettingsTable.h"
#include "config/WindowPlaceSetting.h"
#include "platform/FileLock.h"
#include "platform/UniqueFd.h"
#include "records/ResultsSetting.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace orvalt::test {
namespace {

namespace fs = std::filesystem;

class SettingsCommand : public ::testing::Test {
  protected:
    pid_t Start(const std::vector<std::string>& args) {
        std::vector<std::string> words{ORVALT_CLI_PATH, "settings"};
        words.insert(words.end(), args.begin(), args.end());
        const UniqueFd outFd(
            ::open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        const UniqueFd errFd(
            ::open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        return StartProgram(ProgramLaunch{words,
                                          {"XDG_CONFIG_HOME=" + folder.Path().string(),
                                           "XDG_DATA_HOME=" + folder.Path().string()},
                                          outFd.Get(),
                                          errFd.Get(),
                                          {}});
    }

    int Finish(pid_t pid) {
        const ProgramEnd ended = ProgramEndedWithin(pid, std::chrono::seconds(20));
        out = ReadBytes(folder / "out.txt");
        err = ReadBytes(folder / "err.txt");
        return ended.exitStatus;
    }

    int Run(const std::vector<std::string>& args) { return Finish(Start(args)); }

    TempFolder folder;
    const fs::path file = folder / "Kestrune/Orvalt.reg";
    std::string out;
    std::string err;
};

TEST_F(SettingsCommand, WhatIsSetIsWhatTheStationReads) {
    WriteBytes(file,
               "REGEDIT4\r\n\r\n; line 2, PC 3\r\n"
               "[HKEY_CURRENT_USER\\Software\\Kestrune\\Orvalt\\Location]\r\n"
               "\"Model\" = \"X100\"\r\n\"Unknown\"=hex(2):25,00\r\n");
    const std::string before = ReadBytes(file);
    const std::vector<std::vector<std::string>> sets{
        {"set", "Location\\VoltageOn", "2.15"},
        {"set", "location\\CFGTIME1", "30000"},
        {"set", "Location\\Manufacturer", ""},
        {"set", "Fixtures\\Bay 1\\TTOTestOption", "3"},
        {"set", "Fixtures\\Bay 1\\U3SerialNumber", "320012345"},
        {"set", "Fixtures\\Bay 1\\Window\\X", "--", "-40"},
        {"set", "Results\\ResultsDatabase", "postgresql://station@db.line2/orvalt"},
        {"set", "HKEY_CURRENT_USER\\Software\\Kestrune\\Orvalt\\Shift\\RequireSerialNumber", "1"},
    };
    for (const auto& args : sets) {
        EXPECT_EQ(Run(args), kExitRanToEnd) << args[1] << ": " << err;
    }
    const std::string after = ReadBytes(file);
    EXPECT_TRUE(after.starts_with(before)) << "the lines written by hand stay as they were";

    RegistryStore store(file);
    SettingsRecord own;
    ASSERT_TRUE(LoadStationSettings(own, store).Ok());
    EXPECT_EQ(own.VoltageOn, "2.15");
    EXPECT_DOUBLE_EQ(own.voltageOn, 2.15);
    EXPECT_EQ(own.cfgTime1, 30000);
    EXPECT_EQ(own.Model, "X100");
    EXPECT_EQ(own.Manufacturer, "");
    SettingsRecord bay;
    ASSERT_TRUE(LoadStationSettings(bay, store, "Bay 1").Ok());
    EXPECT_EQ(bay.TTOTestOption, 3);
    EXPECT_EQ(bay.U3SerialNumber, "320012345");
    EXPECT_EQ(bay.VoltageOn, "2.0") << "a fixture's values are its own";
    EXPECT_EQ(LoadResultsDatabaseSetting(store), "postgresql://station@db.line2/orvalt");
    EXPECT_EQ(Run({"get", "Fixtures\\Bay 1\\Window\\X"}), kExitRanToEnd);
    EXPECT_EQ(out, "-40\n");
    EXPECT_EQ(Run({"get", "Location\\VoltageOffA"}), kExitRanToEnd);
    EXPECT_EQ(out, "1.5\n") << "a value not stored reads as its default";
    EXPECT_EQ(Run({"list", "Location"}), kExitRanToEnd);
    EXPECT_NE(out.find("Location\\cfgTime1 = 30000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Location\\cfgTime2 = 20000  (default)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Location\\Unknown  (no setting of the station"), std::string::npos) << out;
}

TEST_F(SettingsCommand, WaitsForAWindowsSaveAndKeepsItsValues) {
    fs::create_directories(file.parent_path());
    std::optional<FileLock> window(std::in_place, fs::path(file) += ".lock",
                                   std::chrono::milliseconds(0));
    ASSERT_TRUE(window->Held());
    const pid_t set = Start({"set", "Results\\ResultsDatabase", "/data/line2.sqlite"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::optional<ProgramEnd> early = ProgramEnded(set, false);
    EXPECT_FALSE(early) << "set went on while the window held the lock";
    {
        // The window's save, done under the lock it holds.
        RegistryStore store(file);
        RegKey key;
        ASSERT_TRUE(store.CreateKey("Software\\Kestrune\\Orvalt\\Location", key).Ok());
        store.SetStringValue(key, "Model", "X200");
        ASSERT_TRUE(store.CloseKey(key).Ok());
    }
    window.reset();
    EXPECT_EQ(early ? early->exitStatus : Finish(set), kExitRanToEnd) << err;
    RegistryStore store(file);
    SettingsRecord record;
    LoadStationSettings(record, store);
    EXPECT_EQ(record.Model, "X200");
    EXPECT_EQ(LoadResultsDatabaseSetting(store), "/data/line2.sqlite");
}

TEST_F(SettingsCommand, ADamagedFileIsRefusedAndLeftWhole) {
    const std::string damaged =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Orvalt\\Location]\r\n"
        "\"Model\"=\"X100\"\r\n\"VoltageOn\"=2.1\r\n";
    WriteBytes(file, damaged);
    EXPECT_EQ(Run({"set", "Location\\VoltageOn", "2.1"}), kExitUsage);
    EXPECT_NE(err.find("line 5 is neither a key nor a value the station can read: "
                       "\"VoltageOn\"=2.1"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadBytes(file), damaged);
    EXPECT_EQ(Run({"get", "Location\\Model"}), kExitRanToEnd) << "reading it still works";
    EXPECT_EQ(out, "X100\n");
    EXPECT_NE(err.find("Warning: "), std::string::npos) << err;
}

TEST_F(SettingsCommand, ABadKeyOrValueIsRefusedWithWordsAndChangesNothing) {
    const struct {
        std::vector<std::string> args;
        const char* words;
    } cases[] = {
        {{"set", "Location\\TTOTestOption", "16"}, "a whole number from 0 to 15"},
        {{"set", "Location\\cfgTime1", "-5"}, "is not a time in milliseconds"},
        {{"set", "Location\\cfgTime1", "2.5"}, "is not a time in milliseconds"},
        {{"set", "Location\\VoltageOn", "1,5"}, "is not a voltage"},
        {{"set", "Location\\Model", std::string(128, 'M')}, "at most 127"},
        {{"set", "Location\\CommPort", "65"}, "from 0 to 64"},
        {{"set", "Device\\U3SerialNumber", "U3-1"}, "is not a U3 serial number"},
        {{"set", "Fixtures\\Bay 1\\AccentColour", "red"}, "#RRGGBB"},
        {{"set", "Results\\ResultsDatabase", "results.sqlite"}, "full path"},
        {{"set", "Results\\ResultsDatabase", "postgres//u:pw@host/db"}, "not a valid"},
        {{"set", "Location\\VoltageDetla", "0.6"}, "has no setting \"VoltageDetla\""},
        {{"set", "Locaton\\VoltageOn", "0.6"}, "there is no key \"Locaton\""},
        {{"set", "VoltageOn", "0.6"}, "name a key and a value"},
        {{"set", "Drift\\X100\\2/V1", "1"}, "spc --baseline"},
        {{"set", "Location\\VoltageOn"}, "set needs a VALUE"},
        {{"get", "Location\\VoltageOn", "2"}, "get takes no VALUE"},
        {{"frob", "Location\\VoltageOn"}, "ACTION"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(Run(one.args), kExitUsage) << one.args[1];
        EXPECT_NE(err.find(one.words), std::string::npos) << one.args[1] << ": " << err;
        EXPECT_EQ(err.find("pw@"), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(file)) << "nothing was written";
}

TEST_F(SettingsCommand, ThePasswordIsNeverShownAndTheFileIsTheOwnersAlone) {
    const std::string url = "postgresql://station:s3cret@db.line2/orvalt?password=0ther9";
    ASSERT_EQ(Run({"set", "Results\\ResultsDatabase", url}), kExitRanToEnd) << err;
    std::string shown = out;
    ASSERT_EQ(Run({"get", "Results\\ResultsDatabase"}), kExitRanToEnd);
    shown += out;
    ASSERT_EQ(Run({"list"}), kExitRanToEnd);
    shown += out;
    EXPECT_NE(out.find("Results\\ResultsDatabase = \"postgresql://station@db.line2/orvalt"),
              std::string::npos)
        << out;
    for (const char* secret : {"s3cret", "0ther9"}) {
        EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    }
    EXPECT_NE(ReadBytes(file).find(url), std::string::npos) << "the station still gets it";
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace orvalt::test
