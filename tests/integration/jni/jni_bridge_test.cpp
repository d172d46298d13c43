// The device bridge against a real JVM. The program embeds the JVM with the harness classes on its class
// path; the Java side loads the native bridge library as the activity would, and both directions are
// driven and checked: game -> host static methods, host -> game sign-in result on the main thread.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <thread>

#include "engine/core/Director.h"
#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"
#include "game/model/GameModel.h"
#include "game/services/AndroidHelper.h"
#include "game/services/JniHostBridge.h"

namespace {

JavaVM* gVm = nullptr;
JNIEnv* gEnv = nullptr;

jclass findClass(const char* name) {
    jclass cls = gEnv->FindClass(name);
    if (!cls) gEnv->ExceptionDescribe();
    return cls;
}

// Calls a static method of the harness with String/boolean arguments; fails the test on a Java exception.
void callStatic(const char* className, const char* method, const char* signature, const jvalue* args = nullptr) {
    jclass cls = findClass(className);
    ASSERT_NE(cls, nullptr) << className;
    jmethodID id = gEnv->GetStaticMethodID(cls, method, signature);
    ASSERT_NE(id, nullptr) << method;
    gEnv->CallStaticVoidMethodA(cls, id, args);
    if (gEnv->ExceptionCheck()) {
        gEnv->ExceptionDescribe();
        ADD_FAILURE() << method << " threw";
    }
    gEnv->DeleteLocalRef(cls);
}

std::string takeCalls() {
    jclass cls = findClass("com/kavro/ExportJavaFunctions");
    jmethodID id = gEnv->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(gEnv->CallStaticObjectMethod(cls, id));
    const char* chars = gEnv->GetStringUTFChars(text, nullptr);
    std::string out(chars);
    gEnv->ReleaseStringUTFChars(text, chars);
    gEnv->DeleteLocalRef(text);
    gEnv->DeleteLocalRef(cls);
    return out;
}

void setHostLang(const char* tag) {
    jvalue arg;
    arg.l = tag ? gEnv->NewStringUTF(tag) : nullptr;
    callStatic("com/kavro/ExportJavaFunctions", "setLang", "(Ljava/lang/String;)V", &arg);
    if (arg.l) gEnv->DeleteLocalRef(arg.l);
}

void signIn(const char* method, bool success, const char* id) {
    jvalue args[2];
    args[0].z = success ? JNI_TRUE : JNI_FALSE;
    args[1].l = id ? gEnv->NewStringUTF(id) : nullptr;
    callStatic("com/kavro/Harness", method, "(ZLjava/lang/String;)V", args);
    if (args[1].l) gEnv->DeleteLocalRef(args[1].l);
}

// One JVM per process: made once, with the harness loading the bridge library.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string classPath = std::string("-Djava.class.path=") + BRONTEL_JNI_CLASSES;
        JavaVMOption options[2];
        options[0].optionString = const_cast<char*>(classPath.c_str());
        options[1].optionString = const_cast<char*>("-Xrs");  // leave the process's signals to the test
        JavaVMInitArgs init;
        init.version = JNI_VERSION_1_8;
        init.nOptions = 2;
        init.options = options;
        init.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&gEnv), &init), JNI_OK);

        engine::Device::setHostBridge(nullptr);
        jvalue path;
        path.l = gEnv->NewStringUTF(BRONTEL_JNI_LIBRARY);
        callStatic("com/kavro/Harness", "loadBridge", "(Ljava/lang/String;)V", &path);
        gEnv->DeleteLocalRef(path.l);
    }
    void TearDown() override {
        engine::Device::setHostBridge(nullptr);
        // The JVM is left to the process exit: DestroyJavaVM waits for every Java thread.
    }
};

const auto* const kJvm = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

class JniBridge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(gEnv, nullptr);
        engine::Director::getInstance()->reset();
        kavro::GameModel::getInstance()->reset();
        setHostLang("");
        takeCalls();
    }
    void TearDown() override {
        EXPECT_FALSE(gEnv->ExceptionCheck());
        engine::Director::getInstance()->mainThreadQueue().drain();
        kavro::GameModel::getInstance()->reset();
    }
    static void frame() { engine::Director::getInstance()->mainLoop(1.f / 60.f); }
};

TEST_F(JniBridge, LoadingTheLibraryInstallsTheJniHost) {
    engine::HostBridge* bridge = &engine::Device::getHostBridge();
    EXPECT_NE(bridge, static_cast<engine::HostBridge*>(&engine::Device::desktopHostBridge()));
    EXPECT_NE(dynamic_cast<kavro::JniHostBridge*>(bridge), nullptr);
}

