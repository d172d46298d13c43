#pragma once

#if BRONTEL_HAVE_JNI

#include <jni.h>

#include <string>
#include <vector>

#include "engine/platform/HostBridge.h"

namespace kavro {

// The host bridge inside a JVM: static Java methods called through JNI. Usable from any thread: a thread the
// JVM does not know is attached for the call and detached afterwards. Only String arguments and void or
// String results are supported, which is all the game's host calls need.
class JniHostBridge : public engine::HostBridge {
public:
    // `env` (optional) must belong to a thread whose class loader sees the host classes; the classes named
    // in `preload` are then resolved once, for threads whose own lookup cannot find them.
    explicit JniHostBridge(JavaVM* vm, JNIEnv* env = nullptr, const std::vector<std::string>& preload = {});
    ~JniHostBridge() override;
    JniHostBridge(const JniHostBridge&) = delete;
    JniHostBridge& operator=(const JniHostBridge&) = delete;

    void callStaticVoidMethod(const std::string& className, const std::string& method, const std::string& signature,
                              const std::vector<std::string>& args) override;
    std::string callStaticStringMethod(const std::string& className, const std::string& method,
                                       const std::string& signature, const std::vector<std::string>& args) override;

    // Binds the native methods of com/kavro/NativeCppFunctions. Needed when the game itself starts the JVM:
    // its code is then not in a library that Java loaded, so the JVM cannot find the entry by name.
    static bool registerNatives(JNIEnv* env);

private:
    struct Call;
    bool begin(Call& call, const std::string& className, const std::string& method, const std::string& signature,
               const std::vector<std::string>& args, bool returnsString);
    void end(Call& call);

    JavaVM* vm_;
    std::vector<std::pair<std::string, jclass>> classes_;  // global references
};

}  // namespace kavro

extern "C" JNIEXPORT void JNICALL Java_com_kavro_NativeCppFunctions_onPlatformAuthenticateResponse(JNIEnv* env,
                                                                                                   jclass clazz,
                                                                                                   jboolean success,
                                                                                                   jstring playerId);

#endif  // BRONTEL_HAVE_JNI
