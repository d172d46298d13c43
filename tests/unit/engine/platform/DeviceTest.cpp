/*
 * Checks Device as a static front for two things: the sizes of the director's view, and calls out
 * to a host bridge. A call goes to the bridge installed with setHostBridge, or to the built-in
 * desktop bridge when none is installed. The desktop bridge records what it gets, can log it to
 * stderr and answers strings from replies set beforehand. View and bridge are shared by the whole
 * process, so the fixture puts them back around each test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Director.h"
#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"

namespace {

using engine::DesktopHostBridge;
using engine::Device;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs both before and after a test, so that a bridge pointer, recorded calls or view sizes
    // left by one test cannot change the counts and metrics seen by the next.
    static void reset() {
        Device::setHostBridge(nullptr);
        Device::desktopHostBridge().clear();
        Device::desktopHostBridge().setLogging(false);
        engine::View* v = engine::Director::getInstance()->getView();
        v->setFrameSize(1080.f, 1920.f);
        v->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::SHOW_ALL);
    }
};

TEST_F(DeviceTest, MetricsFollowTheView) {
    engine::View* v = engine::Director::getInstance()->getView();
    v->setFrameSize(540.f, 1200.f);
    // FIXED_WIDTH maps the 540 frame width to 1080 design units, a scale of 0.5, so the 1200 frame
    // height becomes 1200 / 0.5 = 2400 visible units instead of the design's 1920.
    v->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::FIXED_WIDTH);
    EXPECT_EQ(Device::getFrameSize(), engine::Size(540.f, 1200.f));
    EXPECT_EQ(Device::getVisibleSize(), v->getVisibleSize());
    EXPECT_EQ(Device::getVisibleOrigin(), v->getVisibleOrigin());
    EXPECT_EQ(Device::getDesignSize(), v->getDesignResolutionSize());
    EXPECT_FLOAT_EQ(Device::getVisibleSize().height, 2400.f);  // a taller phone shows more height
}

TEST_F(DeviceTest, DesktopBridgeLogsOneLinePerCallAndRepliesEmpty) {
    DesktopHostBridge& desk = Device::desktopHostBridge();
    desk.setLogging(true);
    testing::internal::CaptureStderr();
    Device::callStaticVoidMethod("com/example/Host", "share", "(Ljava/lang/String;)V", {"https://example.org"});
    std::string lang = Device::callStaticStringMethod("com/example/Host", "getLang", "()Ljava/lang/String;");
    std::string err = testing::internal::GetCapturedStderr();
    desk.setLogging(false);
    EXPECT_EQ(lang, "");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("share"), std::string::npos);
    EXPECT_NE(err.find("https://example.org"), std::string::npos);

    desk.setStringReply("com/example/Host", "getLang", "fr-FR");
    EXPECT_EQ(Device::callStaticStringMethod("com/example/Host", "getLang", "()Ljava/lang/String;"), "fr-FR");
    // Replies are looked up by class as well as method: the same getLang on another class still
    // gets the empty default.
    EXPECT_EQ(Device::callStaticStringMethod("com/example/Other", "getLang", "()Ljava/lang/String;"), "");
    auto calls = desk.calls();
    // Share plus three getLang calls: calls are recorded whether logging is on or off.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "share");
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"https://example.org"});
}

TEST_F(DeviceTest, InstalledBridgeReceivesCallsUntilRemoved) {
    struct Recorder : engine::HostBridge {
        std::vector<std::string> seen;
        void callStaticVoidMethod(const std::string& c, const std::string& m, const std::string& s,
                                  const std::vector<std::string>&) override {
            seen.push_back(c + "." + m + s);
        }
        std::string callStaticStringMethod(const std::string&, const std::string& m, const std::string&,
                                           const std::vector<std::string>&) override {
            return "reply:" + m;
        }
    } recorder;
    Device::setHostBridge(&recorder);
    Device::callStaticVoidMethod("a/B", "rate", "()V");
    // The loading worker asks the host too.
    std::string fromWorker;
    // The join comes before the check, so the worker's write to fromWorker is finished when it is
    // read.
    std::thread([&] { fromWorker = Device::callStaticStringMethod("a/B", "getLang", "()Ljava/lang/String;"); }).join();
    EXPECT_EQ(fromWorker, "reply:getLang");
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"a/B.rate()V"});
    EXPECT_TRUE(Device::desktopHostBridge().calls().empty());

    // Taking the bridge out hands calls back to the desktop bridge, and must happen before
    // recorder, a local, goes out of scope. The desktop list was empty until here, so one call
    // makes its size 1.
    Device::setHostBridge(nullptr);
    Device::callStaticVoidMethod("a/B", "rate", "()V");
    EXPECT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(Device::desktopHostBridge().calls().size(), 1u);
}

}  // namespace
