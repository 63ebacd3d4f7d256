// A station key seals and its public half checks: any change to a sealed
// message, or another key, and the signature no longer holds. The key is kept
// in files readable by its station only, made once even when fixtures start
// together, and found where a station set up from the package keeps it.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "seal/StationKeyFiles.h"
#include "seal/TrustedKeys.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace orvalt::test {
namespace {

namespace fs = std::filesystem;

StationKey MadeKey() {
    Result<StationKey> key = StationKey::Make();
    EXPECT_TRUE(key.Ok()) << key.Error();
    return *key;
}

// Random messages: each verifies under its own key's public half, read back
// from its PEM, and fails with any one byte changed, a byte cut off, another
// key, or a signature with a digit changed.
TEST(StationKey, ASignatureHoldsForItsMessageAndKeyOnly) {
    const StationKey key = MadeKey();
    const StationKey other = MadeKey();
    EXPECT_NE(key.Id(), other.Id());
    EXPECT_EQ(key.Id().size(), 16u);
    const Result<StationKey> published =
        StationKey::FromPublicPem(key.PublicPem().Value(), "station-key.pub");
    ASSERT_TRUE(published.Ok()) << published.Error();
    EXPECT_EQ(published->Id(), key.Id());
    EXPECT_FALSE(published->CanSign());
    EXPECT_FALSE(published->Sign("x").Ok());

    std::mt19937 random(20261210);
    for (int round = 0; round < 200; ++round) {
        std::string message(1 + random() % 300, '\0');
        for (char& c : message) {
            c = static_cast<char>(random());
        }
        const std::string signature = key.Sign(message).Value();
        ASSERT_EQ(signature.size(), 128u);
        ASSERT_TRUE(published->Verifies(message, signature));
        std::string changed = message;
        changed[random() % changed.size()] ^= static_cast<char>(1 + random() % 255);
        EXPECT_FALSE(published->Verifies(changed, signature));
        EXPECT_FALSE(published->Verifies(message.substr(0, message.size() - 1), signature));
        EXPECT_FALSE(other.Verifies(message, signature));
        std::string forged = signature;
        forged[random() % forged.size()] = forged[0] == '0' ? '1' : '0';
        if (forged != signature) {
            EXPECT_FALSE(published->Verifies(message, forged));
        }
        EXPECT_FALSE(published->Verifies(message, "not hex"));
    }
}

TEST(StationKeyFiles, AKeyIsMadeOnceReadableByItsOwnerOnlyAndReadBack) {
    TempFolder folder;
    const StationKeyPlace place{folder / "data" / "station-key.pem", true};
    // Four fixtures starting at once: one key between them.
    const std::vector<std::string> ids = RunChildrenTogether(4, [&](int) {
        const Result<StationKey> key = LoadStationKey(place);
        return key ? key->Id() : "failed: " + key.Error();
    });
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u) << ids[0];
    const auto mode = fs::status(place.file).permissions();
    EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    const fs::path published = PublicKeyFile(place.file);
    EXPECT_EQ(published, folder / "data" / "station-key.pub");
    const Result<std::vector<StationKey>> keys = LoadPublicKeys(published);
    ASSERT_TRUE(keys.Ok()) << keys.Error();
    ASSERT_EQ(keys->size(), 1u);
    EXPECT_EQ(keys->front().Id(), ids[0]);

    // Made once: asked again, it is the same key.
    const Result<StationKeyMade> again = MakeStationKey(place.file);
    ASSERT_TRUE(again.Ok()) << again.Error();
    EXPECT_FALSE(again->made);
    EXPECT_EQ(again->key.Id(), ids[0]);
}

// A station never makes a key where the package keeps one; what is there
// must be a private key its station alone may read.
TEST(StationKeyFiles, AKeyThatCanNotBeUsedIsRefusedNamingItsFile) {
    TempFolder folder;
    const fs::path file = folder / "station-key.pem";
    const StationKeyPlace system{file, false};
    Result<StationKey> loaded = LoadStationKey(system);
    ASSERT_FALSE(loaded.Ok());
    EXPECT_EQ(loaded.Error(), "The station key " + file.string() + " is missing.");
    EXPECT_FALSE(fs::exists(file));

    WriteBytes(file, "-----BEGIN PRIVATE KEY-----\nbroken\n-----END PRIVATE KEY-----\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    loaded = LoadStationKey(system);
    ASSERT_FALSE(loaded.Ok());
    EXPECT_EQ(loaded.Error().find("The station key " + file.string() + " is no private key"), 0u)
        << loaded.Error();

    WriteBytes(file, MadeKey().PrivatePem().Value());
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(LoadStationKey(system).Ok());
    fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
    loaded = LoadStationKey(system);
    ASSERT_FALSE(loaded.Ok());
    EXPECT_NE(loaded.Error().find("may be read by every account"), std::string::npos)
        << loaded.Error();

    // A public key is no private one, and the other way round.
    const StationKey key = MadeKey();
    WriteBytes(folder / "a.pub", key.PrivatePem().Value());
    EXPECT_FALSE(LoadPublicKeys(folder / "a.pub").Ok());
    WriteBytes(file, key.PublicPem().Value());
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(LoadStationKey(system).Ok());
}

TEST(StationKeyFiles, ThePackagesFolderIsWhereAStationKeepsItsKeyWhenThereIsOne) {
    TempFolder folder;
    const fs::path data = folder / "data";
    const StationKeyPlace developer = StationKeyPlaceFor(folder / "etc-orvalt", data);
    EXPECT_EQ(developer.file, data / "station-key.pem");
    EXPECT_TRUE(developer.makeWhenMissing);
    fs::create_directories(folder / "etc-orvalt");
    const StationKeyPlace line = StationKeyPlaceFor(folder / "etc-orvalt", data);
    EXPECT_EQ(line.file, folder / "etc-orvalt" / "station-key.pem");
    EXPECT_FALSE(line.makeWhenMissing);
    EXPECT_TRUE(StationKeyPlaceFor(folder / "none", {}).file.empty());
}

// The keys a check trusts: a folder's every *.pub, files named, and a named
// place that holds none refused.
TEST(TrustedKeys, NamedKeysAreReadFromFilesAndFolders) {
    TempFolder folder;
    const StationKey a = MadeKey(), b = MadeKey(), c = MadeKey();
    WriteBytes(folder / "line" / "a.pub", a.PublicPem().Value());
    WriteBytes(folder / "line" / "b.pub", b.PublicPem().Value());
    WriteBytes(folder / "line" / "notes.txt", "not a key");
    WriteBytes(folder / "c.pem", c.PublicPem().Value());
    const Result<TrustedKeys> trusted = KeysToTrust({folder / "line", folder / "c.pem"});
    ASSERT_TRUE(trusted.Ok()) << trusted.Error();
    EXPECT_TRUE(trusted->named);
    std::set<std::string> ids;
    for (const StationKey& key : trusted->keys) {
        ids.insert(key.Id());
    }
    EXPECT_EQ(ids, (std::set<std::string>{a.Id(), b.Id(), c.Id()}));
    EXPECT_FALSE(KeysToTrust({folder / "empty"}).Ok());  // missing
    fs::create_directories(folder / "empty");
    EXPECT_FALSE(KeysToTrust({folder / "empty"}).Ok());
    EXPECT_FALSE(KeysToTrust({folder / "line" / "notes.txt"}).Ok());
}

}  // namespace
}  // namespace orvalt::test