TEST_F(JniBridge, GameCallsReachTheHostMethods) {
    kavro::AndroidHelper::rateIt();
    kavro::AndroidHelper::share("https://example.org/brontel?a=1&b=\xc3\xbc");
    kavro::AndroidHelper::showAdsInterst();
    EXPECT_EQ(takeCalls(), "rate;share:https://example.org/brontel?a=1&b=\xc3\xbc;showAdsInterst;");
}

TEST_F(JniBridge, LanguageComesFromTheHostOnAnyThread) {
    setHostLang("zh-Hans-CN");
    EXPECT_EQ(kavro::AndroidHelper::getLang(), "zh-Hans-CN");

    // The loading worker is a thread the JVM has never seen: attached for the call, detached after.
    std::string lang;
    jint after = JNI_OK;
    std::thread worker([&] {
        kavro::GameModel::getInstance()->initLang();
        lang = kavro::AndroidHelper::getLang();
        JNIEnv* env = nullptr;
        after = gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    });
    worker.join();
    EXPECT_EQ(lang, "zh-Hans-CN");
    EXPECT_EQ(after, JNI_EDETACHED);
    EXPECT_EQ(kavro::GameModel::getInstance()->country, "CN");
    std::string calls = takeCalls();
    EXPECT_EQ(calls.find("getLang@main;"), 0u) << calls;
    EXPECT_EQ(calls.find("getLang@main;", 1), std::string::npos) << calls;

    setHostLang(nullptr);  // a host that answers null
    EXPECT_EQ(kavro::AndroidHelper::getLang(), "");
}

TEST_F(JniBridge, UnreachableMethodsAndJavaExceptionsDoNothing) {
    engine::HostBridge& bridge = engine::Device::getHostBridge();
    bridge.callStaticVoidMethod("com/kavro/NoSuchClass", "rate", "()V", {});
    bridge.callStaticVoidMethod(kavro::AndroidHelper::HOST_CLASS, "noSuchMethod", "()V", {});
    bridge.callStaticVoidMethod(kavro::AndroidHelper::HOST_CLASS, "rate", "(I)V", {});
    bridge.callStaticVoidMethod(kavro::AndroidHelper::HOST_CLASS, "share", "(Ljava/lang/String;)V", {});
    EXPECT_EQ(bridge.callStaticStringMethod("com/kavro/NoSuchClass", "getLang", "()Ljava/lang/String;", {}), "");
    EXPECT_EQ(bridge.callStaticStringMethod(kavro::AndroidHelper::HOST_CLASS, "rate", "()V", {}), "");
    kavro::AndroidHelper::share("throw");  // the host method raises
    EXPECT_FALSE(gEnv->ExceptionCheck());

    kavro::AndroidHelper::rateIt();  // and the bridge still works
    EXPECT_EQ(takeCalls(), "rate;");
}

TEST_F(JniBridge, SignInResultArrivesOnTheMainThread) {
    kavro::GameModel& model = *kavro::GameModel::getInstance();
    std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id seenOn;
    int told = 0;
    model.setAuthenticateListener([&] {
        ++told;
        seenOn = std::this_thread::get_id();
    });
    model.displayName = "Ace";

    signIn("signIn", true, "g-42");
    EXPECT_EQ(model.platformId, "");  // not before the main loop runs its tasks
    frame();
    EXPECT_EQ(model.platformId, "g-42");
    EXPECT_EQ(model.displayName, "Ace") << "a sign-in that brings no name keeps the player's";
    EXPECT_EQ(told, 1);
    EXPECT_EQ(seenOn, mainThread);

    signIn("signInFromServiceThread", true, "g-43");
    frame();
    EXPECT_EQ(model.platformId, "g-43");
    EXPECT_EQ(told, 2);
    EXPECT_EQ(seenOn, mainThread);

    signIn("signIn", false, "g-44");
    frame();
    EXPECT_EQ(model.platformId, "g-43");
    EXPECT_EQ(told, 2);

    signIn("signIn", true, nullptr);
    frame();
    EXPECT_EQ(model.platformId, "");
    EXPECT_EQ(told, 3);
}

// A game that starts the JVM itself binds the entry explicitly; the result is the same.
TEST_F(JniBridge, ExplicitlyRegisteredEntryBehavesTheSame) {
    ASSERT_TRUE(kavro::JniHostBridge::registerNatives(gEnv));
    signIn("signIn", true, "g-50");
    frame();
    EXPECT_EQ(kavro::GameModel::getInstance()->platformId, "g-50");
}

}  // namespace
