// What a packager and a player get from the build: the desktop entry and the AppStream metadata pass their
// validators, `cmake --install` gives a game that plays from any prefix with nothing of the build tree, and
// the Debian package installs into a scratch root (dpkg with a database of its own) and plays from there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_run.h"

namespace {

using app_it::quote;

const std::string kAppId = "org.brontel.brontel";

struct Shell {
    int exitCode = -1;
    std::string out;
};

// Runs a shell command, stdout and stderr together.
Shell sh(const std::string& command, const std::string& dir) {
    const std::string outFile = dir + "/shell.txt";
    Shell r;
    const int status = std::system((command + " >" + quote(outFile) + " 2>&1").c_str());
    if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = app_it::slurp(outFile);
    return r;
}

// The installed game, run from outside the build tree with no asset folder named to it: it plays a stage
// start with every asset found (not one complaint), and says its version.
void expectPlaysFrom(const std::string& bin, const std::string& dir) {
    const std::string run = "cd " + quote(dir) + " && env -u BRONTEL_ASSETS " + quote(bin);
    const Shell version = sh(run + " --version", dir);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("brontel ", 0), 0u) << version.out;
    const Shell stage = sh(
        run + " --headless --stage 2 --frames=600 --data-dir " + quote(dir + "/data") + " 2>" + quote(dir + "/err.txt"),
        dir);
    EXPECT_EQ(stage.exitCode, 0) << stage.out;
    EXPECT_NE(stage.out.find("brontel: ran stage 2 easy for 600 frames"), std::string::npos) << stage.out;
    EXPECT_EQ(app_it::slurp(dir + "/err.txt"), "") << "an asset the installed game could not find";
}

TEST(Packaging, DesktopEntryAndAppStreamMetadataPassTheirValidators) {
    const std::string dir = app_it::scratchDir("packaging_validate");
    const std::string desktop = std::string(BRONTEL_TEST_SOURCE_DIR) + "/packaging/" + kAppId + ".desktop";
    const std::string metainfo = std::string(BRONTEL_TEST_BINARY_DIR) + "/packaging/" + kAppId + ".metainfo.xml";
    const Shell d = sh("desktop-file-validate " + quote(desktop), dir);
    EXPECT_EQ(d.exitCode, 0) << d.out;
    EXPECT_EQ(d.out, "") << "warnings are complaints too";
    const Shell a = sh("appstreamcli validate --no-net --pedantic " + quote(metainfo), dir);
    EXPECT_EQ(a.exitCode, 0) << a.out;
    EXPECT_EQ(a.out.find("W:"), std::string::npos) << a.out;
}

TEST(Packaging, InstalledGamePlaysFromAnyPrefixWithNothingOfTheBuildTree) {
    const std::string dir = app_it::scratchDir("packaging_install");
    const Shell install =
        sh("cmake --install " + quote(BRONTEL_TEST_BINARY_DIR) + " --prefix " + quote(dir + "/prefix"), dir);
    ASSERT_EQ(install.exitCode, 0) << install.out;
    // Moved after the install: nothing may point back at the prefix, let alone the build tree.
    ASSERT_EQ(sh("mv " + quote(dir + "/prefix") + " " + quote(dir + "/moved"), dir).exitCode, 0);
    const std::string root = dir + "/moved";
    for (const std::string& file : std::vector<std::string>{
             "/bin/brontel", "/share/applications/" + kAppId + ".desktop",
             "/share/metainfo/" + kAppId + ".metainfo.xml", "/share/icons/hicolor/128x128/apps/" + kAppId + ".png",
             "/share/doc/brontel/copyright", "/share/brontel/assets/data/config.json",
             "/share/brontel/assets/layouts/GameScene.json"})
        EXPECT_EQ(sh("test -f " + quote(root + file), dir).exitCode, 0) << file << " not installed";
    EXPECT_NE(sh("test -e " + quote(root + "/bin/brontel-assets.path"), dir).exitCode, 0)
        << "the build tree's asset list is not for an installed game";
    expectPlaysFrom(root + "/bin/brontel", dir);
}

TEST(Packaging, DebianPackageInstallsIntoAScratchRootAndPlays) {
    const std::string dir = app_it::scratchDir("packaging_deb");
    const Shell pack =
        sh("cd " + quote(dir) + " && cpack -G DEB --config " +
               quote(std::string(BRONTEL_TEST_BINARY_DIR) + "/CPackConfig.cmake") + " -B " + quote(dir + "/out"),
           dir);
    ASSERT_EQ(pack.exitCode, 0) << pack.out;
    const Shell found = sh("ls " + quote(dir + "/out") + "/brontel_*.deb", dir);
    ASSERT_EQ(found.exitCode, 0) << found.out;
    const std::string deb = found.out.substr(0, found.out.find('\n'));

    const Shell depends = sh("dpkg-deb -f " + quote(deb) + " Depends", dir);
    for (const char* dep : {"libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "fonts-dejavu-core"})
        EXPECT_NE(depends.out.find(dep), std::string::npos) << depends.out;

    // A root of its own with an empty package database: the game's dependencies live outside it, in the
    // machine's own libraries, so they are not asked for.
    const std::string root = dir + "/root";
    ASSERT_EQ(sh("mkdir -p " + quote(root + "/var/lib/dpkg/info") + " " + quote(root + "/var/lib/dpkg/updates") +
                     " && touch " + quote(root + "/var/lib/dpkg/status"),
                 dir)
                  .exitCode,
              0);
    const Shell install =
        sh("dpkg --root=" + quote(root) +
               " --force-depends --force-not-root --force-script-chrootless --log=/dev/null -i " + quote(deb),
           dir);
    ASSERT_EQ(install.exitCode, 0) << install.out;
    const Shell status = sh("dpkg --root=" + quote(root) + " -s brontel", dir);
    EXPECT_NE(status.out.find("Status: install ok installed"), std::string::npos) << status.out;
    const Shell listed = sh("dpkg --root=" + quote(root) + " -L brontel", dir);
    for (const std::string& file : std::vector<std::string>{
             "/usr/bin/brontel", "/usr/bin/brontel-server", "/usr/share/applications/" + kAppId + ".desktop",
             "/usr/share/metainfo/" + kAppId + ".metainfo.xml", "/usr/share/doc/brontel/copyright"})
        EXPECT_NE(listed.out.find(file + "\n"), std::string::npos) << file;
    expectPlaysFrom(root + "/usr/bin/brontel", dir);
}

}  // namespace
